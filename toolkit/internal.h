// Shared insides of the toolkit: decoded pictures, colours, painting and the
// registry of live controls. Only toolkit sources include this.
#pragma once

#include "toolkit/decode.h"
#include "toolkit/toolkit.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <memory>

class QPainter;
class QWidget;

namespace tk {

struct DecodedPicture {
    QImage image;        // first frame; null when the bytes do not decode
    int frame_count = 0; // more than 1 for an animated GIF or WebP
};

// The decoded form of the bytes, decoded at most once per buffer.
std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes);
// Bytes whose decoded form is already known (a canvas image, say).
PictureBytes attach_decoded(PictureBytes bytes, const QImage& image);

QColor to_qcolor(Colour colour);
// Fills the area with the background, then draws the picture in the mode.
void paint_picture(QPainter& painter, const QImage& picture, DisplayMode mode, QRect area,
                   const QColor& background);

// A picture stretched to a size in device pixels, each pixel the average of the picture's area
// under it (where the sizes are equal, the picture itself); made again only when the picture
// or the size changes, so that a paint copies prepared pixels.
class StretchedPicture {
public:
    const QImage& at(const QImage& picture, QSize device_size);

private:
    qint64 key_ = 0;
    QSize size_;
    QImage image_;
};
// Fills the area with the background, then draws the picture stretched over it from the
// prepared pixels, one to one with the device's.
void paint_stretched(QPainter& painter, const QImage& picture, QRect area, const QColor& background,
                     StretchedPicture& prepared, qreal device_ratio);

// One live control of the loaded window.
class Control {
public:
    Control(ControlRef ref, const ControlSpec& spec)
        : place_(spec.left, spec.top, spec.width, spec.height), ref_(ref), spec_(spec)
    {
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    [[nodiscard]] ControlRef ref() const { return ref_; }
    [[nodiscard]] const ControlSpec& spec() const { return spec_; }
    // The widget that shows the control; null for kinds without a form.
    [[nodiscard]] virtual QWidget* widget() const { return nullptr; }

    virtual PropertyValue get(Property property) const;
    virtual void set(Property property, const PropertyValue& value);
    // One change of place and size.
    virtual void place(int left, int top, int width, int height);

protected:
    // Place and size of a control without a form: kept, never used.
    QRect place_;
    bool visible_ = true;

private:
    ControlRef ref_;
    const ControlSpec& spec_;
};

Control* find_control(ControlRef ref);
// The control that a widget shows; the empty ref for any other widget.
ControlRef control_of_widget(const QWidget* widget);
// Runs the handler that the event has for this control, following redirects;
// the control stays the event source while it runs.
void raise_event(ControlRef source, Handler ControlSpec::*event);
// Destroys the window and its controls at once, without a close request.
void destroy_now(std::uint32_t window_id);
// The loaded window's widget; null before load_window and after destruction.
QWidget* main_window();
std::uint32_t main_window_id();

std::unique_ptr<Control> make_control(ControlRef ref, const ControlSpec& spec, QWidget* parent);

} // namespace tk
