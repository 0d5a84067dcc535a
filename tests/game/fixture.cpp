// Test fixture: starting and ending the window between cases, board helpers.
#include "tests/game/fixture.h"

#include "picture/intake.h"
#include "ui/program.h"

#include <cstdlib>

namespace tavelin_test {

// Prints a place as "(left, top)", which gtest uses in failure messages and tile_next_to_blank
// uses in its own.
std::ostream& operator<<(std::ostream& out, const Place& place)
{
    return out << "(" << place.left << ", " << place.top << ")";
}

// Reads where the control lies now, not where its home is.
Place place_of(ControlRef control)
{
    return {tk::get_int(control, Property::left), tk::get_int(control, Property::top)};
}

std::array<Place, 12> board()
{
    std::array<Place, 12> places;
    for (int i = 1; i <= 12; ++i) {
        places.at(static_cast<std::size_t>(i - 1)) = place_of(ids::tile_controls[i - 1]);
    }
    return places;
}

// Three columns 100 apart from left 14, rows 100 apart from top 88. For i = 5: (4 % 3) * 100 + 14
// = 114 and (4 / 3) * 100 + 88 = 188; tile 12 gets (214, 388).
Place layout_home(int i)
{
    return {14 + (i - 1) % 3 * 100, 88 + (i - 1) / 3 * 100};
}

std::array<Place, 12> solved_board()
{
    std::array<Place, 12> places;
    for (int i = 1; i <= 12; ++i) {
        places.at(static_cast<std::size_t>(i - 1)) = layout_home(i);
    }
    return places;
}

// The hooks append each box and dialog seen; a dialog returns whatever dialog_answer holds at the
// moment it opens.
void WindowTest::SetUp()
{
    tk::testing::on_message_box(
        [this](const tk::testing::MessageSeen& seen) { boxes.push_back(seen); });
    tk::testing::on_file_dialog([this](const tk::testing::DialogSeen& seen) {
        dialogs.push_back(seen);
        return dialog_answer;
    });
    // Every program-wide item is 0 at program entry.
    game::last_move_accepted = 0;
    game::move_count = 0;
    game::start_time = {};
    // Tables are built after the counters are reset, so each test starts from a fresh program
    // state.
    game::create_global_tables();
}

// The window goes first. The decoded picture is unloaded and its handle zeroed, so the next test
// does not unload it again. The hooks are removed last.
void WindowTest::TearDown()
{
    tk::testing::destroy_window_now();
    tk::unload_image(picture::decoded_picture);
    picture::decoded_picture = 0;
    ui::release_globals();
    tk::testing::on_message_box(nullptr);
    tk::testing::on_file_dialog(nullptr);
}

void WindowTest::start_program()
{
    ui::load_main_window();
}

// A copy of the layout with on_created cleared, so the created handler never runs.
void WindowTest::load_layout_only()
{
    tk::WindowLayout window = ui::main_window_layout();
    window.on_created = nullptr;
    tk::load_window(window, ui::main_window_controls());
}

void WindowTest::arrange_home()
{
    const std::array<Place, 12> homes = solved_board();
    for (int i = 1; i <= 12; ++i) {
        const Place home = homes.at(static_cast<std::size_t>(i - 1));
        tk::move_control(ids::tile_controls[i - 1], home.left, home.top, 100, 100);
    }
}

// Both places are read before either move, otherwise the second tile would land on its own cell.
// Sizes are forced to 100 x 100.
void WindowTest::swap_cells(int a, int b)
{
    const ControlRef first = ids::tile_controls[a - 1];
    const ControlRef second = ids::tile_controls[b - 1];
    const Place at_first = place_of(first);
    const Place at_second = place_of(second);
    tk::move_control(first, at_second.left, at_second.top, 100, 100);
    tk::move_control(second, at_first.left, at_first.top, 100, 100);
}

// A Manhattan distance of exactly 100 means one cell up, down, left or right on the 100-pixel
// grid. The first such tile in tile order wins. When none is found, a non-fatal failure is
// recorded and 1 is returned, so the test goes on.
int WindowTest::tile_next_to_blank()
{
    const Place blank = place_of(ids::图片框12);
    for (int i = 1; i <= 11; ++i) {
        const Place at = place_of(ids::tile_controls[i - 1]);
        if (std::abs(at.left - blank.left) + std::abs(at.top - blank.top) == 100) {
            return i;
        }
    }
    ADD_FAILURE() << "no tile next to the blank at " << blank;
    return 1;
}

// A press and a release on the same tile, the pair the player's click makes.
void WindowTest::press_tile(int i)
{
    tk::testing::press(ids::tile_controls[i - 1], tk::testing::Button::left);
    tk::testing::release(ids::tile_controls[i - 1], tk::testing::Button::left);
}

void WindowTest::click(ControlRef button)
{
    tk::testing::press(button, tk::testing::Button::left);
    tk::testing::release(button, tk::testing::Button::left);
}

} // namespace tavelin_test
