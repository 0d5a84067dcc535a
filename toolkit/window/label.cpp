// Labels: text drawn from their settings, over their background colour or none.
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QPainter>

namespace tk {

namespace {

class LabelWidget final : public QWidget {
public:
    LabelWidget(const ControlEntry& entry, QWidget* parent)
        : QWidget(parent), entry_(entry), caption_(QString::fromUtf8(entry.text)),
          background_(entry.back_colour)
    {
    }
    // The label's own state, read and written through its control.
    const ControlEntry& entry_;
    QString caption_;
    Colour background_;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), to_qcolor(background_));
        QRect text_area = rect();
        if (entry_.edge == Edge::thin_sunken) {
            // One pixel: shadow on the top and left, highlight on the bottom and right.
            painter.setPen(QColor(128, 128, 128));
            painter.drawLine(0, 0, width() - 1, 0);
            painter.drawLine(0, 0, 0, height() - 1);
            painter.setPen(QColor(255, 255, 255));
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
            painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
            text_area.adjust(1, 1, -1, -1);
        }
        const int flags = Qt::TextSingleLine | Qt::TextDontClip | horizontal() | vertical();
        if (entry_.effect == TextEffect::raised) {
            painter.setPen(Qt::white);
            painter.drawText(text_area.translated(1, 1), flags, caption_);
        }
        painter.setPen(to_qcolor(entry_.text_colour));
        painter.drawText(text_area, flags, caption_);
    }

private:
    [[nodiscard]] int horizontal() const
    {
        switch (entry_.h_align) {
        case HAlign::left:
            return Qt::AlignLeft;
        case HAlign::centre:
            return Qt::AlignHCenter;
        case HAlign::right:
            return Qt::AlignRight;
        }
        return Qt::AlignLeft;
    }
    [[nodiscard]] int vertical() const
    {
        switch (entry_.v_align) {
        case VAlign::top:
            return Qt::AlignTop;
        case VAlign::centre:
            return Qt::AlignVCenter;
        case VAlign::bottom:
            return Qt::AlignBottom;
        }
        return Qt::AlignVCenter;
    }
};

class LabelControl final : public WidgetControl {
public:
    LabelControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new LabelWidget(entry, parent))
    {
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::caption) {
            return label().caption_.toStdString();
        }
        if (property == Property::background_colour) {
            return std::int64_t{label().background_};
        }
        return WidgetControl::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property == Property::caption) {
            label().caption_ = QString::fromStdString(value.text());
            label().update();
        } else if (property == Property::background_colour) {
            label().background_ = static_cast<Colour>(value.number());
            label().update();
        } else {
            WidgetControl::set(property, value);
        }
    }

private:
    [[nodiscard]] LabelWidget& label() const { return *static_cast<LabelWidget*>(widget()); }
};

} // namespace

std::unique_ptr<Control> make_label(ControlRef ref, const ControlEntry& entry, QWidget* parent)
{
    return std::make_unique<LabelControl>(ref, entry, parent);
}

} // namespace tk
