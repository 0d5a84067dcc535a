// Setting the board up once the main window exists.
#pragma once

namespace game {

// Records the board geometry from the tile controls as they lie now.
void set_up_board();

} // namespace game
