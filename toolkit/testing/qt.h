// What the test support files share on the Qt side: pixels of an image, the widget of a control.
#pragma once

#include "toolkit/testing/testing.h"

#include <QEvent>

class QImage;
class QWidget;

namespace tk::testing {

// The image as 0x00RRGGBB pixels; empty for a null image.
Pixels to_pixels(const QImage& image);
// The widget that shows the control; null for a control without a form.
QWidget* widget_of(ControlRef ref);
// A mouse event at (x, y) of the control, handed to the window system's side of Qt: Qt
// delivers it as it would a real one, to whatever lies there or holds the press.
void pointer_event(ControlRef ref, int x, int y, QEvent::Type type, Qt::MouseButton button,
                   Qt::MouseButtons held);

} // namespace tk::testing
