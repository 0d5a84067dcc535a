// The program-wide game state: board geometry, tile table and game progress.
#pragma once

#include "toolkit/toolkit.h"

#include <array>
#include <vector>

namespace game {

// The board is the positions of the twelve tile controls and nothing else; these
// tables only record which control is which tile and where each one belongs.
inline int tile_count = 0;
inline int board_columns = 0;
inline int board_rows = 0;
inline std::vector<tk::ControlRef> tile_table;
inline std::vector<std::array<int, 2>> home_positions; // {left, top} per tile
inline int tile_width = 0;
inline int tile_height = 0;
inline int spare_slot_left = 0;
inline int spare_slot_top = 0;

inline int last_move_accepted = 0; // 1 when the last attempted move moved a tile
inline int move_count = 0;         // 0 means no game clock is running
inline tk::TimeStamp start_time;

// Tables are numbered from 1: tile(1) ... tile(12), tile(12) being the blank.
inline tk::ControlRef tile(int i)
{
    return tile_table.at(static_cast<std::size_t>(i - 1));
}
inline int home_left(int i)
{
    return home_positions.at(static_cast<std::size_t>(i - 1))[0];
}
inline int home_top(int i)
{
    return home_positions.at(static_cast<std::size_t>(i - 1))[1];
}

inline constexpr int table_size = 12;

// A size of `count` tiles, computed in double precision and truncated.
inline int tiles_span(int tile_size, int count)
{
    return static_cast<int>(static_cast<double>(tile_size) * count);
}

void create_global_tables();
// Frees the tables.
void release_globals();

} // namespace game
