// The shape of a window layout: the data that load_window reads to build a window.
#pragma once

#include "toolkit/display_mode.h"

#include <cstdint>
#include <span>

namespace tk {

// Names one control: the pair (window id, control id). Both 0 is the empty ref.
struct ControlRef {
    std::uint32_t window = 0;
    std::uint32_t control = 0;
    friend bool operator==(const ControlRef&, const ControlRef&) = default;
};

// Colours are 0x00BBGGRR, red in the low byte; default_colour is painted as the
// palette's button-face colour.
using Colour = std::uint32_t;
inline constexpr Colour default_colour = 0xFF000000;
constexpr Colour rgb(unsigned r, unsigned g, unsigned b)
{
    return (b << 16) | (g << 8) | r;
}

enum class Kind : std::uint8_t {
    window,
    PicBox,
    Label,
    PicBtn,
    GroupBox,
    EditBox,
    ColorPicker,
    DrawPanel,
    Timer,
    CommonDlg,
};

enum class HAlign : std::uint8_t { left, centre, right };
enum class VAlign : std::uint8_t { top, centre, bottom };
enum class Edge : std::uint8_t { none, thin_sunken };
enum class TextEffect : std::uint8_t { none, raised };
enum class Pointer : std::uint8_t { arrow, hand };

using Handler = void (*)();
using CloseHandler = bool (*)(); // true when the window may close

// An embedded resource picture (encoded file bytes with static lifetime), and where there is
// one the same picture drawn at twice its size, shown instead on screens that scale by more
// than 100 %.
struct Resource {
    std::span<const std::uint8_t> bytes{};
    std::span<const std::uint8_t> twice{};
    [[nodiscard]] bool empty() const { return bytes.empty(); }
};

// One control of a layout. Fields that do not apply to a kind stay at their
// defaults. parent 0 means the window itself.
struct ControlEntry {
    const char* name = "";
    Kind kind = Kind::PicBox;
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool shown = true;
    bool tab_stop = false;
    const char* text = ""; // caption, group title, edit text, dialog title
    // CommonDlg: "description|pattern;pattern", more entries joined by '|'; the first is
    // chosen when the dialog opens. Patterns match names whatever their case.
    const char* filter = "";
    Colour text_colour = rgb(0, 0, 0);
    Colour back_colour = default_colour;
    Edge edge = Edge::none;
    HAlign h_align = HAlign::left;
    VAlign v_align = VAlign::centre;
    TextEffect effect = TextEffect::none;
    DisplayMode display_mode = DisplayMode::stretched;
    bool play_animation = false;
    Pointer pointer = Pointer::arrow;
    Resource normal_picture{};  // PicBtn
    Resource hover_picture{};   // PicBtn
    Resource pressed_picture{}; // PicBtn
    // PicBtn: a left release over the button while it shows pressed, wherever the press began.
    Handler on_click = nullptr;
    // ColorPicker: a choice confirmed in the open list, the current colour included.
    Handler on_colour_chosen = nullptr;
    Handler on_left_press = nullptr;
    // A right release over the control, wherever the press began.
    Handler on_right_release = nullptr;
    Handler on_tick = nullptr;
};

struct WindowLayout {
    std::uint32_t id = 0;
    std::uint32_t self_control = 0; // control id under which the window reads its own size
    const char* title = "";
    int width = 0;
    int height = 0;
    Resource background_picture{}; // tiled from (0, 0)
    Resource icon{};
    Handler on_created = nullptr;
    // The picture that on_created shows first, if any: read with the skin on the other core
    // while the controls are made.
    std::span<const std::uint8_t> first_picture{};
    CloseHandler on_close_request = nullptr;
    Handler on_file_drop = nullptr; // a file dropped on the window; see dropped_file_name
    // A picture pasted, or dropped as data, on the window; see picture_data.
    Handler on_picture_data = nullptr;
    // The largest size at which the window shows a whole picture (a picture shown in pieces
    // counts at the size of all its pieces together). Pictures are decoded with no more detail
    // than covers it on the screen; 0 x 0 keeps every picture at its natural size.
    int picture_width = 0;
    int picture_height = 0;
};

} // namespace tk
