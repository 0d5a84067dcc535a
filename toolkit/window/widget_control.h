// Controls shown by a widget, and the factories of each kind.
#pragma once

#include "toolkit/platform/platform.h"
#include "toolkit/window/window.h"

#include <QWidget>

namespace tk {

// A control whose place, size and visibility are its widget's.
class WidgetControl : public Control {
public:
    WidgetControl(ControlRef ref, const ControlEntry& entry, QWidget* widget);
    [[nodiscard]] QWidget* widget() const override { return widget_; }
    PropertyValue get(Property property) const override;
    void set(Property property, const PropertyValue& value) override;
    void place(int left, int top, int width, int height) override;

private:
    QWidget* widget_; // owned by its parent widget
};

int clamp_size(std::int64_t size);

// The makers of each kind of control, which make_control calls.
std::unique_ptr<Control> make_picture_box(ControlRef ref, const ControlEntry& entry,
                                          QWidget* parent);
std::unique_ptr<Control> make_colour_picker(ControlRef ref, const ControlEntry& entry,
                                            QWidget* parent);
std::unique_ptr<Control> make_label(ControlRef ref, const ControlEntry& entry, QWidget* parent);
std::unique_ptr<Control> make_picture_button(ControlRef ref, const ControlEntry& entry,
                                             QWidget* parent);
std::unique_ptr<Control> make_canvas(ControlRef ref, const ControlEntry& entry, QWidget* parent);
std::unique_ptr<Control> make_timer(ControlRef ref, const ControlEntry& entry);
std::unique_ptr<Control> make_file_dialog(ControlRef ref, const ControlEntry& entry);

// The backing image of a canvas; null for any other control.
QImage* canvas_backing(ControlRef canvas);

// What the open-file dialog asks and answers for a CommonDlg control; null for any other.
FileDialogState* file_dialog_state(ControlRef dialog);

} // namespace tk
