// Window behaviour: the fold-up close, the close button and the blank colour.
#include "ui/window_behaviour.h"

#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/toolkit.h"

namespace ui {

namespace {

using tk::Property;

constexpr int shrink_step = 5;
constexpr int height_limit = 30;
constexpr int width_limit = 200;
constexpr int themed_look_scheme = 1;

// Shrinks one dimension while it exceeds the limit; stops as well when a write
// leaves it unchanged, so a window system with a larger minimum cannot hold the
// loop forever.
void fold(Property dimension, int limit)
{
    auto size = tk::get_property(ids::主窗口, dimension).number();
    while (size > limit) {
        tk::set_property(ids::主窗口, dimension, size - shrink_step);
        const auto after = tk::get_property(ids::主窗口, dimension).number();
        if (after == size) {
            return;
        }
        size = after;
    }
}

} // namespace

void apply_themed_look()
{
    tk::apply_themed_look(themed_look_scheme);
}

bool handle_close_request()
{
    tk::unload_image(picture::decoded_picture);
    fold(Property::height, height_limit);
    fold(Property::width, width_limit);
    return true;
}

void handle_close_button()
{
    tk::destroy_window(ids::main_window_id);
}

void handle_blank_colour_pick()
{
    tk::set_property(ids::拼板背景标签, Property::background_colour,
                     tk::get_property(ids::颜色选择器1, Property::current_colour));
}

} // namespace ui
