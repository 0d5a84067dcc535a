// Qt's X connection, which the platform room's X conversations share, and xcb's replies.
#pragma once

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

namespace tk {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyOf = std::unique_ptr<Reply, FreeReply>;

// Null where the platform is no X11.
inline xcb_connection_t* x_connection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace tk
#endif
