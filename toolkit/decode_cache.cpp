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
        picture->frame_count =
            std::max({1, gif_frame_count(bytes.span()), webp_frame_count(bytes.span()),
                      avif_frame_count(bytes.span())});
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

} // namespace tk
