// The program's start and end: what the window's created event and the exit routine run.
#include "ui/program.h"

#include "game/board.h"
#include "game/state.h"
#include "picture/intake.h"
#include "ui/window_behaviour.h"

namespace ui {

void handle_window_created()
{
    apply_themed_look();
    game::set_up_board();
    picture::take_picture(picture::built_in_picture());
}

void release_globals()
{
    game::release_globals();
    picture::release_globals();
}

} // namespace ui
