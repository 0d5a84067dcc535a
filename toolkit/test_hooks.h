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
    std::function<void()> events_processed;
    std::function<void()> random_seeded;
    std::function<void(int low, int high, int drawn)> random_drawn;
};
TestHooks& test_hooks();

} // namespace tk
