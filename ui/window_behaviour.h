// Window behaviour: closing with and without the fold, and the blank colour.
#pragma once

namespace ui {

// Switches the themed look on for the whole program, its dialogs included.
void apply_themed_look();
// The window's close request: releases the decoded picture and folds the
// window up; always lets it close.
bool handle_close_request();
// The close button: destroys the window at once, without the fold.
void handle_close_button();
// The colour picker: the chosen colour becomes the empty cell's.
void handle_blank_colour_pick();

} // namespace ui
