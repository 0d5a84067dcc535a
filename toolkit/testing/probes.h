// Test support for the window's behaviour and looks: size writes, drop-down lists, pointer
// moves and the standard buttons of message boxes. Used only by the test programs.
#pragma once

#include "toolkit/testing/testing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tk::testing {

// Called with the new size at every write of the window's width or height; null stops it.
void on_window_size_write(std::function<void(int width, int height)> written);

// The window system asks the window to close, as Alt+F4 under a window manager does.
void request_close();

// The colour picker's drop-down list.
void open_drop_down(ControlRef picker);
bool drop_down_open(ControlRef picker);
enum class ListKey : std::uint8_t { enter, space, escape };
// Highlights the row of the open list and presses the key in it.
void key_in_drop_down(ControlRef picker, int row, ListKey key);
// A click on the row of the open list.
void click_in_drop_down(ControlRef picker, int row);

// The control takes the focus and gets one key: a named one, or one that types the text.
enum class Key : std::uint8_t { up, down, page_up, page_down, home, end };
void key_press(ControlRef focus, Key key);
void type_key(ControlRef focus, const std::string& text);
// The wheel turns by whole notches over the control, away from the user when positive.
void turn_wheel(ControlRef control, int notches);

// The pointer moves to (x, y) of the control, with the left button held or not; like press and
// release, through the window system's side of Qt.
void move_pointer(ControlRef control, int x, int y, bool left_held);
// The pointer leaves the control for the point just above and left of it.
void leave(ControlRef control);

// While each message box is open: the text and the look of its OK button; then it closes.
struct ButtonSeen {
    std::string text;
    Pixels pixels;
};
void on_message_box_button(std::function<void(const ButtonSeen&)> seen);

// Where the focus is while the keys typed into a file dialog arrive: where the platform put it,
// or in the window that opened the dialog, as before the window system has made the dialog
// active. The keys then still reach the dialog's name box, but the box has no focus; a dialog
// that cannot be typed into so is cancelled.
enum class DialogKeys : std::uint8_t { platform_focus, before_dialog_active };

// Every file dialog from now on gets the text typed into its name box key by key, as a person
// types a path: all but its last character, a pause in which the dialog reads the folder the
// path names, the last character, then Return, just before which before_return (if any) sees
// what the name box shows. A dialog still open after that is cancelled. It takes the place of
// on_file_dialog's answers; std::nullopt stops it.
void type_into_file_dialogs(std::optional<std::string> text,
                            std::function<void(const std::string&)> before_return = {},
                            DialogKeys keys = DialogKeys::platform_focus);

// True when the pointer over the control is the hand (link-select) pointer.
bool has_hand_pointer(ControlRef control);

// What the whole window shows now, children included.
Pixels grab_window();

} // namespace tk::testing
