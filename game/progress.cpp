// Game progress: new games, presses, the status line and the finish.
#include "game/progress.h"

#include "game/moves.h"
#include "game/state.h"
#include "ids/controls.h"

#include <string>

namespace game {

namespace {

using tk::Property;

// Each attempt picks a random tile from 1 to 11 and tries to move it. An attempt on a tile not
// beside the blank changes nothing, so fewer than this many moves are made, and last_move_accepted
// is left as the final attempt set it.
constexpr int shuffle_attempts = 1000;
// The clock runs at this period from the first counted move. finish_game writes a period of 0 to
// stop it.
constexpr int clock_period_ms = 500;

// Compares exactly with the position set_up_board recorded for tile i, the tile's home.
bool at_home(int i)
{
    return tk::get_int(tile(i), Property::left) == home_left(i) &&
           tk::get_int(tile(i), Property::top) == home_top(i);
}

// Events are processed after every tile found at home, the last one included; a
// press or tick waiting then runs nested, and the check goes on from the
// positions as they are afterwards.
bool board_solved()
{
    // Stays false when tile_count is 1 or less, because then no tile is checked.
    bool solved = false;
    for (int i = 1; i <= tile_count - 1; ++i) {
        if (!at_home(i)) {
            return false;
        }
        solved = true;
        tk::process_events();
    }
    return solved;
}

void finish_game()
{
    // Stopping the clock and zeroing move_count together let the next accepted press start a fresh
    // time and count.
    tk::set_property(ids::时钟1, Property::timer_period, 0);
    move_count = 0;
    tk::set_property(ids::图片框12, Property::visible, 1);
    // 画板1 holds the whole picture, so 主图片框 covers the board with it. For example, tiles of 80 x 60
    // on 3 x 4 cells give a span of 240 x 240.
    tk::set_property(ids::主图片框, Property::picture, tk::canvas_image(ids::画板1));
    tk::move_control(ids::主图片框, home_left(1), home_top(1),
                     tiles_span(tile_width, board_columns), tiles_span(tile_height, board_rows));
    // Read after handle_tile_press has refreshed the status, so the message repeats the final time
    // and move count.
    const std::string status = tk::get_property(ids::提示标签, Property::caption).text();
    tk::message_box("成功！" + status, tk::message_information, "恭喜");
}

} // namespace

void start_new_game()
{
    if (tk::get_property(ids::图片框1, Property::picture).picture().empty()) {
        tk::message_box("请选择图片", tk::message_warning, "没有图片就不能玩耍了。。。");
        return;
    }
    // When called from cut_picture, 画板2 still holds the last piece cut, the bottom-right one,
    // which becomes the spare piece.
    tk::set_property(ids::主图片框, Property::picture, tk::canvas_image(ids::画板2));
    tk::set_property(ids::图片框12, Property::visible, 0);
    shuffle_board();
    tk::move_control(ids::主图片框, spare_slot_left, spare_slot_top, tile_width, tile_height);
}

void shuffle_board()
{
    tk::seed_random();
    for (int attempt = 0; attempt < shuffle_attempts; ++attempt) {
        try_move_tile(tile(tk::random_int(1, tile_count - 1)));
    }
}

void handle_tile_press()
{
    // try_move_tile sets last_move_accepted, which decides whether the press counts as a move.
    try_move_tile(tk::event_source());
    if (last_move_accepted == 1) {
        ++move_count;
        // move_count carries over across new games, so the clock starts only on the first move
        // after finish_game has reset the count.
        if (move_count == 1) {
            start_time = tk::current_time();
            tk::set_property(ids::时钟1, Property::timer_period, clock_period_ms);
        }
    }
    // Checked even when the press moved nothing. The status is refreshed before finishing so that
    // finish_game reads the final line.
    const bool solved = board_solved();
    refresh_status();
    if (solved) {
        finish_game();
    }
}

void refresh_status()
{
    // Before the first counted move the label keeps whatever text it had.
    if (move_count <= 0) {
        return;
    }
    const std::int64_t elapsed = tk::seconds_between(tk::current_time(), start_time);
    // The seconds are split into minutes and seconds; for example, 135 gives 2 and 15.
    const std::string text = "您用了：" + std::to_string(elapsed / 60) + "分" +
                             std::to_string(elapsed % 60) + "秒 移动" + std::to_string(move_count) +
                             "次";
    tk::set_property(ids::提示标签, Property::caption, text);
}

} // namespace game
