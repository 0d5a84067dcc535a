// Board set-up: home positions, tile size, the backdrop and the tile redirection.
#include "game/board.h"

#include "game/state.h"
#include "ids/controls.h"

namespace game {

void set_up_board()
{
    using tk::Property;
    tile_count = 12;
    board_columns = 3;
    board_rows = 4;
    for (int i = 1; i <= tile_count; ++i) {
        tile_table.at(static_cast<std::size_t>(i - 1)) = ids::tile_controls[i - 1];
    }
    for (int i = 1; i <= tile_count; ++i) {
        home_positions.at(static_cast<std::size_t>(i - 1)) = {tk::get_int(tile(i), Property::left),
                                                              tk::get_int(tile(i), Property::top)};
    }
    tile_width = tk::get_int(ids::图片框1, Property::width);
    tile_height = tk::get_int(ids::图片框1, Property::height);

    // The backdrop lies below every control, so it shows only through the empty cell.
    tk::move_control(ids::拼板背景标签, home_left(1), home_top(1),
                     tiles_span(tile_width, board_columns), tiles_span(tile_height, board_rows));

    // Read from 图片框1 again: the spare slot lies right of the bottom-right cell.
    const double left = tk::get_int(ids::图片框1, Property::left);
    const double top = tk::get_int(ids::图片框1, Property::top);
    spare_slot_left = static_cast<int>(
        left + static_cast<double>(tk::get_int(ids::图片框1, Property::width)) * board_columns);
    spare_slot_top = static_cast<int>(
        top + static_cast<double>(tk::get_int(ids::图片框1, Property::height)) * (board_rows - 1));

    for (int i = 1; i <= tile_count - 1; ++i) {
        tk::redirect_events(tile(i), tile(tile_count));
    }
}

} // namespace game
