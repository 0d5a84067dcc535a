// The main window as laid out: its 29 controls and how it is loaded.
#pragma once

#include "toolkit/layout_shape.h"

#include <span>

namespace ui {

// The 29 controls in stacking order, topmost first.
std::span<const tk::ControlEntry> main_window_controls();
const tk::WindowLayout& main_window_layout();

// Creates the window and its controls, raises its created event, then shows it.
void load_main_window();

} // namespace ui
