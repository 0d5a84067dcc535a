// Creating and releasing the program-wide tables.
#include "game/state.h"

#include "picture/intake.h"

namespace game {

void create_global_tables()
{
    tile_table.assign(table_size, tk::ControlRef{});
    home_positions.assign(table_size, {0, 0});
}

void release_globals()
{
    tile_table = {};
    home_positions = {};
    picture::chosen_file_name = {};
    picture::current_picture_bytes = {};
    picture::last_picture_bytes = {};
}

} // namespace game
