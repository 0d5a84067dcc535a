// Canvases (hidden drawing panels with a backing image) and decoded image handles.
#include "toolkit/bmp_writer.h"
#include "toolkit/display_modes.h"
#include "toolkit/widget_control.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>

namespace tk {

namespace {

// The backing image is never smaller than 1 x 1, whatever the canvas's size, and a resize
// keeps its top-left content. It is brought to the canvas's size only when someone needs it,
// so a resize followed by a picture that covers the whole canvas allocates nothing.
class CanvasControl final : public WidgetControl {
public:
    CanvasControl(ControlRef ref, const ControlSpec& spec, QWidget* parent)
        : WidgetControl(ref, spec, new QWidget(parent))
    {
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::background_picture) {
            return background_;
        }
        return WidgetControl::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property == Property::background_picture) {
            set_background(value.picture());
            return;
        }
        WidgetControl::set(property, value);
        kept_ = kept_.intersected(QRect(QPoint(0, 0), wanted_size()));
    }
    void place(int left, int top, int width, int height) override
    {
        WidgetControl::place(left, top, width, height);
        kept_ = kept_.intersected(QRect(QPoint(0, 0), wanted_size()));
    }
    QImage& backing()
    {
        const QSize wanted = wanted_size();
        if (backing_.size() != wanted || kept_ != backing_.rect()) {
            QImage grown(wanted, QImage::Format_RGB32);
            grown.fill(to_qcolor(spec().back_colour));
            if (!backing_.isNull()) {
                QPainter painter(&grown);
                painter.drawImage(kept_.topLeft(), backing_, kept_);
            }
            backing_ = std::move(grown);
        }
        kept_ = backing_.rect();
        return backing_;
    }

private:
    [[nodiscard]] QSize wanted_size() const
    {
        return {std::max(1, widget()->width()), std::max(1, widget()->height())};
    }

    void set_background(const PictureBytes& bytes)
    {
        const auto picture = decoded(bytes);
        const QImage& image = picture->image;
        background_ = image.isNull() ? PictureBytes{} : bytes;
        // An opaque picture that lies at natural size over the whole canvas becomes the
        // backing itself, shared with everyone else who holds the decoded picture.
        const Placement at = place_picture(spec().display_mode, image.width(), image.height(),
                                           wanted_size().width(), wanted_size().height());
        if (image.format() == QImage::Format_RGB32 && image.size() == wanted_size() &&
            at == Placement{0, 0, image.width(), image.height()}) {
            backing_ = image;
            kept_ = backing_.rect();
            return;
        }
        QPainter painter(&backing());
        paint_picture(painter, image, spec().display_mode, backing_.rect(),
                      to_qcolor(spec().back_colour));
    }

    QImage backing_;
    // The part of the backing that every resize since it was last brought to size has kept.
    QRect kept_;
    PictureBytes background_;
};

std::unordered_map<ImageHandle, std::shared_ptr<const DecodedPicture>>& handles()
{
    static std::unordered_map<ImageHandle, std::shared_ptr<const DecodedPicture>> table;
    return table;
}

int measure(ImageHandle handle, int (QImage::*side)() const)
{
    const auto found = handles().find(handle);
    return found == handles().end() ? 0 : (found->second->image.*side)();
}

// An image of the area of the picture that uses the picture's own pixels, keeping the picture
// alive as long as it is needed.
QImage window_onto(const QImage& picture, QRect area)
{
    auto* keeper = new QImage(picture);
    const uchar* first = keeper->constScanLine(area.y()) + std::size_t{4} * area.x();
    return {first,
            area.width(),
            area.height(),
            keeper->bytesPerLine(),
            QImage::Format_RGB32,
            [](void* held) { delete static_cast<QImage*>(held); },
            keeper};
}

} // namespace

std::unique_ptr<Control> make_canvas(ControlRef ref, const ControlSpec& spec, QWidget* parent)
{
    return std::make_unique<CanvasControl>(ref, spec, parent);
}

QImage* canvas_backing(ControlRef canvas)
{
    auto* control = dynamic_cast<CanvasControl*>(find_control(canvas));
    return control ? &control->backing() : nullptr;
}

ImageHandle load_image(const PictureBytes& bytes)
{
    static ImageHandle last = 0;
    auto picture = decoded(bytes);
    if (picture->image.isNull()) {
        return 0;
    }
    do {
        ++last;
    } while (last == 0 || handles().contains(last));
    handles().emplace(last, std::move(picture));
    return last;
}

void unload_image(ImageHandle handle)
{
    handles().erase(handle);
}

// Canvases measure in pixels, so the canvas plays no part in the measure.
int image_width(ControlRef, ImageHandle handle)
{
    return measure(handle, &QImage::width);
}

int image_height(ControlRef, ImageHandle handle)
{
    return measure(handle, &QImage::height);
}

void copy_canvas_rect(ControlRef source, int x, int y, int width, int height, ControlRef target,
                      int target_x, int target_y)
{
    const QImage* from = canvas_backing(source);
    QImage* to = canvas_backing(target);
    if (!from || !to || width <= 0 || height <= 0) {
        return;
    }
    // Only the pixels that exist on both sides are copied. The clipping is done in 64 bits:
    // a position plus a size may pass INT_MAX, which no QRect can hold.
    const std::int64_t shift_x = std::int64_t{target_x} - x;
    const std::int64_t shift_y = std::int64_t{target_y} - y;
    const std::int64_t left = std::max({std::int64_t{x}, std::int64_t{0}, -shift_x});
    const std::int64_t top = std::max({std::int64_t{y}, std::int64_t{0}, -shift_y});
    const std::int64_t right = std::min({std::int64_t{x} + width, std::int64_t{from->width()},
                                         std::int64_t{to->width()} - shift_x});
    const std::int64_t bottom = std::min({std::int64_t{y} + height, std::int64_t{from->height()},
                                          std::int64_t{to->height()} - shift_y});
    if (left >= right || top >= bottom) {
        return;
    }
    const QRect part(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top));
    const QPoint at(static_cast<int>(left + shift_x), static_cast<int>(top + shift_y));
    // A copy that fills the whole target shares the source's pixels: the target sees them
    // through a read-only window, copied only if it is ever drawn on. Every backing image is
    // opaque 32-bit, as the window requires.
    if (part.size() == to->size()) {
        *to = window_onto(*from, part);
        return;
    }
    QPainter painter(to);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (from == to) {
        // Within one canvas the rectangles may overlap: the rows go through a copy first.
        painter.drawImage(at, from->copy(part));
        return;
    }
    painter.drawImage(at, *from, part);
}

PictureBytes canvas_image(ControlRef canvas)
{
    const QImage* image = canvas_backing(canvas);
    if (!image) {
        return {};
    }
    // The pixels are shared until the canvas next changes; the file is written only when
    // someone reads the bytes.
    const QImage snapshot = *image;
    auto bytes = PictureBytes::deferred(bmp24_size(snapshot.width(), snapshot.height()),
                                        [snapshot] { return encode_bmp24(snapshot); });
    return attach_decoded(std::move(bytes), snapshot);
}

} // namespace tk
