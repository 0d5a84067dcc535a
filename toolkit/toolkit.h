// The toolkit: the plain C++ services that every handler uses, over Qt.
//
// What this layer does, and all that the handlers may rely on:
//  - names controls by ControlRef (window id, control id) as laid out by load_window;
//  - reads and writes control properties by number (see Property);
//  - moves controls, redirects one control's events to another of the same kind,
//    and tells a handler which control raised the event;
//  - runs modal message boxes and the open-file dialog, processes pending events,
//    destroys the window later from the event loop;
//  - gives a clock in whole seconds, seeded pseudo-random integers, the program's
//    folder and whole-file reading;
//  - decodes pictures by content, with no more pixels than the screen shows of them (the
//    natural-size pixels only when read), and keeps the canvases' backing images; the
//    decoders of HEIF, AVIF and JPEG XL are loaded only when a picture of theirs first comes;
//  - draws the window at the screen's scale, the skin pictures at twice their size above 100 %;
//  - takes a single local file dropped anywhere on the window and names it to the window's
//    file-drop handler (other drags, and any drag while a dialog is open, are refused);
//  - runs the event loop until no window is left, then the one exit routine.
// Nothing of Qt is visible here; everything Qt-shaped lives in the .cpp files. Each group below
// names the file that defines it; the two inline helpers only call the others.
#pragma once

#include "toolkit/imaging/picture_bytes.h"
#include "toolkit/layout_shape.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tk {

// A property value: a number (positions, sizes, flags, colours, periods), a text,
// or picture bytes, as the property's kind requires (window/property_value.cpp).
class PropertyValue {
public:
    PropertyValue(std::int64_t number) : value_(number) {}
    PropertyValue(int number) : value_(std::int64_t{number}) {}
    PropertyValue(std::uint32_t number) : value_(std::int64_t{number}) {}
    PropertyValue(std::string text) : value_(std::move(text)) {}
    PropertyValue(const char* text) : value_(std::string(text)) {}
    PropertyValue(PictureBytes picture) : value_(std::move(picture)) {}

    // Each accessor gives the empty value (0, "", no picture) for another type.
    [[nodiscard]] std::int64_t number() const;
    [[nodiscard]] std::string text() const;
    [[nodiscard]] PictureBytes picture() const;

private:
    std::variant<std::int64_t, std::string, PictureBytes> value_;
};

// Property numbers. Several kinds reuse a number for a property of their own.
enum class Property : std::uint8_t {
    left = 0,
    top = 1,
    width = 2,  // outer size; writes are clamped to 0 ... max_size
    height = 3, // likewise
    visible = 5,
    caption = 8,             // Label
    timer_period = 8,        // Timer, milliseconds, 0 = stopped
    current_colour = 8,      // ColorPicker
    picture = 10,            // PicBox
    background_picture = 10, // DrawPanel
    file_name = 10,          // CommonDlg, full path
    initial_directory = 13,  // CommonDlg
    background_colour = 17,  // Label
};

inline constexpr int max_size = 32627;

// Properties, moves, redirects and the event source: window/runtime.cpp.
PropertyValue get_property(ControlRef control, Property property);
void set_property(ControlRef control, Property property, const PropertyValue& value);
// A numeric property as int: positions and sizes are whole pixels within int.
inline int get_int(ControlRef control, Property property)
{
    return static_cast<int>(get_property(control, property).number());
}

void move_control(ControlRef control, int left, int top, int width, int height);
void redirect_events(ControlRef source, ControlRef target);
// Inside a handler: the control that raised the event, not a redirect target.
ControlRef event_source();
// window/event_pump.cpp.
void process_events();

// Message boxes and the file dialog over the window: window/dialog_parent.cpp.
inline constexpr int message_warning = 48;
inline constexpr int message_information = 64;
void message_box(std::string_view text, int flags, std::string_view title);
// True on OK (the dialog's file name is then set), false on cancel (unchanged).
bool open_file_dialog(ControlRef dialog);
// Destroys the window after the current handler has returned; no close request
// (window/runtime.cpp).
void destroy_window(std::uint32_t window_id);

// The clock, random numbers, the program's folder and files: platform/services.cpp.
// Whole seconds of a clock that never goes back, whatever the system time does.
struct TimeStamp {
    std::int64_t seconds = 0;
};
TimeStamp current_time();
// (later - earlier) in whole seconds, truncated toward zero.
std::int64_t seconds_between(TimeStamp later, TimeStamp earlier);

void seed_random();
// Uniform over low ... high, both ends included.
int random_int(int low, int high);

// The program file's folder, without a trailing separator.
std::string run_directory();
// The whole regular file, or empty bytes for anything that cannot be read.
PictureBytes read_file(std::string_view name);
// Inside the window's file-drop handler: the full path of the file dropped on the window
// (window/runtime.cpp).
std::string dropped_file_name();
// Inside the window's picture-data handler: the bytes of the picture pasted on the window, or
// dropped on it as data (window/runtime.cpp).
PictureBytes picture_data();

// Decoded pictures and canvases: window/canvas.cpp.
using ImageHandle = std::uint32_t; // 0 = none
ImageHandle load_image(const PictureBytes& bytes);
void unload_image(ImageHandle handle);
int image_width(ControlRef canvas, ImageHandle handle);
int image_height(ControlRef canvas, ImageHandle handle);
void copy_canvas_rect(ControlRef source, int x, int y, int width, int height, ControlRef target,
                      int target_x, int target_y);
// The canvas's whole backing image as a 24-bit BMP file.
PictureBytes canvas_image(ControlRef canvas);

// Switches the themed look on for every window, those open and those to come: a flat style
// whose borders take the colour of the scheme (1, 2 or 3) (window/themed_look.cpp).
void apply_themed_look(int scheme);

// Program lifecycle: start the runtime once, then load the window and run (window/runtime.cpp).
void start_runtime();
void register_exit_routine(void (*routine)());
void load_window(const WindowLayout& window, std::span<const ControlEntry> controls);
// Runs until no window is left, then the exit routine once; gives the exit status.
int run_event_loop();

} // namespace tk
