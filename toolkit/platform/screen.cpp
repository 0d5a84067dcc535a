// The colours of the screen, as the X server announces them.
#include "toolkit/platform/platform.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tk {

#if QT_CONFIG(xcb)
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyOf = std::unique_ptr<Reply, FreeReply>;

} // namespace

// Colour managers put the profile of the first monitor on the root window of the X screen, as
// the property _ICC_PROFILE of 8-bit items, as freedesktop.org's ICC Profiles in X convention
// says.
std::vector<std::uint8_t> announced_screen_profile(std::size_t limit)
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return {};
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    constexpr char name[] = "_ICC_PROFILE";
    const ReplyOf<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr));
    if (screen == nullptr || !atom || atom->atom == XCB_ATOM_NONE) {
        return {};
    }
    // Asked for one byte more than the limit, so that a longer profile shows as one.
    const auto words = static_cast<std::uint32_t>(limit / 4 + 1);
    const ReplyOf<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, screen->root, atom->atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                               nullptr));
    if (!property || property->format != 8 || property->bytes_after != 0) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(property.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(property.get()));
    if (length > limit) {
        return {};
    }
    return {bytes, bytes + length};
}
#else
std::vector<std::uint8_t> announced_screen_profile(std::size_t)
{
    return {};
}
#endif

} // namespace tk
