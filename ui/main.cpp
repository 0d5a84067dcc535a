// Program entry: the tables, the exit routine, the main window and the event loop.
#include "game/state.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"
#include "ui/program.h"

int main()
{
    tk::start_runtime();
    game::create_global_tables();
    tk::register_exit_routine(ui::release_globals);
    ui::load_main_window();
    return tk::run_event_loop();
}
