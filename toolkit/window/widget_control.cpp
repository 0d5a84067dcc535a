// Place, size and visibility of controls, with and without a form.
#include "toolkit/window/widget_control.h"

#include "toolkit/window/pointer.h"

#include <algorithm>

namespace tk {

// Any size below zero reads as 0 and any above max_size as max_size, so a width of -5 becomes 0;
// the 64-bit parameter lets a property's whole number arrive before it is narrowed to int.
int clamp_size(std::int64_t size)
{
    return static_cast<int>(std::clamp<std::int64_t>(size, 0, max_size));
}

// A control without a form answers from its kept rectangle and flag; any property this switch does
// not name reads 0.
PropertyValue Control::get(Property property) const
{
    switch (property) {
    case Property::left:
        return place_.x();
    case Property::top:
        return place_.y();
    case Property::width:
        return place_.width();
    case Property::height:
        return place_.height();
    case Property::visible:
        return visible_ ? 1 : 0;
    default:
        return std::int64_t{0};
    }
}

// Left and top move the rectangle without changing its size, since moveLeft and moveTop keep width
// and height; width and height are clamped, any nonzero number makes the control visible, and
// other properties are ignored.
void Control::set(Property property, const PropertyValue& value)
{
    const auto n = value.number();
    switch (property) {
    case Property::left:
        place_.moveLeft(static_cast<int>(n));
        break;
    case Property::top:
        place_.moveTop(static_cast<int>(n));
        break;
    case Property::width:
        place_.setWidth(clamp_size(n));
        break;
    case Property::height:
        place_.setHeight(clamp_size(n));
        break;
    case Property::visible:
        visible_ = n != 0;
        break;
    default:
        break;
    }
}

void Control::place(int left, int top, int width, int height)
{
    // The whole rectangle is replaced at once, with width and height clamped as in set.
    place_ = QRect(left, top, clamp_size(width), clamp_size(height));
}

WidgetControl::WidgetControl(ControlRef ref, const ControlEntry& entry, QWidget* widget)
    : Control(ref, entry), widget_(widget)
{
    route_pointer_events();
    // The layout's place and size reach the widget as they stand; only later changes through set
    // and place are clamped.
    widget_->setGeometry(entry.left, entry.top, entry.width, entry.height);
    widget_->setFocusPolicy(entry.tab_stop ? Qt::StrongFocus : Qt::NoFocus);
    if (entry.pointer == Pointer::hand) {
        widget_->setCursor(Qt::PointingHandCursor);
    }
    if (!entry.shown) {
        widget_->hide();
    }
}

PropertyValue WidgetControl::get(Property property) const
{
    switch (property) {
    case Property::left:
        return widget_->x();
    case Property::top:
        return widget_->y();
    case Property::width:
        return widget_->width();
    case Property::height:
        return widget_->height();
    case Property::visible:
        // isHidden is false unless the widget itself was hidden, so a control reads 1 even while
        // its window is not yet shown.
        return widget_->isHidden() ? 0 : 1;
    default:
        return std::int64_t{0};
    }
}

void WidgetControl::set(Property property, const PropertyValue& value)
{
    const auto n = value.number();
    switch (property) {
    case Property::left:
        // Each edge moves alone: the other coordinate is read back from the widget, and the size
        // is kept.
        widget_->move(static_cast<int>(n), widget_->y());
        break;
    case Property::top:
        widget_->move(widget_->x(), static_cast<int>(n));
        break;
    case Property::width:
        widget_->resize(clamp_size(n), widget_->height());
        break;
    case Property::height:
        widget_->resize(widget_->width(), clamp_size(n));
        break;
    case Property::visible:
        widget_->setVisible(n != 0);
        break;
    default:
        break;
    }
}

void WidgetControl::place(int left, int top, int width, int height)
{
    // One setGeometry call, so the widget gets a single move and resize rather than one per
    // property.
    widget_->setGeometry(left, top, clamp_size(width), clamp_size(height));
}

} // namespace tk
