// The testing room: drive the loaded window like a user and look at what it shows, without the
// tests touching Qt. A library of its own, linked by the test programs, benchmarks and fuzz
// targets only: the program never links it.
//
// What it does:
//  - presses, releases, keys, wheels and drops given to Qt as the window system gives them;
//  - what a control or the whole window shows now, as pixels, and what a canvas holds;
//  - answers message boxes and file dialogs while they are open, through the seam of hooks
//    that the program announces its moments to (toolkit/platform/seam.h);
//  - watches the random numbers drawn and the window's size writes, and counts the calls of
//    process_events through a pump of its own in place of the window's event pump.
#pragma once

#include "toolkit/toolkit.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tk::testing {

// Pixels as 0x00RRGGBB, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
    [[nodiscard]] std::uint32_t at(int x, int y) const
    {
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
};

// What a control shows on screen now (rendered from the widget).
Pixels grab(ControlRef control);
// The picture that the bytes decode to whole, as the window decodes pictures: in its screen's
// colours, on its threads (empty Pixels when they do not decode).
Pixels decode(const PictureBytes& bytes);
// The window's screen, as a colour manager announces it: false where the profile describes no
// screen (the window's pictures are then turned for sRGB). Counts from the next picture.
bool set_screen_profile(std::span<const std::uint8_t> icc);
// At most this many threads a decode for the window (0: the cores), and the count in force.
void set_decode_threads(int threads);
int decode_threads();
// A canvas's backing image (made at natural size if it was not yet).
Pixels backing(ControlRef canvas);
// How many times fewer pixels, across and down, the picture box holds of its picture than the
// picture has: 1 when it holds them all.
int held_reduction(ControlRef picture_box);
std::uint32_t button_face_rgb();

// A press or a release at (x, y) of the control, given to Qt as the window system gives it:
// it reaches whatever lies on top there, or the widget that holds an earlier press.
enum class Button : std::uint8_t { left, right };
void press(ControlRef control, Button button, int x = 5, int y = 5);
void release(ControlRef control, Button button, int x = 5, int y = 5);
void key_escape(ControlRef focus);
// Ctrl+V pressed on the control, as the window system gives it.
void key_paste(ControlRef focus);
// Drags the items over the window and drops them there, as a file manager would: each is a
// local path, or an address after "url:". The drag is held over the window for `held`, the
// events running, before the drop. True when the window took the drop; the events that follow
// it have run.
bool drop_on_window(const std::vector<std::string>& items,
                    std::chrono::milliseconds held = std::chrono::milliseconds{0});
// Drags the items over the window, holds them there for `held`, and takes them away again.
void drag_over_window(const std::vector<std::string>& items, std::chrono::milliseconds held);

// The window's direct children that have a form, topmost first.
std::vector<ControlRef> stacking_order();
bool window_exists();
// Destroys the window now, as the event loop would after destroy_window.
void destroy_window_now();
bool window_is_frameless();
bool window_is_visible();
// Moves the window to (x, y) of the desktop, as the player drags it there, and lets it repaint
// there: on another screen, at that screen's density.
void move_window(int x, int y);
// How many times a picture held reduced has been decoded again at its natural size.
std::uint64_t natural_size_decodes();
// How many pixels of pictures decoded here have been turned into the screen's colours.
std::uint64_t pixels_turned_to_screen();
// How long each paint of a widget took, in milliseconds, while the action ran.
std::vector<double> paint_times_ms(const std::function<void()>& action);
std::string window_title();
bool has_focus_policy_tab(ControlRef control);
bool timer_active(ControlRef timer);

struct MessageSeen {
    std::string text;
    std::string title;
    int icon = 0; // 48 warning, 64 information, 0 other
    bool modal = false;
    int buttons = 0;
};
// Called while each message box is open; the box is then closed with OK.
void on_message_box(std::function<void(const MessageSeen&)> seen);

struct DialogSeen {
    std::string title;
    std::vector<std::string> filters;  // as shown in the type list
    std::vector<std::string> patterns; // the chosen type's patterns, in lower case (any case)
    std::vector<std::string> listed;   // the file names the dialog lists, once loaded
    std::vector<std::vector<std::string>> listed_per_filter; // likewise under each type
    std::string directory;
    std::string prefilled_name;
    bool widget_based = false;
    bool existing_files_only = false;
};
// Called while each file dialog is open: a path is typed into the name box and
// confirmed; nullopt cancels.
void on_file_dialog(std::function<std::optional<std::string>(const DialogSeen&)> answer);
// The player's way through a file dialog: each file (a full path) chosen in turn in its list,
// as a click on its row chooses it, `pause` apart with the events running; then `before_open`
// runs, and the last file chosen is opened as the dialog's Open button opens it, or the dialog
// is cancelled.
struct DialogPicks {
    std::vector<std::string> files;
    std::chrono::milliseconds pause{0};
    std::function<void()> before_open;
    bool open = true;
};
// Called while each file dialog is open (it replaces on_file_dialog's answer); null stops it.
void pick_in_file_dialogs(std::function<DialogPicks()> picks);
// Runs the event loop for this long.
void wait_with_events(std::chrono::milliseconds time);
// How many deals took a picture decoded ahead, as the player chose its file.
std::uint64_t decodes_taken_ahead();
// True while the pointer shows busy over the program's windows.
bool pointer_shows_busy();

// Called at the end of every process_events call; null stops it.
void on_events_processed(std::function<void()> processed);

// How the random numbers were used: a seeding, or one number drawn from low ... high.
struct RandomUse {
    bool seeded = false;
    int low = 0;
    int high = 0;
    int drawn = 0;
};
// Called at every seeding and every draw; null stops it.
void on_random_use(std::function<void(const RandomUse&)> used);

// The text a control shows: a label's caption, the group box's title, the edit box's text,
// the colour picker's chosen entry.
std::string shown_text(ControlRef control);

// The control id of the control whose form holds this one's; 0 when the window
// itself holds it or the control has no form.
std::uint32_t parent_id(ControlRef control);

} // namespace tk::testing
