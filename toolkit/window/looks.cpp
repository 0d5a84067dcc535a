// Labels and picture buttons: controls that draw themselves from their settings.
#include "toolkit/window/paint.h"
#include "toolkit/window/pointer.h"
#include "toolkit/window/widget_control.h"

#include <QApplication>
#include <QPainter>

#include <array>
#include <optional>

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

// A push button drawn as one picture per state: normal, hover, pressed. It shows pressed
// while the pointer is over it with the left button held, wherever the press began, and a
// left release over it while it shows pressed is a click.
class PictureButton final : public QWidget, public PointerFollower {
public:
    PictureButton(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : QWidget(parent), PointerFollower(static_cast<QWidget&>(*this)),
          ref_(ref), resources_{entry.normal_picture, entry.hover_picture, entry.pressed_picture}
    {
    }

    void pointer_moved(bool over, bool left_held) override
    {
        set_state(!over ? State::normal : left_held ? State::pressed : State::hover);
    }
    void left_released(bool over) override
    {
        const bool click = over && state_ == State::pressed;
        set_state(over ? State::hover : State::normal);
        if (click) {
            raise_event(ref_, &ControlEntry::on_click);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Decoded at the first paint, by when the window's pictures have been read ahead.
        if (!pictures_) {
            pictures_ = {resource_image(resources_[0]), resource_image(resources_[1]),
                         resource_image(resources_[2])};
        }
        const QImage& normal = (*pictures_)[0];
        const QImage& wanted = (*pictures_)[static_cast<std::size_t>(state_)];
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(QPoint(0, 0), wanted.isNull() ? normal : wanted);
    }

private:
    enum class State : std::uint8_t { normal, hover, pressed };
    void set_state(State state)
    {
        if (state != state_) {
            state_ = state;
            repaint();
        }
    }

    ControlRef ref_;
    // Normal, hover and pressed, in the order of State.
    std::array<Resource, 3> resources_;
    std::optional<std::array<QImage, 3>> pictures_;
    State state_ = State::normal;
};

} // namespace

std::unique_ptr<Control> make_label(ControlRef ref, const ControlEntry& entry, QWidget* parent)
{
    return std::make_unique<LabelControl>(ref, entry, parent);
}

std::unique_ptr<Control> make_picture_button(ControlRef ref, const ControlEntry& entry,
                                             QWidget* parent)
{
    return std::make_unique<WidgetControl>(ref, entry, new PictureButton(ref, entry, parent));
}

} // namespace tk
