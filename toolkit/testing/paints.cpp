// The window moved as the player drags it, and its paints timed.
#include "toolkit/testing/testing.h"

#include "toolkit/window/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>

namespace tk::testing {

namespace {

// Delivers each paint itself, from inside Qt's own delivery, where the painter is already
// aimed at the widget, and notes how long the widget took.
class PaintTimer final : public QObject {
public:
    std::vector<double> times_ms;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || delivering_ || !target->isWidgetType()) {
            return false;
        }
        delivering_ = true;
        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendEvent(target, event);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        times_ms.push_back(took.count());
        delivering_ = false;
        return true;
    }

private:
    bool delivering_ = false;
};

} // namespace

void move_window(int x, int y)
{
    if (QWidget* window = main_window()) {
        window->move(x, y);
        deliver_pending_events();
    }
}

std::vector<double> paint_times_ms(const std::function<void()>& action)
{
    PaintTimer timer;
    QCoreApplication::instance()->installEventFilter(&timer);
    action();
    QCoreApplication::instance()->removeEventFilter(&timer);
    return timer.times_ms;
}

} // namespace tk::testing
