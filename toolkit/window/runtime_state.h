// The runtime's state, which the runtime and the main window share; only their files include
// this.
#pragma once

#include "toolkit/platform/platform.h"
#include "toolkit/window/decoding_ahead.h"
#include "toolkit/window/window.h"

#include <QApplication>
#include <QSessionManager>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tk {

inline std::uint64_t key_of(ControlRef ref)
{
    return (std::uint64_t{ref.window} << 32) | ref.control;
}

struct Runtime {
    QApplication* app = nullptr;
    void (*exit_routine)() = nullptr;
    WindowLayout layout;
    ControlEntry window_as_control; // the window read as a control of itself
    QWidget* window = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Control>> controls;
    std::map<std::uint64_t, ControlRef> redirects;
    std::vector<ControlRef> event_sources; // innermost event last
    std::string dropped_file;
    PictureBytes picture_data; // while the picture-data handler runs
    std::unique_ptr<QObject> paste_keys;
    // The colours of the screen the window shows pictures on: the profile the desktop
    // announces for the monitor that holds the window, read before the first picture that
    // shows it and again whenever the watch says it may have changed (the skin's pictures stay
    // as drawn anyway), or none for sRGB; and the threads a decode for the window may use (0:
    // the cores).
    std::vector<std::uint8_t> screen_profile;
    bool screen_known = false;
    std::unique_ptr<ScreenColoursWatch> screen_watch;
    int decode_threads = 0;
    // The file the player is choosing, decoded ahead; its worker ends with the window.
    std::unique_ptr<DecodingAhead> ahead;
};

Runtime& runtime();

// The top-level window of the layout, and the control that reads and writes it.
QWidget* make_main_window(const WindowLayout& layout);
std::unique_ptr<Control> make_main_window_control(ControlRef ref, const ControlEntry& entry,
                                                  QWidget* window);
// An X session manager's request for the program's data, answered.
void answer_session_manager(QSessionManager& manager);
// The window's file-drop and picture-data handlers, run as the window's events.
void raise_file_drop(const std::string& name);
void raise_picture_data(const PictureBytes& bytes);
// Takes the paste keys (Ctrl+V, Shift+Insert) anywhere in the window while it lives: the
// picture, or the first picture file, that the clipboard offers goes to the handlers; text
// goes on to the control that has the focus, as if nothing had come between.
std::unique_ptr<QObject> make_paste_keys();

} // namespace tk
