// What the test support files share on the Qt side: pixels of an image, the widget of a control.
#pragma once

#include "toolkit/testing.h"

class QImage;
class QWidget;

namespace tk::testing {

// The image as 0x00RRGGBB pixels; empty for a null image.
Pixels to_pixels(const QImage& image);
// The widget that shows the control; null for a control without a form.
QWidget* widget_of(ControlRef ref);

} // namespace tk::testing
