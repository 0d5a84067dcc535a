// The window room: the loaded window and its live controls, which every control's code shares.
//
// What it does, behind the face that the handlers see (toolkit/toolkit.h):
//  - builds the window from its layout, one widget a row, stacked in the layout's order;
//  - keeps the live controls by ControlRef, reads and writes their properties, follows
//    redirections when it raises an event, and remembers which control raised it;
//  - shows pictures in picture boxes and canvases, decoded through the imaging room with no
//    more pixels than the window shows them with, and prepared once per picture and size;
//  - judges pointer events by where the pointer is, takes drops, folds and closes the window;
//  - asks the platform room for dialogs, message boxes and the window system's round trips.
#pragma once

#include "toolkit/imaging/imaging.h"
#include "toolkit/toolkit.h"

#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace tk {

// The decoded form of the bytes, decoded at most once per buffer, with pixels enough for the
// largest place the loaded window shows a whole picture; the pointer shows busy while a big
// file decodes.
std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes);
// The size, in device pixels, that a decoded picture must still cover: the largest at which the
// loaded window shows a whole picture; empty (natural size) when no window says.
QSize picture_cover();
// What a decode for the window asks: the cover, the colours of the window's screen, the
// threads. Its screen profile lives with the window's state.
DecodeRequest picture_request();
// The window's screen, as its colour manager announces it or a test sets it: false where the
// profile describes no screen, and the window's pictures are then turned for sRGB. Every
// picture shown is shown again in the new colours at once (a decode, if one is needed, runs
// here and not in a paint); on the same colours nothing changes.
bool set_screen_profile(std::span<const std::uint8_t> icc);
// The profile that the colour manager announces for the monitor holding most of the window,
// read again: the window's pictures follow it.
void follow_announced_screen();
// At most this many threads a decode for the window (0: the cores).
void set_decode_threads(int threads);
// The player is choosing this file (a full path), in the dialog or by dragging it over the
// window: it is decoded for the window ahead, on a worker, and a deal of the same bytes takes
// the result (window/picture_cover.cpp).
void decode_ahead(const std::string& path);
// The choice is over: nothing more is decoded ahead, and what was is dropped, now or once the
// handler that the choice was for has run (when the event loop is next idle).
void forget_decoded_ahead();
void forget_decoded_ahead_later();
// How many decodes ahead deals have taken: a count for tests.
std::uint64_t decodes_taken_ahead();

// One live control of the loaded window.
class Control {
public:
    Control(ControlRef ref, const ControlEntry& entry)
        : place_(entry.left, entry.top, entry.width, entry.height), ref_(ref), entry_(entry)
    {
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    [[nodiscard]] ControlRef ref() const { return ref_; }
    [[nodiscard]] const ControlEntry& entry() const { return entry_; }
    // The widget that shows the control; null for kinds without a form.
    [[nodiscard]] virtual QWidget* widget() const { return nullptr; }

    virtual PropertyValue get(Property property) const;
    virtual void set(Property property, const PropertyValue& value);
    // One change of place and size.
    virtual void place(int left, int top, int width, int height);
    // Shows its pictures in the colours that picture_request names now.
    virtual void follow_screen() {}

protected:
    // Place and size of a control without a form: kept, never used.
    QRect place_;
    bool visible_ = true;

private:
    ControlRef ref_;
    const ControlEntry& entry_;
};

Control* find_control(ControlRef ref);
// The control that a widget shows; the empty ref for any other widget.
ControlRef control_of_widget(const QWidget* widget);
// Runs the handler that the event has for this control, following redirects;
// the control stays the event source while it runs.
void raise_event(ControlRef source, Handler ControlEntry::*event);
// Destroys the window and its controls at once, without a close request.
void destroy_now(std::uint32_t window_id);
// The loaded window's widget; null before load_window and after destruction.
QWidget* main_window();
// The layout of the window loaded last (all zero before load_window).
const WindowLayout& main_window_layout();
std::uint32_t main_window_id();

// Lets every pending event happen, posted ones first.
void deliver_pending_events();
// What process_events runs: deliver_pending_events, unless the test support has put in its
// place a pump that runs it and then notes the call.
std::function<void()>& event_pump();

std::unique_ptr<Control> make_control(ControlRef ref, const ControlEntry& entry, QWidget* parent);
// The pictures that image handles hold, shown in the screen's colours.
void show_images_in(std::span<const std::uint8_t> screen);

} // namespace tk
