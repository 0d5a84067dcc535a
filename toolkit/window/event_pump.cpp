// Letting pending events happen inside a handler, through a pump the test support may wrap.
#include "toolkit/window/window.h"

#include <QCoreApplication>

namespace tk {

void deliver_pending_events()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::function<void()>& event_pump()
{
    static std::function<void()> pump = deliver_pending_events;
    return pump;
}

void process_events()
{
    event_pump()();
}

} // namespace tk
