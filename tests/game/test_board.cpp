// Board set-up: geometry read from the tile controls, the backdrop, press routing, exit.
#include "tests/game/fixture.h"

#include "game/board.h"
#include "game/progress.h"
#include "picture/intake.h"
#include "ui/program.h"

namespace tavelin_test {
namespace {

using BoardTest = WindowTest;

TEST_F(BoardTest, SetUpRecordsHomesAndGeometryFromTheTilesAsLaidOut)
{
    load_layout_only();
    game::set_up_board();

    EXPECT_EQ(game::tile_count, 12);
    EXPECT_EQ(game::board_columns, 3);
    EXPECT_EQ(game::board_rows, 4);
    const std::array<Place, 12> homes = {{{14, 88},
                                          {114, 88},
                                          {214, 88},
                                          {14, 188},
                                          {114, 188},
                                          {214, 188},
                                          {14, 288},
                                          {114, 288},
                                          {214, 288},
                                          {14, 388},
                                          {114, 388},
                                          {214, 388}}};
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game::tile(i), ids::tile_controls[i - 1]);
        EXPECT_EQ((Place{game::home_left(i), game::home_top(i)}), homes.at(i - 1));
    }
    EXPECT_EQ(game::tile_width, 100);
    EXPECT_EQ(game::tile_height, 100);
    EXPECT_EQ(game::spare_slot_left, 314);
    EXPECT_EQ(game::spare_slot_top, 388);

    EXPECT_EQ(place_of(ids::拼板背景标签), (Place{14, 88}));
    EXPECT_EQ(tk::get_int(ids::拼板背景标签, Property::width), 300);
    EXPECT_EQ(tk::get_int(ids::拼板背景标签, Property::height), 400);
    // Only a new game hides the blank.
    EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 1);
    EXPECT_EQ(board(), homes);
}

// Tile size, backdrop and spare slot follow 图片框1 wherever it lies when the
// board is set up; the other homes are where their tiles lie.
TEST_F(BoardTest, GeometryFollowsTheFirstTileWhereverItLies)
{
    load_layout_only();
    tk::move_control(ids::图片框1, 20, 90, 110, 120);
    tk::move_control(ids::图片框7, 3, 5, 100, 100);
    game::set_up_board();

    EXPECT_EQ((Place{game::home_left(1), game::home_top(1)}), (Place{20, 90}));
    EXPECT_EQ((Place{game::home_left(7), game::home_top(7)}), (Place{3, 5}));
    EXPECT_EQ(game::tile_width, 110);
    EXPECT_EQ(game::tile_height, 120);
    EXPECT_EQ(place_of(ids::拼板背景标签), (Place{20, 90}));
    EXPECT_EQ(tk::get_int(ids::拼板背景标签, Property::width), 330);
    EXPECT_EQ(tk::get_int(ids::拼板背景标签, Property::height), 480);
    EXPECT_EQ(game::spare_slot_left, 350);
    EXPECT_EQ(game::spare_slot_top, 450);
}

// Each tile is pressed with the blank beside it: it moves only if the handler
// runs with the pressed tile, not the blank that owns the handler, as source.
TEST_F(BoardTest, APressOnAnyTileRunsTheTileHandlerForThatTile)
{
    load_layout_only();
    game::set_up_board();
    for (int i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        arrange_home();
        game::move_count = 0;
        const int beside = i % 3 != 0 ? i + 1 : i - 1;
        swap_cells(12, beside);
        const Place blank = place_of(ids::图片框12);
        press_tile(i);
        EXPECT_EQ(place_of(ids::tile_controls[i - 1]), blank);
        EXPECT_EQ(game::move_count, 1);
    }
    EXPECT_TRUE(boxes.empty());
}

// On a solved board any press that reaches the tile handler finishes the game,
// so the congratulation tells whether a press got there.
TEST_F(BoardTest, OnlyTilesReachTheTileHandler)
{
    load_layout_only();
    game::set_up_board();
    tk::testing::press(ids::主图片框, tk::testing::Button::left);
    EXPECT_TRUE(boxes.empty());

    press_tile(12);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].title, "恭喜");
}

int exit_routine_runs = 0;

void counted_release()
{
    ++exit_routine_runs;
    ui::release_globals();
}

TEST_F(BoardTest, ExitRoutineRunsOnceWhenTheWindowIsGone)
{
    start_program();
    exit_routine_runs = 0;
    tk::register_exit_routine(counted_release);
    click(ids::关闭);
    EXPECT_TRUE(tk::testing::window_exists());
    EXPECT_EQ(exit_routine_runs, 0);
    EXPECT_EQ(tk::run_event_loop(), 0);
    EXPECT_FALSE(tk::testing::window_exists());
    EXPECT_EQ(exit_routine_runs, 1);
    EXPECT_TRUE(game::tile_table.empty());
    EXPECT_TRUE(game::home_positions.empty());
    EXPECT_TRUE(picture::current_picture_bytes.empty());
    EXPECT_TRUE(picture::last_picture_bytes.empty());

    EXPECT_EQ(tk::run_event_loop(), 0);
    EXPECT_EQ(exit_routine_runs, 1);
}

} // namespace
} // namespace tavelin_test
