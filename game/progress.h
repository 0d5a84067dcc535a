// Game progress: shuffling, counting moves and time, the solved check and the finish.
#pragma once

namespace game {

// Puts the spare piece beside the board, hides the blank and shuffles; the
// moves counted and the clock of a running game go on.
void start_new_game();
// 1000 random attempted moves of tiles 1 ... 11, not counted.
void shuffle_board();
// A press on any tile (all are routed here).
void handle_tile_press();
// Writes the elapsed time and the move count into the status line.
void refresh_status();

} // namespace game
