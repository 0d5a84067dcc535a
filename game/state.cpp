// Creating and releasing the program-wide tables.
#include "game/state.h"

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
}

} // namespace game
