// Controls without a form on the window: timers and the open-file dialog.
#include "toolkit/window/widget_control.h"

#include <QTimer>

namespace tk {

namespace {

// A period of 0 stops the timer; a new period restarts the count, the same
// period changes nothing.
class TimerControl final : public Control {
public:
    TimerControl(ControlRef ref, const ControlEntry& entry) : Control(ref, entry)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_,
                         [ref] { raise_event(ref, &ControlEntry::on_tick); });
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::timer_period) {
            return period_;
        }
        return Control::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property != Property::timer_period) {
            Control::set(property, value);
            return;
        }
        const int period = static_cast<int>(std::clamp<std::int64_t>(value.number(), 0, INT32_MAX));
        if (period == period_) {
            return;
        }
        period_ = period;
        if (period_ == 0) {
            timer_.stop();
        } else {
            timer_.start(period_);
        }
    }

private:
    QTimer timer_;
    int period_ = 0;
};

class FileDialogControl final : public Control {
public:
    FileDialogControl(ControlRef ref, const ControlEntry& entry) : Control(ref, entry)
    {
        state.title = entry.text;
        state.filter = entry.filter;
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::file_name) {
            return state.file_name;
        }
        if (property == Property::initial_directory) {
            return state.initial_directory;
        }
        return Control::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property == Property::file_name) {
            state.file_name = value.text();
        } else if (property == Property::initial_directory) {
            state.initial_directory = value.text();
        } else {
            Control::set(property, value);
        }
    }
    FileDialogState state;
};

} // namespace

std::unique_ptr<Control> make_timer(ControlRef ref, const ControlEntry& entry)
{
    return std::make_unique<TimerControl>(ref, entry);
}

std::unique_ptr<Control> make_file_dialog(ControlRef ref, const ControlEntry& entry)
{
    return std::make_unique<FileDialogControl>(ref, entry);
}

FileDialogState* file_dialog_state(ControlRef dialog)
{
    auto* control = dynamic_cast<FileDialogControl*>(find_control(dialog));
    return control ? &control->state : nullptr;
}

} // namespace tk
