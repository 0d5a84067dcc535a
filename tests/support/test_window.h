// A small window with a control of each kind the tests need, loaded afresh for each test.
#pragma once

#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace test_window {

inline constexpr std::uint32_t window_id = 0x52010001;
inline constexpr tk::ControlRef self{window_id, 0x06010000};
// Two picture boxes whose left-press handlers record the event source.
inline constexpr tk::ControlRef box{window_id, 0x101};
inline constexpr tk::ControlRef other_box{window_id, 0x102};
inline constexpr tk::ControlRef label{window_id, 0x103};
// Canvases: top-left 8 x 6, top-left 6 x 6, centred-fit 9 x 7 in a colour and in
// the default colour, tiled 7 x 5.
inline constexpr tk::ControlRef plain_canvas{window_id, 0x104};
inline constexpr tk::ControlRef target_canvas{window_id, 0x105};
inline constexpr tk::ControlRef fit_canvas{window_id, 0x106};
inline constexpr tk::ControlRef fit_default_canvas{window_id, 0x107};
inline constexpr tk::ControlRef tiled_canvas{window_id, 0x108};
inline constexpr tk::ControlRef timer{window_id, 0x109};
inline constexpr tk::ControlRef dialog{window_id, 0x10A};
inline constexpr tk::ControlRef picker{window_id, 0x10B};

inline constexpr tk::Colour label_colour = tk::rgb(90, 60, 30);
inline constexpr tk::Colour plain_colour = tk::rgb(200, 100, 50);
inline constexpr tk::Colour target_colour = tk::rgb(0, 0, 255);
inline constexpr tk::Colour fit_colour = tk::rgb(10, 20, 30);
inline constexpr tk::Colour tiled_colour = tk::rgb(0, 128, 0);
inline constexpr const char* dialog_title = "找用于拼图的图片文件";
inline constexpr const char* dialog_filter =
    "图片文件(*.bmp,*.jpg,*.gif)|*.bmp;*.gif;*.jpg|所有图片文件|*.bmp;*.jpg;*.png;*.heic;*.webp";

// What the handlers saw since the window was loaded.
struct Seen {
    std::vector<tk::ControlRef> box_presses; // event_source() inside box's handler
    std::vector<tk::ControlRef> other_box_presses;
    int ticks = 0;
    int close_requests = 0;
};
Seen& seen();

void load();

// Processes events until done() holds or the limit passes; gives done().
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Processes events for the whole time.
void pump(std::chrono::milliseconds time);

// 0x00RRGGBB as it appears on screen for a colour value.
std::uint32_t shown_rgb(tk::Colour colour);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { load(); }
    void TearDown() override
    {
        if (tk::testing::window_exists()) {
            tk::testing::destroy_window_now();
        }
    }
};

} // namespace test_window
