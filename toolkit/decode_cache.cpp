// Decoded pictures cached on their byte buffers, their parts, and the painting of pictures.
#include "toolkit/desktop.h"
#include "toolkit/display_modes.h"
#include "toolkit/internal.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace tk {

namespace {

// Files of this size and more take long enough to decode for the player to notice.
constexpr std::size_t busy_pointer_bytes = std::size_t{1} << 20;

} // namespace

// A failed decode leaves whole_ empty and area_ empty, but frame_count_ is still set. The byte
// buffer is kept only for a reduced decode, because only then can natural() need to decode the
// bytes again.
DecodedPicture::DecodedPicture(ReducedImage decoded,
                               std::shared_ptr<const std::vector<std::uint8_t>> bytes, int frames)
    : frame_count_(frames)
{
    if (decoded.image.isNull()) {
        return;
    }
    area_ = QRect(QPoint(0, 0), decoded.natural);
    const bool reduced = decoded.reduction > 1;
    whole_ = std::make_shared<const Whole>(Whole{std::move(decoded.image),
                                                 decoded.natural,
                                                 decoded.reduction,
                                                 decoded.offset,
                                                 reduced ? std::move(bytes) : nullptr,
                                                 {}});
}

// False when there are no pixels. Otherwise true when the decode was not reduced, or when the
// natural pixels have already been decoded.
bool DecodedPicture::at_natural_size() const
{
    return whole_ && (whole_->reduction == 1 || !whole_->natural_image.isNull());
}

// Decodes the full-size pixels at most once. The result is kept in the shared Whole, so every part
// made from this picture reuses it. The area of the whole picture shares its pixels, and a part's
// area is a view onto them.
QImage DecodedPicture::natural() const
{
    if (!whole_) {
        return {};
    }
    const Whole& whole = *whole_;
    if (whole.reduction > 1 && whole.natural_image.isNull()) {
        whole.natural_image = decode_image(*whole.bytes);
        // The same bytes decoded before; should they fail now, the picture still has its size.
        if (whole.natural_image.size() != whole.natural) {
            whole.natural_image = whole.image.scaled(whole.natural);
        }
    }
    const QImage& pixels = whole.reduction > 1 ? whole.natural_image : whole.image;
    if (pixels.isNull()) {
        return {}; // out of memory for the natural pixels
    }
    return area_ == pixels.rect() ? pixels : window_onto(pixels, area_);
}

// The area is taken relative to this part and clipped to it. For example, (180, 180, 50, 50) in a
// part at (100, 100, 200, 200) becomes (280, 280, 20, 20). A part is always a single still frame.
std::shared_ptr<const DecodedPicture> DecodedPicture::part(QRect area) const
{
    auto result = std::make_shared<DecodedPicture>(*this);
    result->area_ = area.translated(area_.topLeft()).intersected(area_);
    result->frame_count_ = 1;
    return result;
}

// Example: with reduction 4 and area (0, 0, 1000 x 800), the reduced rectangle is 250 x 200. A
// size of 250 x 200 is averaged from the reduced pixels, since 250 > 249 and 200 > 199. A size of
// 251 x 200 fails the test and falls back to the natural pixels.
QImage DecodedPicture::stretched(QSize size) const
{
    if (!whole_ || size.isEmpty() || area_.isEmpty()) {
        return {};
    }
    if (!at_natural_size()) {
        // The reduced pixels serve as long as they are as many as the size's, give or take the
        // one that the rounding of a piece's or a device's size may cost.
        const double scale = 1.0 / whole_->reduction;
        // The offset moves the area into the reduced image's own grid when the first pixel stands
        // for less than a full block.
        const QPoint at = area_.topLeft() + whole_->offset;
        const QRectF reduced(at.x() * scale, at.y() * scale, area_.width() * scale,
                             area_.height() * scale);
        if (reduced.width() > size.width() - 1 && reduced.height() > size.height() - 1) {
            return average_area(whole_->image, reduced, size);
        }
    }
    return resized(natural(), size);
}

// A null picture or empty size gives a null image. A picture already at the size is returned as it
// is.
QImage resized(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty()) {
        return {};
    }
    // Qt's smooth scaling averages the area under each pixel when it shrinks.
    return picture.size() == size
               ? picture
               : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A null image for an area that is not wholly inside the picture. The keeper copy shares the
// picture's pixels and lives until the returned image's cleanup deletes it. Built on a const
// buffer, the returned image copies the pixels before anything writes to it.
QImage window_onto(const QImage& picture, QRect area)
{
    if (picture.isNull() || area.isEmpty() || !picture.rect().contains(area)) {
        return {};
    }
    auto* keeper = new QImage(picture);
    const uchar* first = keeper->constScanLine(area.y()) + std::size_t{4} * area.x();
    return {first,
            area.width(),
            area.height(),
            keeper->bytesPerLine(),
            keeper->format(),
            [](void* held) { delete static_cast<QImage*>(held); },
            keeper};
}

QSize picture_cover()
{
    const WindowSpec& spec = main_window_spec();
    if (spec.picture_width <= 0 || spec.picture_height <= 0) {
        return {};
    }
    const QWidget* window = main_window();
    // Before the main window exists, the application's ratio is used instead.
    const qreal ratio = window ? window->devicePixelRatioF() : qApp->devicePixelRatio();
    return {static_cast<int>(std::ceil(spec.picture_width * ratio)),
            static_cast<int>(std::ceil(spec.picture_height * ratio))};
}

// The decode is cached on the byte buffer, so the same bytes decode only once. Files of
// busy_pointer_bytes or more show the busy pointer. Frames are counted only for a picture that
// decoded, so a failure counts 0.
std::shared_ptr<const DecodedPicture> decoded(const PictureBytes& bytes)
{
    if (auto cached = bytes.cached_decode()) {
        return cached;
    }
    if (bytes.size() >= busy_pointer_bytes) {
        show_busy_until_idle();
    }
    ReducedImage image = decode_reduced(bytes.span(), picture_cover());
    const int frames = image.image.isNull() ? 0 : frame_count(bytes.span());
    auto picture =
        std::make_shared<const DecodedPicture>(std::move(image), bytes.shared_bytes(), frames);
    bytes.cache_decode(picture);
    return picture;
}

// Lets the caller give deferred bytes a decode they already have, so that reading those bytes
// never decodes them.
PictureBytes attach_decoded(PictureBytes bytes, std::shared_ptr<const DecodedPicture> picture)
{
    bytes.cache_decode(std::move(picture));
    return bytes;
}

// The low byte is red, then green, then blue. For example, 0x0080FF gives red 255, green 128 and
// blue 0.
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
    // The fill comes first, so a null or undersized picture leaves the background showing.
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
    // Only stretched mode smooths pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, mode == DisplayMode::stretched);
    painter.drawImage(target, picture);
}

// Stretches again only when the picture or size changes, or when the last result was null, so a
// failed stretch is retried. Clearing frame_key_ makes the next frame call recompute.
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
    // A held picture means the last call was for a decoded picture, so the result is recomputed
    // even when the frame's cache key matches.
    if (picture_ || frame.cacheKey() != frame_key_ || device_size != size_ || image_.isNull()) {
        picture_.reset();
        frame_key_ = frame.cacheKey();
        size_ = device_size;
        image_ = resized(frame, device_size);
    }
    return image_;
}

// Example: 101 logical pixels at ratio 1.5 gives 151.5, which qRound makes 152.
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
    // With the ratio set, an image prepared at device size draws over the area's logical size.
    prepared.setDevicePixelRatio(device_ratio);
    painter.drawImage(area.topLeft(), prepared);
}

} // namespace tk
