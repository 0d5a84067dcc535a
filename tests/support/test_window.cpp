// The tests' window layout, its recording handlers and event pumping.
#include "tests/support/test_window.h"

#include <array>
#include <thread>

namespace test_window {

namespace {

// Records the control that tk reports as the source of this press, so a test can check that the
// box's own reference comes back.
void box_pressed()
{
    seen().box_presses.push_back(tk::event_source());
}

void other_box_pressed()
{
    seen().other_box_presses.push_back(tk::event_source());
}

void ticked()
{
    ++seen().ticks;
}

// Counts each request and gives true every time.
bool close_requested()
{
    ++seen().close_requests;
    return true;
}

using tk::DisplayMode;
using tk::Kind;

// The window's own control reference comes from self, so it shares window_id with every control
// below.
const tk::WindowLayout window{.id = window_id,
                              .self_control = self.control,
                              .title = "toolkit test",
                              .width = 200,
                              .height = 150,
                              .on_close_request = close_requested};

// The rows stay alive while the window lives: controls keep references to them.
const std::array<tk::ControlEntry, 11> controls{{
    {.name = "box",
     .kind = Kind::PicBox,
     .id = box.control,
     .left = 0,
     .top = 0,
     .width = 40,
     .height = 40,
     .play_animation = true,
     .on_left_press = box_pressed},
    {.name = "other_box",
     .kind = Kind::PicBox,
     .id = other_box.control,
     .left = 40,
     .top = 0,
     .width = 40,
     .height = 40,
     .on_left_press = other_box_pressed},
    {.name = "label",
     .kind = Kind::Label,
     .id = label.control,
     .left = 80,
     .top = 0,
     .width = 60,
     .height = 20,
     .text = "标签",
     .back_colour = label_colour},
    {.name = "plain_canvas",
     .kind = Kind::DrawPanel,
     .id = plain_canvas.control,
     .left = 300,
     .top = 0,
     .width = 8,
     .height = 6,
     .shown = false,
     .back_colour = plain_colour,
     .display_mode = DisplayMode::top_left},
    {.name = "target_canvas",
     .kind = Kind::DrawPanel,
     .id = target_canvas.control,
     .left = 300,
     .top = 20,
     .width = 6,
     .height = 6,
     .shown = false,
     .back_colour = target_colour,
     .display_mode = DisplayMode::top_left},
    {.name = "fit_canvas",
     .kind = Kind::DrawPanel,
     .id = fit_canvas.control,
     .left = 300,
     .top = 40,
     .width = 9,
     .height = 7,
     .shown = false,
     .back_colour = fit_colour,
     .display_mode = DisplayMode::centred_fit},
    {.name = "fit_default_canvas",
     .kind = Kind::DrawPanel,
     .id = fit_default_canvas.control,
     .left = 300,
     .top = 60,
     .width = 9,
     .height = 7,
     .shown = false,
     .display_mode = DisplayMode::centred_fit},
    {.name = "tiled_canvas",
     .kind = Kind::DrawPanel,
     .id = tiled_canvas.control,
     .left = 300,
     .top = 80,
     .width = 7,
     .height = 5,
     .shown = false,
     .back_colour = tiled_colour,
     .display_mode = DisplayMode::tiled},
    {.name = "timer", .kind = Kind::Timer, .id = timer.control, .on_tick = ticked},
    {.name = "dialog",
     .kind = Kind::CommonDlg,
     .id = dialog.control,
     .text = dialog_title,
     .filter = dialog_filter},
    {.name = "picker",
     .kind = Kind::ColorPicker,
     .id = picker.control,
     .left = 0,
     .top = 50,
     .width = 96,
     .height = 24},
}};

} // namespace

// A function-local static, built on the first call and kept for the whole run, so it outlives each
// test's window; load() resets it.
Seen& seen()
{
    static Seen state;
    return state;
}

// Clears what earlier tests saw before the new window exists, so each test's counts start at zero.
void load()
{
    seen() = {};
    tk::load_window(window, controls);
}

// done() is checked before any events are processed, so a condition that already holds returns
// true at once. The deadline is checked only while done() is false. With a limit of 0 and done()
// false, the call gives false without processing a single event. Each round processes pending
// events and then sleeps 2 ms.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        tk::process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// done() never holds, so events are processed about every 2 ms until the limit passes; pump(0)
// processes none.
void pump(std::chrono::milliseconds time)
{
    wait_until([] { return false; }, time);
}

// The default colour stands for the button face, so it is looked up rather than swapped.
std::uint32_t shown_rgb(tk::Colour colour)
{
    if (colour == tk::default_colour) {
        return tk::testing::button_face_rgb();
    }
    // The low byte of a colour value is red, and it moves to the top; green stays where it is. For
    // example, 0x003264C8 gives 0xC86432.
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

} // namespace test_window
