// The colour picker: a list of named colours, which raises its event only for a choice
// confirmed in its open list.
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

namespace tk {

namespace {

struct NamedColour {
    const char* name;
    Colour colour;
};

// The picker's list; the first entry is the transparent one, selected at start.
constexpr NamedColour picker_colours[] = {
    {"透明", default_colour},     {"黑色", rgb(0, 0, 0)},     {"白色", rgb(255, 255, 255)},
    {"灰色", rgb(128, 128, 128)}, {"红色", rgb(255, 0, 0)},   {"橙色", rgb(255, 128, 0)},
    {"黄色", rgb(255, 255, 0)},   {"绿色", rgb(0, 128, 0)},   {"青色", rgb(0, 255, 255)},
    {"蓝色", rgb(0, 0, 255)},     {"紫色", rgb(128, 0, 128)}, {"粉色", rgb(255, 192, 203)},
    {"棕色", rgb(128, 64, 0)},
};

// Space confirms the highlighted colour of the open list, as Enter and a click do.
class SpaceConfirms final : public QObject {
public:
    explicit SpaceConfirms(QComboBox& combo) : QObject(&combo), combo_(combo) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) {
            return QObject::eventFilter(watched, event);
        }
        const QModelIndex highlighted = combo_.view()->currentIndex();
        if (highlighted.isValid()) {
            combo_.hidePopup();
            combo_.setCurrentIndex(highlighted.row());
            emit combo_.activated(highlighted.row());
        }
        return true;
    }

private:
    QComboBox& combo_;
};

// The picker's list is filled when it is first shown or used: the first items of the first
// list cost Qt's item views several milliseconds of set-up, which start-up need not pay.
class ColourList final : public QComboBox {
public:
    explicit ColourList(QWidget* parent) : QComboBox(parent) {}

    [[nodiscard]] Colour chosen() const { return chosen_; }
    void choose(Colour colour)
    {
        chosen_ = colour;
        if (filled_) {
            select(colour);
        }
    }
    // The colour of the row the user confirmed.
    void confirm(int row) { chosen_ = itemData(row).value<Colour>(); }

    void showPopup() override
    {
        fill();
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        fill();
        QComboBox::paintEvent(event);
    }
    // A colour is chosen only in the open list: the keys and the wheel that would step through
    // the closed picker go on to the window instead.
    void keyPressEvent(QKeyEvent* event) override
    {
        fill();
        if (!view()->isVisible() && steps_the_choice(*event)) {
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        fill();
        if (!view()->isVisible()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }

private:
    // Alt+Down, F4 and Space open the list; these keys and typed letters would choose at once.
    static bool steps_the_choice(const QKeyEvent& event)
    {
        switch (event.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            return (event.modifiers() & Qt::AltModifier) == 0;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        case Qt::Key_Space:
            return false;
        default:
            return !event.text().isEmpty() && event.text().front().isPrint();
        }
    }

    void fill()
    {
        if (filled_) {
            return;
        }
        filled_ = true;
        view()->installEventFilter(new SpaceConfirms(*this));
        for (const NamedColour& entry : picker_colours) {
            QPixmap swatch(12, 12);
            swatch.fill(to_qcolor(entry.colour));
            addItem(QIcon(swatch), QString::fromUtf8(entry.name),
                    QVariant::fromValue(entry.colour));
        }
        select(chosen_);
    }
    void select(Colour colour)
    {
        int index = findData(QVariant::fromValue(colour));
        if (index < 0) {
            addItem(QString::number(colour, 16), QVariant::fromValue(colour));
            index = count() - 1;
        }
        setCurrentIndex(index);
    }

    Colour chosen_ = default_colour;
    bool filled_ = false;
};

class ColorPickerControl final : public WidgetControl {
public:
    ColorPickerControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new ColourList(parent))
    {
        // activated is raised for every confirmed choice, the current one included,
        // and not when the list is cancelled.
        QObject::connect(&list(), &QComboBox::activated, widget(), [this, ref](int row) {
            list().confirm(row);
            raise_event(ref, &ControlEntry::on_colour_chosen);
        });
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::current_colour) {
            return std::int64_t{list().chosen()};
        }
        return WidgetControl::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property == Property::current_colour) {
            list().choose(static_cast<Colour>(value.number()));
            return;
        }
        WidgetControl::set(property, value);
    }

private:
    [[nodiscard]] ColourList& list() const { return *static_cast<ColourList*>(widget()); }
};

} // namespace

std::unique_ptr<Control> make_colour_picker(ControlRef ref, const ControlEntry& entry,
                                            QWidget* parent)
{
    return std::make_unique<ColorPickerControl>(ref, entry, parent);
}

} // namespace tk
