// Decoded pictures cached on their byte buffers, and the painting of pictures.
#include "toolkit/desktop.h"
#include "toolkit/display_modes.h"
#include "toolkit/internal.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace tk {

namespace {

// Files of this size and more take long enough to decode for the player to notice.
constexpr std::size_t busy_pointer_bytes = std::size_t{1} << 20;

} // namespace

std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes)
{
    if (auto cached = bytes.cached_decode()) {
        return cached;
    }
    if (bytes.size() >= busy_pointer_bytes) {
        show_busy_until_idle();
    }
    auto picture = std::make_shared<DecodedPicture>();
    picture->image = decode_image(bytes.span());
    if (!picture->image.isNull()) {
        picture->frame_count = frame_count(bytes.span());
    }
    bytes.cache_decode(picture);
    return picture;
}

PictureBytes attach_decoded(PictureBytes bytes, const QImage& image)
{
    auto picture = std::make_shared<DecodedPicture>();
    picture->image = image;
    picture->frame_count = 1;
    bytes.cache_decode(std::move(picture));
    return bytes;
}

QColor to_qcolor(Colour colour)
{
    if (colour == default_colour) {
        return QApplication::palette().color(QPalette::Button);
    }
    return {static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
            static_cast<int>((colour >> 16) & 0xFFu)};
}

void paint_picture(QPainter& painter, const QImage& picture, DisplayMode mode, QRect area,
                   const QColor& background)
{
    painter.fillRect(area, background);
    if (picture.isNull()) {
        return;
    }
    if (mode == DisplayMode::tiled) {
        painter.drawTiledPixmap(area, QPixmap::fromImage(picture));
        return;
    }
    const Placement at =
        place_picture(mode, picture.width(), picture.height(), area.width(), area.height());
    const QRect target(area.x() + at.x, area.y() + at.y, at.width, at.height);
    if (target.isEmpty()) {
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, mode == DisplayMode::stretched);
    painter.drawImage(target, picture);
}

const QImage& StretchedPicture::at(const QImage& picture, QSize device_size)
{
    if (picture.cacheKey() != key_ || device_size != size_ || image_.isNull()) {
        key_ = picture.cacheKey();
        size_ = device_size;
        // Qt's smooth scaling averages the area under each pixel when it shrinks.
        image_ = picture.size() == device_size
                     ? picture
                     : picture.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image_;
}

void paint_stretched(QPainter& painter, const QImage& picture, QRect area, const QColor& background,
                     StretchedPicture& prepared, qreal device_ratio)
{
    painter.fillRect(area, background);
    const QSize device_size(qRound(area.width() * device_ratio),
                            qRound(area.height() * device_ratio));
    if (picture.isNull() || device_size.isEmpty()) {
        return;
    }
    QImage shown = prepared.at(picture, device_size);
    shown.setDevicePixelRatio(device_ratio);
    painter.drawImage(area.topLeft(), shown);
}

} // namespace tk
