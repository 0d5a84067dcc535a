// What the toolkit takes from the desktop: language, look, settings and the window system.
#pragma once

#include <string>

class QMimeData;
class QWidget;

namespace tk {

// Qt's own texts (the standard buttons of message boxes and dialogs) in the user's language.
void install_translations();
// Qt's widgets keep their own history (the file dialog's recent folders) in a settings file;
// the program stores nothing, so those settings are sent nowhere. Nor are the platform's native
// dialogs made, which keep settings of their own.
void keep_no_settings();
// Waits until the window system has carried out every request made so far.
void sync_window_system();
// The pointer shows busy from now until the program is back in its event loop.
void show_busy_until_idle();
// Waits until the window system has carried out every request made so far, and then until
// at least the pace has passed since the previous call: a size written to a visible window
// is on screen before the next one is written.
void present_geometry_change(const QWidget& window);
// The full path of the file that a drag carries when it carries exactly one local file
// (not a folder) and no modal dialog or message box is open; empty for anything else.
std::string droppable_file(const QMimeData* drag);

} // namespace tk
