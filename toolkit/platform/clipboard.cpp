// What the clipboard offers, read from its owner without holding the event loop.
#include "toolkit/platform/platform.h"
#include "toolkit/platform/x_replies.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <new>
#include <span>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tk {

namespace {

std::string lower(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The picture types in the order they are taken: GIF first, since a GIF on offer is a file's own
// bytes (Qt writes none) and keeps its animation; then the lossless PNG, which Qt and image
// editors make of what they copy, profile included; then the photo formats, whose bytes only
// their own file gives; then the rest. Qt's own name of its image comes last: over X it too is
// a re-encoding.
constexpr std::array<std::string_view, 17> picture_types{"image/gif",
                                                         "image/png",
                                                         "image/jxl",
                                                         "image/webp",
                                                         "image/avif",
                                                         "image/heic",
                                                         "image/heif",
                                                         "image/jpeg",
                                                         "image/bmp",
                                                         "image/x-bmp",
                                                         "image/x-ms-bmp",
                                                         "image/x-icon",
                                                         "image/vnd.microsoft.icon",
                                                         "image/x-pcx",
                                                         "image/pcx",
                                                         "application/x-qt-image",
                                                         "image/x-qt-image"};

constexpr std::array<std::string_view, 2> file_types{"text/uri-list",
                                                     "x-special/gnome-copied-files"};

} // namespace

namespace {

// The first of the wanted types that is offered, as the offer spells it; empty for none.
std::string first_offered(std::span<const std::string_view> wanted,
                          const std::vector<std::string>& offered)
{
    for (const std::string_view type : wanted) {
        const auto found = std::ranges::find_if(
            offered, [type](const std::string& name) { return lower(name) == type; });
        if (found != offered.end()) {
            return *found;
        }
    }
    return {};
}

} // namespace

std::string best_picture_type(const std::vector<std::string>& offered)
{
    return first_offered(picture_types, offered);
}

std::string file_list_type(const std::vector<std::string>& offered)
{
    return first_offered(file_types, offered);
}

std::vector<std::string> local_files(std::string_view list)
{
    std::vector<std::string> files;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        end = end == std::string_view::npos ? list.size() : end;
        std::string_view line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Comments, and the copy or cut that GNOME's list opens with.
        if (line.empty() || line.front() == '#' || line == "copy" || line == "cut") {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(QByteArray(line.data(), static_cast<int>(line.size())),
                                           QUrl::StrictMode);
        const bool here = url.host().isEmpty() || url.host() == QStringLiteral("localhost");
        if (!url.isValid() || !url.isLocalFile() || !here) {
            continue;
        }
        // Qt reads a host, localhost too, as a share's name.
        QUrl local = url;
        local.setHost(QString());
        const QString path = local.toLocalFile();
        if (!path.isEmpty()) {
            files.push_back(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
        }
    }
    return files;
}

bool offers_text(const std::vector<std::string>& offered)
{
    return std::ranges::any_of(offered, [](const std::string& type) {
        const std::string name = lower(type);
        return name == "utf8_string" || name == "string" || name == "text" ||
               name.starts_with("text/plain");
    });
}

#if QT_CONFIG(xcb)
// A conversation with the clipboard's owner as the X convention for selections has it: the
// types it offers (TARGETS), then the bytes of the one taken, whole or in increments (INCR),
// each step started by an event that the filter catches on the main thread. The timer ends
// it whatever the owner does.
struct ClipboardReading::Talk final : QObject, QAbstractNativeEventFilter {
    Talk(std::size_t most, int timeout_ms, std::function<void(ClipboardOffer)> then)
        : connection(x_connection()), limit(most), done(std::move(then))
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { finish({}); });
        timer.start(timeout_ms);
        if (connection == nullptr) {
            QTimer::singleShot(0, this, [this] { finish({}); });
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        clipboard = atom_of(connection, "CLIPBOARD");
        targets = atom_of(connection, "TARGETS");
        incr = atom_of(connection, "INCR");
        property = atom_of(connection, "_TAVELIN_CLIPBOARD");
        requestor = xcb_generate_id(connection);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        qGuiApp->installNativeEventFilter(this);
        ask(targets);
    }
    ~Talk() override
    {
        if (connection != nullptr) {
            qGuiApp->removeNativeEventFilter(this);
            xcb_destroy_window(connection, requestor);
            xcb_flush(connection);
        }
    }
    Talk(const Talk&) = delete;
    Talk& operator=(const Talk&) = delete;

    void ask(xcb_atom_t target)
    {
        asked = target;
        bytes.clear();
        incremental = false;
        xcb_convert_selection(connection, requestor, clipboard, target, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || finished) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7F;
        if (kind == XCB_SELECTION_NOTIFY) {
            const auto* notify = static_cast<const xcb_selection_notify_event_t*>(message);
            if (notify->requestor != requestor) {
                return false;
            }
            // Only the answer to what was last asked counts, once.
            if (notify->selection != clipboard || notify->target != asked || incremental) {
                return true;
            }
            if (notify->property != XCB_ATOM_NONE) {
                take_property();
            } else if (asked == targets) {
                finish(refused());
            } else {
                finish({});
            }
            return true;
        }
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            if (notify->window != requestor) {
                return false;
            }
            if (incremental && notify->atom == property &&
                notify->state == XCB_PROPERTY_NEW_VALUE) {
                take_property();
            }
            return true;
        }
        return false;
    }

    // Reads and deletes the property: the whole answer, its size ahead of increments, or the
    // next increment (an empty one ends them).
    void take_property()
    {
        // A list of types needs no more than a few hundred; a longer one is cut.
        constexpr std::size_t most_type_bytes = 4096;
        const bool types = asked == targets;
        const std::size_t room = types ? most_type_bytes : limit - std::min(limit, bytes.size());
        const auto words = static_cast<std::uint32_t>(room / 4 + 1);
        const ReplyOf<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 1, requestor, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                                   nullptr));
        xcb_flush(connection);
        if (!reply) {
            finish({});
            return;
        }
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
        const auto whole = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
        // A list of types is cut; picture bytes beyond the room fail the check below.
        const std::size_t length = types ? std::min(room, whole) : whole;
        if (!incremental && reply->type == incr) {
            // The owner's size comes first: a lower bound of what follows, which the limit
            // counts against too.
            std::uint32_t announced = 0;
            if (length >= 4) {
                std::copy_n(data, 4, reinterpret_cast<std::uint8_t*>(&announced));
            }
            incremental = !types && announced <= limit;
            if (!incremental) {
                finish(refused());
            }
            return;
        }
        if (types &&
            ((reply->type != XCB_ATOM_ATOM && reply->type != targets) || reply->format != 32)) {
            finish(refused());
            return;
        }
        if (!types && (reply->bytes_after != 0 || length > room)) {
            finish({}); // more than the limit
            return;
        }
        // Within the limit, but memory may still run short; the event filter lets nothing out.
        try {
            bytes.insert(bytes.end(), data, data + length);
        } catch (const std::bad_alloc&) {
            finish({});
            return;
        }
        if (incremental && length != 0) {
            return;
        }
        answered();
    }

    // The answer to what was asked is complete.
    void answered()
    {
        if (asked == targets) {
            choose();
            return;
        }
        ClipboardOffer offer;
        offer.text = text;
        if (!file_list.empty()) {
            offer.kind = ClipboardOffer::Kind::files;
            offer.files = local_files(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } else if (!bytes.empty()) {
            offer.kind = ClipboardOffer::Kind::picture;
            offer.bytes = std::move(bytes);
        }
        finish(std::move(offer));
    }

    // No list of types, or one that cannot be read: what the owner has may be text all the
    // same, which the focused box asks for itself.
    [[nodiscard]] ClipboardOffer refused() const
    {
        ClipboardOffer offer;
        offer.text = asked == targets;
        return offer;
    }

    // The best of the offered types, by name.
    void choose()
    {
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        const std::size_t count = bytes.size() / sizeof(xcb_atom_t);
        std::vector<xcb_atom_t> atoms(count);
        std::copy_n(bytes.data(), count * sizeof(xcb_atom_t),
                    reinterpret_cast<std::uint8_t*>(atoms.data()));
        std::erase(atoms, xcb_atom_t{XCB_ATOM_NONE});
        std::ranges::sort(atoms);
        atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
        cookies.reserve(atoms.size());
        for (const xcb_atom_t atom : atoms) {
            cookies.push_back(xcb_get_atom_name(connection, atom));
        }
        std::vector<std::string> names;
        names.reserve(cookies.size());
        for (const xcb_get_atom_name_cookie_t cookie : cookies) {
            const ReplyOf<xcb_get_atom_name_reply_t> name(
                xcb_get_atom_name_reply(connection, cookie, nullptr));
            names.emplace_back(name ? std::string(xcb_get_atom_name_name(name.get()),
                                                  static_cast<std::size_t>(
                                                      xcb_get_atom_name_name_length(name.get())))
                                    : std::string());
        }
        text = offers_text(names);
        std::string wanted = best_picture_type(names);
        if (wanted.empty()) {
            file_list = file_list_type(names);
            wanted = file_list;
        }
        if (wanted.empty()) {
            ClipboardOffer offer;
            offer.text = text;
            finish(std::move(offer));
            return;
        }
        const auto at = std::ranges::find(names, wanted) - names.begin();
        ask(atoms[static_cast<std::size_t>(at)]);
    }

    // Answers once, from the event loop: the callback may end this conversation.
    void finish(ClipboardOffer offer)
    {
        if (finished) {
            return;
        }
        finished = true;
        timer.stop();
        QTimer::singleShot(0, this, [this, offer = std::move(offer)]() mutable {
            // Taken out first: the callback may end this conversation, and the callback with it.
            const std::function<void(ClipboardOffer)> then = std::move(done);
            then(std::move(offer));
        });
    }

    xcb_connection_t* connection;
    std::size_t limit;
    std::function<void(ClipboardOffer)> done;
    QTimer timer;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t asked = XCB_ATOM_NONE;
    std::string file_list; // the type of a list of files asked for; empty for a picture
    std::vector<std::uint8_t> bytes;
    bool text = false; // the owner offers text too
    bool incremental = false;
    bool finished = false;
};
#else
struct ClipboardReading::Talk final : QObject {
    Talk(std::size_t, int, std::function<void(ClipboardOffer)> then)
    {
        QTimer::singleShot(0, this, [then = std::move(then)] { then({}); });
    }
};
#endif

bool ClipboardReading::possible()
{
#if QT_CONFIG(xcb)
    return x_connection() != nullptr;
#else
    return false;
#endif
}

ClipboardReading::ClipboardReading(std::size_t limit, int timeout_ms,
                                   std::function<void(ClipboardOffer)> done)
    : talk_(std::make_unique<Talk>(limit, timeout_ms, std::move(done)))
{
}

ClipboardReading::~ClipboardReading() = default;

} // namespace tk
