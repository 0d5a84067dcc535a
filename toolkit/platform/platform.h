// The platform room: what the program takes from the desktop it runs on.
//
// What it does, and all that the window room may rely on:
//  - Qt's own texts in the user's language, and no settings file of Qt's widgets;
//  - the font configuration, read on the other core while Qt connects to the display;
//  - round trips to the X server, so that a size written to the window is on screen before the
//    next, and the busy pointer while a long decode runs;
//  - the ICC profile of the colours of the monitor that holds the window, where the X server
//    announces one, and word when it may have changed;
//  - which drags may drop: a single local file or picture data, and nothing while a dialog is
//    open; what the clipboard offers, read without holding the event loop;
//  - modal message boxes and the open-file dialog over a parent window;
//  - behind the face the handlers see (toolkit/toolkit.h): the clock, random numbers, the
//    program's folder and whole-file reading.
// It knows nothing of the window's controls; what a dialog needs comes in its arguments.
#pragma once

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QMimeData;
class QWidget;

namespace tk {

// Qt's own texts (the standard buttons of message boxes and dialogs) in the user's language.
void install_translations();
// Qt's widgets keep their own history (the file dialog's recent folders) in a settings file;
// the program stores nothing, so those settings are sent nowhere. Nor are the platform's native
// dialogs made, which keep settings of their own.
void keep_no_settings();
// Reads the desktop's font configuration (fontconfig's files and caches, some 4 ms) on a thread
// of its own while it lives, so that Qt finds it read when the first text is laid out; the
// thread touches no Qt object and ends with this object.
class FontsReadAhead {
public:
    FontsReadAhead();
    ~FontsReadAhead();
    FontsReadAhead(const FontsReadAhead&) = delete;
    FontsReadAhead& operator=(const FontsReadAhead&) = delete;

private:
    std::thread thread_;
};
// Waits until the window system has carried out every request made so far.
void sync_window_system();
// The pointer shows busy from now until the program is back in its event loop.
void show_busy_until_idle();
// Waits until the window system has carried out every request made so far, and then until
// at least the pace has passed since the previous call: a size written to a visible window
// is on screen before the next one is written.
void present_geometry_change(const QWidget& window);
// The ICC profile that the X server announces for the colours of the monitor holding most of
// the window (null: the first monitor), up to limit bytes; empty where it announces none or a
// longer one, or the platform is no X11. Colour managers put the first monitor's on the root
// window as _ICC_PROFILE, the next ones' as _ICC_PROFILE_1, _ICC_PROFILE_2, ... in the X
// server's order of monitors.
std::vector<std::uint8_t> announced_screen_profile(const QWidget* window, std::size_t limit);
// The index of the monitor that holds most of the area (the first of equals); 0 for none.
int monitor_holding_most(const std::vector<QRect>& monitors, QRect area);
// The root window property that announces the colours of the monitor of that index.
std::string screen_profile_property(int monitor);
// Calls back, from the event loop and at most once per pass, whenever the window's screen may
// have changed colours: a profile announced on the root window changed, a monitor came, went
// or changed, or the window moved to another monitor. Watches only under X11; the callback
// reads the profile again.
class ScreenColoursWatch {
public:
    ScreenColoursWatch(QWidget* window, std::function<void()> changed);
    ~ScreenColoursWatch();
    ScreenColoursWatch(const ScreenColoursWatch&) = delete;
    ScreenColoursWatch& operator=(const ScreenColoursWatch&) = delete;

private:
    struct Watching;
    std::unique_ptr<Watching> watching_;
};

// The largest file, or picture handed over otherwise, that the program reads.
inline constexpr std::int64_t max_file_size = 256LL * 1024 * 1024;
// The first bytes of a file that read_file would read, at most count; empty where it would
// read none.
std::vector<std::uint8_t> read_file_start(std::string_view name, std::size_t count);

// The full path of the file that a drag carries when it carries exactly one local file
// (not a folder) and no modal dialog or message box is open; empty for anything else.
std::string droppable_file(const QMimeData* drag);
// The type of the picture data that a drag carries, the best it offers, where it carries no
// file to drop and no modal dialog or message box is open; empty for anything else.
std::string droppable_picture_type(const QMimeData* drag);

// Of the types a clipboard or a drag offers: the picture type taken first (GIF, then PNG, the
// photo formats, JPEG, BMP, ICO, PCX, Qt's own image), empty for none; the type of a list of
// copied files (text/uri-list, GNOME's x-special/gnome-copied-files), empty for none; whether
// it offers text.
std::string best_picture_type(const std::vector<std::string>& offered);
std::string file_list_type(const std::vector<std::string>& offered);
bool offers_text(const std::vector<std::string>& offered);
// The local files of a list of copied files, in its order, as full paths; remote addresses and
// anything else left out.
std::vector<std::string> local_files(std::string_view list);

// What the clipboard offers the window: a picture's bytes as its owner gives them, copied
// files, or nothing it can take (no owner, no answer in time, too many bytes); and whether it
// offers text.
struct ClipboardOffer {
    enum class Kind : std::uint8_t { nothing, picture, files };
    Kind kind = Kind::nothing;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> files;
    bool text = false; // it offers text too, or may: an owner that names no types
};
// Reads the clipboard while the event loop runs: asks its owner what it offers, then for the
// best picture type, else the list of copied files, and calls back once from the event loop,
// at the latest when the timeout has passed. Destroyed first, it calls back never.
class ClipboardReading {
public:
    // False where the platform is no X11: there is nothing to read the clipboard with.
    static bool possible();
    ClipboardReading(std::size_t limit, int timeout_ms, std::function<void(ClipboardOffer)> done);
    ~ClipboardReading();
    ClipboardReading(const ClipboardReading&) = delete;
    ClipboardReading& operator=(const ClipboardReading&) = delete;

private:
    struct Talk;
    std::unique_ptr<Talk> talk_;
};

// An application-modal message box with one OK button over the parent (which may be null);
// the icon as the toolkit's message flags name it.
void show_message(QWidget* parent, std::string_view text, int flags, std::string_view title);

// What the open-file dialog asks and what it answers.
struct FileDialogState {
    std::string title;
    std::string filter; // "description|pattern;pattern", entries joined by '|'
    std::string file_name;
    std::string initial_directory;
};
// The open-file dialog over the parent: true on OK, with the chosen file's full path in
// state.file_name; false on cancel, with the state unchanged. While it is open, each existing
// file that becomes its current one (a row chosen in its lists, a name typed that names one)
// other than the one it opened on is named to `current`, as a full path.
bool ask_for_file(QWidget* parent, FileDialogState& state,
                  const std::function<void(const std::string&)>& current = {});

} // namespace tk
