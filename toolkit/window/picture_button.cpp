// Picture buttons: one picture per state, pressed while the pointer holds the left button over
// them.
#include "toolkit/window/paint.h"
#include "toolkit/window/pointer.h"
#include "toolkit/window/widget_control.h"

#include <QApplication>
#include <QPainter>

#include <array>
#include <optional>

namespace tk {

namespace {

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

std::unique_ptr<Control> make_picture_button(ControlRef ref, const ControlEntry& entry,
                                             QWidget* parent)
{
    return std::make_unique<WidgetControl>(ref, entry, new PictureButton(ref, entry, parent));
}

} // namespace tk
