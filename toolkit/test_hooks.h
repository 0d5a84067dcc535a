// Hooks through which the test support answers modal dialogs while they are open.
#pragma once

#include <functional>

class QFileDialog;
class QMessageBox;

namespace tk {

struct TestHooks {
    std::function<void(QMessageBox&)> message_box;
    std::function<void(QFileDialog&)> file_dialog;
    std::function<void(int width, int height)> window_size_write;
};
TestHooks& test_hooks();

} // namespace tk
