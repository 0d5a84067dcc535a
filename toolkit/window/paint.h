// Painting pictures into controls: colours, skin pictures, display modes and the pixels of a
// picture box prepared once per picture and size.
#pragma once

#include "toolkit/imaging/imaging.h"
#include "toolkit/layout_shape.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <memory>

class QPainter;

namespace tk {

QColor to_qcolor(Colour colour);
// The resource's picture for the screens of this run: drawn at twice its size where the screen
// scales by more than 100 % and the resource has it, then brought to the screen's pixels.
QImage resource_image(const Resource& resource);
// The bytes of the resource that resource_image decodes.
std::span<const std::uint8_t> resource_bytes(const Resource& resource);
// Fills the area with the background, then draws the picture in the mode.
void paint_picture(QPainter& painter, const QImage& picture, DisplayMode mode, QRect area,
                   const QColor& background);

// A picture box's picture stretched to its size in device pixels, made again only when the
// picture or the size changes, so that a paint copies prepared pixels.
class StretchedPicture {
public:
    const QImage& at(const std::shared_ptr<const DecodedPicture>& picture, QSize device_size);
    const QImage& at(const QImage& frame, QSize device_size);
    // The next paint stretches again: the picture is shown in other colours now.
    void forget() { image_ = QImage(); }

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

} // namespace tk
