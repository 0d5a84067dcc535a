// The pointer router: the loaded window's mouse events, each seen once before Qt's delivery.
#include "toolkit/window/pointer.h"

#include "toolkit/window/window.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace tk {

namespace {

std::vector<PointerFollower*>& followers()
{
    static std::vector<PointerFollower*> registered;
    return registered;
}

bool is_registered(const PointerFollower* follower)
{
    return std::ranges::find(followers(), follower) != followers().end();
}

// The control whose form holds the widget, nearest first; the empty ref when none does.
ControlRef control_holding(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (const ControlRef ref = control_of_widget(widget); ref.control != 0) {
            return ref;
        }
    }
    return {};
}

} // namespace

// Watches the events that reach the loaded window's QWindow: there each pointer event is seen
// exactly once, before Qt picks the widget that receives it.
class PointerRouter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
            type != QEvent::MouseButtonRelease && type != QEvent::Leave) {
            return false;
        }
        QWidget* window = main_window();
        if (!window || watched != window->windowHandle()) {
            return false;
        }
        if (type == QEvent::Leave) {
            tell_followers(nullptr, false, false);
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QWidget* under = window->childAt(mouse->position().toPoint());
        const bool left_up =
            type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton;
        tell_followers(under, (mouse->buttons() & Qt::LeftButton) != 0, left_up);
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            if (const ControlRef ref = control_holding(under); ref.control != 0) {
                raise_event(ref, &ControlEntry::on_right_release);
            }
        }
        return false;
    }

private:
    // A follower's handler may destroy followers: each is told only while still registered.
    static void tell_followers(const QWidget* under, bool left_held, bool left_up)
    {
        const std::vector<PointerFollower*> now = followers();
        for (PointerFollower* follower : now) {
            if (!is_registered(follower)) {
                continue;
            }
            const bool over =
                under && (under == &follower->widget_ || follower->widget_.isAncestorOf(under));
            if (left_up) {
                follower->left_released(over);
            } else {
                follower->pointer_moved(over, left_held);
            }
        }
    }
};

PointerFollower::PointerFollower(const QWidget& widget) : widget_(widget)
{
    followers().push_back(this);
}

PointerFollower::~PointerFollower()
{
    std::erase(followers(), this);
}

void route_pointer_events()
{
    static bool routed = false;
    if (!routed) {
        routed = true;
        QCoreApplication::instance()->installEventFilter(
            new PointerRouter(QCoreApplication::instance()));
    }
}

} // namespace tk
