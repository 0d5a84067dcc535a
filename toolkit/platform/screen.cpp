// The colours of each monitor, as the X server announces them, and word when they change.
#include "toolkit/platform/platform.h"
#include "toolkit/platform/x_replies.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/randr.h>
#include <xcb/xcb.h>
#endif

namespace tk {

int monitor_holding_most(const std::vector<QRect>& monitors, QRect area)
{
    int best = 0;
    std::int64_t most = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect shared = monitors[i].intersected(area);
        const std::int64_t held = std::int64_t{shared.width()} * shared.height();
        if (!shared.isEmpty() && held > most) {
            most = held;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::string screen_profile_property(int monitor)
{
    return monitor <= 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(monitor);
}

#if QT_CONFIG(xcb)
namespace {

// The monitors whose profiles are watched; no desktop has more.
constexpr int most_monitors = 16;

xcb_window_t root_of(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

// True when the server lists monitors (RandR 1.5). Asked before any RandR request: libxcb
// closes a connection that sends one to a server without the extension.
bool lists_monitors(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr == nullptr || randr->present == 0) {
        return false;
    }
    const ReplyOf<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    return version && (version->major_version > 1 ||
                       (version->major_version == 1 && version->minor_version >= 5));
}

// The monitors in the X server's order (RandR's, which Xinerama's follows); none where the
// server has no RandR 1.5.
std::vector<QRect> x_monitors(xcb_connection_t* connection, xcb_window_t root)
{
    // The program has one connection to the X server, for its whole life.
    static const bool listed = lists_monitors(connection);
    if (!listed) {
        return {};
    }
    const ReplyOf<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    std::vector<QRect> monitors;
    if (!reply) {
        return monitors;
    }
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        monitors.emplace_back(it.data->x, it.data->y, it.data->width, it.data->height);
    }
    return monitors;
}

// The window's area on the root window, in the X server's pixels.
QRect x_area(xcb_connection_t* connection, xcb_window_t root, const QWidget& window)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const ReplyOf<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    const ReplyOf<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
    if (!geometry || !at) {
        return {};
    }
    return {at->dst_x, at->dst_y, geometry->width, geometry->height};
}

int window_monitor(xcb_connection_t* connection, xcb_window_t root, const QWidget* window)
{
    if (window == nullptr || !window->testAttribute(Qt::WA_WState_Created)) {
        return 0;
    }
    return monitor_holding_most(x_monitors(connection, root), x_area(connection, root, *window));
}

} // namespace

std::vector<std::uint8_t> announced_screen_profile(const QWidget* window, std::size_t limit)
{
    xcb_connection_t* connection = x_connection();
    if (connection == nullptr) {
        return {};
    }
    const xcb_window_t root = root_of(connection);
    const int monitor = window_monitor(connection, root, window);
    const xcb_atom_t atom = atom_of(connection, screen_profile_property(monitor));
    if (root == XCB_WINDOW_NONE || atom == XCB_ATOM_NONE) {
        return {};
    }
    // Asked for one byte more than the limit, so that a longer profile shows as one.
    const auto words = static_cast<std::uint32_t>(limit / 4 + 1);
    const ReplyOf<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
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

// Word comes from three places: the root window's property changes (through a filter of the
// X events, on the main thread), the monitors Qt knows, and the window's own moves. Each only
// starts a timer, so that a burst of them (a window dragged across) calls back once.
struct ScreenColoursWatch::Watching final : QObject, QAbstractNativeEventFilter {
    Watching(QWidget* watched, std::function<void()> changed)
        : window(watched), connection(x_connection()), callback(std::move(changed))
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { call_back(); });
        if (connection == nullptr) {
            return;
        }
        root = root_of(connection);
        // Asked all at once: one round trip, not one a monitor, while the window starts.
        std::array<xcb_intern_atom_cookie_t, most_monitors> asked{};
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const std::string name = screen_profile_property(static_cast<int>(i));
            asked[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()),
                                       name.data());
        }
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const ReplyOf<xcb_intern_atom_reply_t> atom(
                xcb_intern_atom_reply(connection, asked[i], nullptr));
            profiles[i] = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        // Added to whatever Qt itself selects on the root window for this connection, which
        // a mask set without knowing it would replace.
        const ReplyOf<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr));
        if (attributes && (attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
            const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
        }
        monitor = window_monitor(connection, root, window);
        qGuiApp->installNativeEventFilter(this);
        window->installEventFilter(this);
        const auto soon = [this] { timer.start(0); };
        QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, soon);
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, this, soon);
        QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, soon);
    }
    ~Watching() override
    {
        if (connection != nullptr) {
            qGuiApp->removeNativeEventFilter(this);
        }
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == root && std::ranges::find(profiles, notify->atom) != profiles.end()) {
            profile_changed = true;
            timer.start(0);
        }
        return false;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == window && (type == QEvent::Move || type == QEvent::Show ||
                                  type == QEvent::ScreenChangeInternal)) {
            timer.start(0);
        }
        return false;
    }
    // A move within one monitor changes nothing; anything else may.
    void call_back()
    {
        const int now = window_monitor(connection, root, window);
        const bool other_screens = screens_changed();
        if (now == monitor && !profile_changed && !other_screens) {
            return;
        }
        monitor = now;
        profile_changed = false;
        callback();
    }
    bool screens_changed()
    {
        const QList<QScreen*> now = QGuiApplication::screens();
        const bool changed = now != screens;
        screens = now;
        return changed;
    }

    QWidget* window;
    xcb_connection_t* connection;
    std::function<void()> callback;
    QTimer timer;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::array<xcb_atom_t, most_monitors> profiles{};
    int monitor = 0;
    bool profile_changed = false;
    QList<QScreen*> screens = QGuiApplication::screens();
};
#else
std::vector<std::uint8_t> announced_screen_profile(const QWidget*, std::size_t)
{
    return {};
}

struct ScreenColoursWatch::Watching {
    Watching(QWidget*, const std::function<void()>&) {}
};
#endif

ScreenColoursWatch::ScreenColoursWatch(QWidget* window, std::function<void()> changed)
    : watching_(std::make_unique<Watching>(window, std::move(changed)))
{
}

ScreenColoursWatch::~ScreenColoursWatch() = default;

} // namespace tk
