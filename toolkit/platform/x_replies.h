// Qt's X connection, which the platform room's X conversations share, and xcb's replies.
#pragma once

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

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

// The atom of the name, made if the server has none yet; XCB_ATOM_NONE when it does not answer.
inline xcb_atom_t atom_of(xcb_connection_t* connection, std::string_view name)
{
    const ReplyOf<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace tk
#endif
