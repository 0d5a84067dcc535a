// Hooks through which the test support answers modal dialogs while they are open.
#pragma once

#include <functional>

class QFileDialog;
class QMessageBox;

namespace tk {

struct TestHooks {
    std::function<void(QMessageBox&)> message_box;
    std::function<void(QFileDialog&)> file_dialog;
};
TestHooks& test_hooks();

} // namespace tk
