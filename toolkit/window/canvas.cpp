// Canvases (hidden drawing panels with a backing image) and decoded image handles.
#include "toolkit/window/paint.h"
#include "toolkit/window/placement.h"
#include "toolkit/window/widget_control.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>

namespace tk {

namespace {

// The backing image is never smaller than 1 x 1, whatever the canvas's size, and a resize
// keeps its top-left content. It is brought to the canvas's size only when someone needs it,
// so a resize followed by a picture that covers the whole canvas allocates nothing.
//
// A picture held reduced that covers the whole canvas (or a part of one, copied over the whole
// canvas) stays the canvas's content as that picture: its natural-size pixels are made only
// when someone draws on the canvas or reads its pixels.
class CanvasControl final : public WidgetControl {
public:
    CanvasControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new QWidget(parent))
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
    void follow_screen() override
    {
        if (unmade_) {
            unmade_->show_in(picture_request().screen);
        }
    }
    QImage& backing()
    {
        if (unmade_) {
            backing_ = unmade_->natural();
            unmade_.reset();
        }
        const QSize wanted = wanted_size();
        if (backing_.size() != wanted || kept_ != backing_.rect()) {
            QImage grown(wanted, QImage::Format_RGB32);
            grown.fill(to_qcolor(entry().back_colour));
            if (!backing_.isNull()) {
                QPainter painter(&grown);
                painter.drawImage(kept_.topLeft(), backing_, kept_);
            }
            backing_ = std::move(grown);
        }
        kept_ = backing_.rect();
        return backing_;
    }
    // The picture that the whole canvas shows, while its pixels are not yet made; else null.
    [[nodiscard]] std::shared_ptr<const DecodedPicture> unmade() const
    {
        const QRect whole(QPoint(0, 0), wanted_size());
        return unmade_ && kept_ == whole && unmade_->size() == whole.size() ? unmade_ : nullptr;
    }
    // The canvas's whole content, replaced without making the old one.
    void show_pixels(QImage pixels)
    {
        unmade_.reset();
        backing_ = std::move(pixels);
        kept_ = backing_.rect();
    }
    void show_unmade(std::shared_ptr<const DecodedPicture> picture)
    {
        unmade_ = std::move(picture);
        backing_ = QImage();
        kept_ = QRect(QPoint(0, 0), unmade_->size());
    }

    [[nodiscard]] QSize wanted_size() const
    {
        return {std::max(1, widget()->width()), std::max(1, widget()->height())};
    }

private:
    void set_background(const PictureBytes& bytes)
    {
        const auto picture = decoded(bytes);
        background_ = picture->is_null() ? PictureBytes{} : bytes;
        // An opaque picture that lies at natural size over the whole canvas becomes the
        // backing itself, shared with everyone else who holds the decoded picture: unmade
        // while its natural-size pixels are still to be decoded or turned.
        const QSize size = picture->size();
        const Placement at = place_picture(entry().display_mode, size.width(), size.height(),
                                           wanted_size().width(), wanted_size().height());
        if (!picture->is_null() && picture->opaque() && size == wanted_size() &&
            at == Placement{0, 0, size.width(), size.height()} &&
            (!picture->at_natural_size() || picture->natural().format() == QImage::Format_RGB32)) {
            show_unmade(picture);
            return;
        }
        // Any other picture is painted over the background colour: a new picture, drawn
        // again when the screen's colours change. The old content is not made.
        const DisplayMode mode = entry().display_mode;
        const QColor background = to_qcolor(entry().back_colour);
        if (!picture->is_null()) {
            auto drawing = DecodedPicture::drawn(
                picture, picture_request(),
                [canvas = wanted_size(), mode, background](const QImage& natural) {
                    QImage drawn(canvas, QImage::Format_RGB32);
                    if (!drawn.isNull()) {
                        QPainter painter(&drawn);
                        paint_picture(painter, natural, mode, drawn.rect(), background);
                    }
                    return drawn;
                });
            if (!drawing->is_null()) {
                show_unmade(std::move(drawing));
                return;
            }
        }
        unmade_.reset();
        QPainter painter(&backing());
        paint_picture(painter, QImage(), mode, backing_.rect(), background);
    }

    QImage backing_;
    // The part of the backing (or of the unmade picture) that every resize since it was last
    // brought to size has kept.
    QRect kept_;
    std::shared_ptr<const DecodedPicture> unmade_;
    PictureBytes background_;
};

std::unordered_map<ImageHandle, std::shared_ptr<const DecodedPicture>>& handles()
{
    static std::unordered_map<ImageHandle, std::shared_ptr<const DecodedPicture>> table;
    return table;
}

int measure(ImageHandle handle, int (QSize::*side)() const)
{
    const auto found = handles().find(handle);
    return found == handles().end() ? 0 : (found->second->size().*side)();
}

} // namespace

std::unique_ptr<Control> make_canvas(ControlRef ref, const ControlEntry& entry, QWidget* parent)
{
    return std::make_unique<CanvasControl>(ref, entry, parent);
}

namespace {

CanvasControl* find_canvas(ControlRef canvas)
{
    return dynamic_cast<CanvasControl*>(find_control(canvas));
}

} // namespace

QImage* canvas_backing(ControlRef canvas)
{
    auto* control = find_canvas(canvas);
    return control ? &control->backing() : nullptr;
}

ImageHandle load_image(const PictureBytes& bytes)
{
    static ImageHandle last = 0;
    auto picture = decoded(bytes);
    if (picture->is_null()) {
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

void show_images_in(std::span<const std::uint8_t> screen)
{
    for (const auto& [handle, picture] : handles()) {
        picture->show_in(screen);
    }
}

// Canvases measure in pixels, so the canvas plays no part in the measure.
int image_width(ControlRef, ImageHandle handle)
{
    return measure(handle, &QSize::width);
}

int image_height(ControlRef, ImageHandle handle)
{
    return measure(handle, &QSize::height);
}

void copy_canvas_rect(ControlRef source, int x, int y, int width, int height, ControlRef target,
                      int target_x, int target_y)
{
    CanvasControl* from_canvas = find_canvas(source);
    CanvasControl* to_canvas = find_canvas(target);
    if (!from_canvas || !to_canvas || width <= 0 || height <= 0) {
        return;
    }
    // A part of a picture not yet made, copied over a whole canvas, stays unmade there too.
    if (const auto picture = from_canvas->unmade(); picture && from_canvas != to_canvas) {
        const QSize target_size = to_canvas->wanted_size();
        const bool inside = x >= 0 && y >= 0 &&
                            std::int64_t{x} + width <= picture->size().width() &&
                            std::int64_t{y} + height <= picture->size().height();
        if (inside && target_x == 0 && target_y == 0 && QSize(width, height) == target_size) {
            to_canvas->show_unmade(picture->part(QRect(x, y, width, height)));
            return;
        }
    }
    const QImage* from = &from_canvas->backing();
    const QSize to_size = to_canvas->wanted_size();
    // Only the pixels that exist on both sides are copied. The clipping is done in 64 bits:
    // a position plus a size may pass INT_MAX, which no QRect can hold.
    const std::int64_t shift_x = std::int64_t{target_x} - x;
    const std::int64_t shift_y = std::int64_t{target_y} - y;
    const std::int64_t left = std::max({std::int64_t{x}, std::int64_t{0}, -shift_x});
    const std::int64_t top = std::max({std::int64_t{y}, std::int64_t{0}, -shift_y});
    const std::int64_t right = std::min({std::int64_t{x} + width, std::int64_t{from->width()},
                                         std::int64_t{to_size.width()} - shift_x});
    const std::int64_t bottom = std::min({std::int64_t{y} + height, std::int64_t{from->height()},
                                          std::int64_t{to_size.height()} - shift_y});
    if (left >= right || top >= bottom) {
        return;
    }
    const QRect part(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top));
    const QPoint at(static_cast<int>(left + shift_x), static_cast<int>(top + shift_y));
    // A copy that fills the whole target shares the source's pixels: the target sees them
    // through a read-only window, copied only if it is ever drawn on. Every backing image is
    // opaque 32-bit, as the window requires.
    if (part.size() == to_size) {
        to_canvas->show_pixels(window_onto(*from, part));
        return;
    }
    QPainter painter(&to_canvas->backing());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (from_canvas == to_canvas) {
        // Within one canvas the rectangles may overlap: the rows go through a copy first.
        painter.drawImage(at, from->copy(part));
        return;
    }
    painter.drawImage(at, *from, part);
}

PictureBytes canvas_image(ControlRef canvas)
{
    auto* control = find_canvas(canvas);
    if (!control) {
        return {};
    }
    // The pixels are shared until the canvas next changes; the file is written only when
    // someone reads the bytes, and a picture not yet made is made only then.
    auto picture = control->unmade();
    if (!picture) {
        const QImage snapshot = control->backing();
        picture = std::make_shared<const DecodedPicture>(
            ReducedImage{snapshot, snapshot.size(), 1, {}, nullptr}, nullptr, DecodeRequest{}, 1);
    }
    const QSize size = picture->size();
    auto bytes = PictureBytes::deferred(bmp24_size(size.width(), size.height()),
                                        [picture] { return encode_bmp24(picture->natural()); });
    return attach_decoded(std::move(bytes), std::move(picture));
}

} // namespace tk
