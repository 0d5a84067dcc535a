// Message boxes and the open-file dialog over the loaded window.
#include "toolkit/platform/platform.h"
#include "toolkit/window/widget_control.h"

namespace tk {

void message_box(std::string_view text, int flags, std::string_view title)
{
    show_message(main_window(), text, flags, title);
}

bool open_file_dialog(ControlRef dialog)
{
    FileDialogState* state = file_dialog_state(dialog);
    return state != nullptr && ask_for_file(main_window(), *state);
}

} // namespace tk
