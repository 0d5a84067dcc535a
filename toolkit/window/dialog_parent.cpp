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
    if (state == nullptr) {
        return false;
    }
    const bool confirmed = ask_for_file(main_window(), *state, decode_ahead);
    // What was decoded ahead serves the handler that opened the dialog, and no later one.
    if (confirmed) {
        forget_decoded_ahead_later();
    } else {
        forget_decoded_ahead();
    }
    return confirmed;
}

} // namespace tk
