// The seam where the test support watches and answers the program: the program announces a
// few moments here (a modal box opened, a size written, a random number drawn) and never sets
// a hook itself; only the test support does, so in the program every hook stays empty.
#pragma once

#include <functional>

class QFileDialog;
class QMessageBox;

namespace tk {

struct TestHooks {
    // While each message box or file dialog is open, from its own event loop.
    std::function<void(QMessageBox&)> message_box;
    std::function<void(QFileDialog&)> file_dialog;
    // After each write of the window's size has reached the screen.
    std::function<void(int width, int height)> window_size_write;
    std::function<void()> random_seeded;
    std::function<void(int low, int high, int drawn)> random_drawn;
};

inline TestHooks& test_hooks()
{
    static TestHooks hooks;
    return hooks;
}

} // namespace tk
