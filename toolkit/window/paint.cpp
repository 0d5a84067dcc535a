// Painting pictures into controls: colours, display modes and prepared pixels.
#include "toolkit/window/paint.h"

#include "toolkit/window/placement.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace tk {

QColor to_qcolor(Colour colour)
{
    if (colour == default_colour) {
        return QApplication::palette().color(QPalette::Button);
    }
    return {static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
            static_cast<int>((colour >> 16) & 0xFFu)};
}

namespace {

// Above 100 %, a skin picture drawn at twice its size is shown from that drawing.
bool shown_twice(const Resource& resource)
{
    return qApp->devicePixelRatio() > 1 && !resource.twice.empty();
}

} // namespace

std::span<const std::uint8_t> resource_bytes(const Resource& resource)
{
    return shown_twice(resource) ? resource.twice : resource.bytes;
}

QImage resource_image(const Resource& resource)
{
    if (resource.empty()) {
        return {};
    }
    if (!shown_twice(resource)) {
        return decode_as_drawn(resource.bytes);
    }
    QImage twice = decode_as_drawn(resource.twice);
    const qreal ratio = qApp->devicePixelRatio();
    if (ratio != 2 && !twice.isNull()) {
        // Brought to the screen's pixels once, so that every paint copies them one to one.
        const QSize device(qRound(twice.width() / 2.0 * ratio),
                           qRound(twice.height() / 2.0 * ratio));
        twice = resized(twice, device);
    }
    twice.setDevicePixelRatio(ratio);
    return twice;
}

namespace {

// The picture repeated from the area's top-left corner. A few large tiles (the window's skin)
// are drawn a copy a tile, which gives drawTiledPixmap's pixels without its conversion into a
// pixmap and its spreading over Qt's threads at every paint; many small ones are left to it.
void paint_tiled(QPainter& painter, const QImage& picture, QRect area)
{
    const QSizeF tile = picture.deviceIndependentSize();
    constexpr double most_copies = 16;
    if (std::ceil(area.width() / tile.width()) * std::ceil(area.height() / tile.height()) >
        most_copies) {
        painter.drawTiledPixmap(area, QPixmap::fromImage(picture));
        return;
    }
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    for (int row = 0; row * tile.height() < area.height(); ++row) {
        for (int column = 0; column * tile.width() < area.width(); ++column) {
            painter.drawImage(
                QPointF(area.x() + column * tile.width(), area.y() + row * tile.height()), picture);
        }
    }
    painter.restore();
}

} // namespace

void paint_picture(QPainter& painter, const QImage& picture, DisplayMode mode, QRect area,
                   const QColor& background)
{
    // Tiles cover the whole area: only their transparent pixels show the background.
    if (mode != DisplayMode::tiled || picture.isNull() || picture.hasAlphaChannel()) {
        painter.fillRect(area, background);
    }
    if (picture.isNull()) {
        return;
    }
    if (mode == DisplayMode::tiled) {
        paint_tiled(painter, picture, area);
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

const QImage& StretchedPicture::at(const std::shared_ptr<const DecodedPicture>& picture,
                                   QSize device_size)
{
    if (picture != picture_ || device_size != size_ || image_.isNull()) {
        picture_ = picture;
        frame_key_ = 0;
        size_ = device_size;
        image_ = picture ? picture->stretched(device_size) : QImage();
    }
    return image_;
}

const QImage& StretchedPicture::at(const QImage& frame, QSize device_size)
{
    if (picture_ || frame.cacheKey() != frame_key_ || device_size != size_ || image_.isNull()) {
        picture_.reset();
        frame_key_ = frame.cacheKey();
        size_ = device_size;
        image_ = resized(frame, device_size);
    }
    return image_;
}

QSize device_size_of(QRect area, qreal device_ratio)
{
    return {qRound(area.width() * device_ratio), qRound(area.height() * device_ratio)};
}

void paint_prepared(QPainter& painter, QImage prepared, QRect area, const QColor& background,
                    qreal device_ratio)
{
    painter.fillRect(area, background);
    if (prepared.isNull()) {
        return;
    }
    prepared.setDevicePixelRatio(device_ratio);
    painter.drawImage(area.topLeft(), prepared);
}

} // namespace tk
