// The program's start and end: the window's created event and the exit routine.
#pragma once

namespace ui {

// The main window's created event: the themed look, the board, the built-in picture.
void handle_window_created();
// The exit routine: frees the game's tables and the picture intake's strings.
void release_globals();

} // namespace ui
