// Canvases (hidden drawing panels with a backing image) and decoded image handles.
#include "toolkit/bmp_writer.h"
#include "toolkit/widget_control.h"

#include <QPainter>

#include <algorithm>
#include <unordered_map>

namespace tk {

namespace {

// The backing image is never smaller than 1 x 1, whatever the canvas's size, and
// a resize keeps its top-left content.
class CanvasControl final : public WidgetControl {
public:
    CanvasControl(ControlRef ref, const ControlSpec& spec, QWidget* parent)
        : WidgetControl(ref, spec, new QWidget(parent))
    {
        resize_backing();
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
        if (property == Property::width || property == Property::height) {
            resize_backing();
        }
    }
    QImage backing;

private:
    void resize_backing()
    {
        const QSize wanted(std::max(1, widget()->width()), std::max(1, widget()->height()));
        if (backing.size() == wanted) {
            return;
        }
        QImage grown(wanted, QImage::Format_RGB32);
        grown.fill(to_qcolor(spec().back_colour));
        if (!backing.isNull()) {
            QPainter painter(&grown);
            painter.drawImage(QPoint(0, 0), backing);
        }
        backing = std::move(grown);
    }

    void set_background(const PictureBytes& bytes)
    {
        const auto picture = decoded(bytes);
        background_ = picture->image.isNull() ? PictureBytes{} : bytes;
        QPainter painter(&backing);
        paint_picture(painter, picture->image, spec().display_mode, backing.rect(),
                      to_qcolor(spec().back_colour));
    }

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

} // namespace

std::unique_ptr<Control> make_canvas(ControlRef ref, const ControlSpec& spec, QWidget* parent)
{
    return std::make_unique<CanvasControl>(ref, spec, parent);
}

QImage* canvas_backing(ControlRef canvas)
{
    auto* control = dynamic_cast<CanvasControl*>(find_control(canvas));
    return control ? &control->backing : nullptr;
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
    QImage* from = canvas_backing(source);
    QImage* to = canvas_backing(target);
    if (!from || !to || width <= 0 || height <= 0) {
        return;
    }
    QPainter painter(to);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(target_x, target_y), *from, QRect(x, y, width, height));
}

PictureBytes canvas_image(ControlRef canvas)
{
    const QImage* image = canvas_backing(canvas);
    if (!image) {
        return {};
    }
    return attach_decoded(PictureBytes(encode_bmp24(*image)), *image);
}

} // namespace tk
