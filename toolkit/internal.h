// Shared insides of the toolkit: decoded pictures, colours, painting and the
// registry of live controls. Only toolkit sources include this.
#pragma once

#include "toolkit/decode.h"
#include "toolkit/toolkit.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace tk {

// A decoded picture, or a part of one. Its size is its natural size. Its pixels may be held
// reduced (a big JPEG decoded at a fraction of its size, which still covers every place that
// shows it); then the natural-size pixels are decoded again from the bytes the first time
// someone needs them, and kept.
struct DecodedPicture {
    DecodedPicture(ReducedImage decoded, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                   int frames);

    [[nodiscard]] bool is_null() const { return !whole_; }
    [[nodiscard]] QSize size() const { return area_.size(); }
    [[nodiscard]] int frame_count() const { return frame_count_; }
    // True when its natural-size pixels are at hand: decoded so, or decoded again already.
    [[nodiscard]] bool at_natural_size() const;
    // How many times fewer pixels across and down the picture holds than it has (1: none fewer).
    [[nodiscard]] int held_reduction() const
    {
        return !whole_ || at_natural_size() ? 1 : whole_->reduction;
    }
    // The picture's pixels at natural size, opaque or not as decoded (those of a part look onto
    // the whole's).
    [[nodiscard]] QImage natural() const;
    // The area (within the picture) as a picture of its own, sharing these pixels.
    [[nodiscard]] std::shared_ptr<const DecodedPicture> part(QRect area) const;
    // The picture stretched to a size, each pixel the average of the picture's area under it;
    // the picture's own pixels where the size is its natural size.
    [[nodiscard]] QImage stretched(QSize size) const;

private:
    struct Whole {
        QImage image; // reduced, or at natural size
        QSize natural;
        int reduction = 1;
        QPoint offset; // of the natural picture within the reduced one, in natural pixels
        std::shared_ptr<const std::vector<std::uint8_t>> bytes; // to decode at natural size
        mutable QImage natural_image;
    };
    std::shared_ptr<const Whole> whole_;
    QRect area_; // in the whole's natural pixels
    int frame_count_ = 0;
};

// The decoded form of the bytes, decoded at most once per buffer.
std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes);
// Bytes whose decoded form is already known (a canvas image, say).
PictureBytes attach_decoded(PictureBytes bytes, std::shared_ptr<const DecodedPicture> picture);
// The size, in device pixels, that a decoded picture must still cover: the largest at which the
// loaded window shows a whole picture; empty (natural size) when no window says.
QSize picture_cover();
// An image of an area of the picture that uses the picture's own pixels, keeping them alive as
// long as it is needed.
QImage window_onto(const QImage& picture, QRect area);
// The picture stretched to the size, each pixel the average of the area under it where it
// shrinks; the picture itself at its own size, and a null image for a null picture or size.
QImage resized(const QImage& picture, QSize size);
// The area of the picture (its edges may fall inside pixels) shrunk to the size, each pixel the
// average of the area under it.
QImage average_area(const QImage& picture, QRectF area, QSize size);

QColor to_qcolor(Colour colour);
// The resource's picture for the screens of this run: drawn at twice its size where the screen
// scales by more than 100 % and the resource has it, then brought to the screen's pixels.
QImage resource_image(const Resource& resource);
// Fills the area with the background, then draws the picture in the mode.
void paint_picture(QPainter& painter, const QImage& picture, DisplayMode mode, QRect area,
                   const QColor& background);

// A picture box's picture stretched to its size in device pixels, made again only when the
// picture or the size changes, so that a paint copies prepared pixels.
class StretchedPicture {
public:
    const QImage& at(const std::shared_ptr<const DecodedPicture>& picture, QSize device_size);
    const QImage& at(const QImage& frame, QSize device_size);

private:
    // Held so that its address stays its own; it keeps the picture's pixels alive until the box
    // next paints, which only a hidden box puts off.
    std::shared_ptr<const DecodedPicture> picture_;
    qint64 frame_key_ = 0;
    QSize size_;
    QImage image_;
};
// Fills the area with the background, then draws the prepared pixels over it one to one with
// the device's.
void paint_prepared(QPainter& painter, QImage prepared, QRect area, const QColor& background,
                    qreal device_ratio);
// The device size of an area of a widget at its device pixel ratio.
QSize device_size_of(QRect area, qreal device_ratio);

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
// The spec of the window loaded last (all zero before load_window).
const WindowSpec& main_window_spec();
std::uint32_t main_window_id();

std::unique_ptr<Control> make_control(ControlRef ref, const ControlSpec& spec, QWidget* parent);

} // namespace tk
