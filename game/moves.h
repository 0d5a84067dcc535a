// The move rule: a tile next to the blank slides into the empty cell.
#pragma once

#include "toolkit/layout_shape.h"

namespace game {

// Moves the tile into the blank's cell when it is a direct horizontal or
// vertical neighbour; last_move_accepted tells whether it moved.
void try_move_tile(tk::ControlRef tile);

} // namespace game
