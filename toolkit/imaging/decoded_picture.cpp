// Decoded pictures: held reduced or whole, their parts, and their natural-size pixels when
// asked for.
#include "toolkit/imaging/imaging.h"

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/formats/formats.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

namespace tk {

namespace {

std::atomic<std::uint64_t> natural_decodes = 0;

} // namespace

std::uint64_t natural_size_decodes()
{
    return natural_decodes;
}

DecodedPicture::DecodedPicture(ReducedImage decoded,
                               std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                               const DecodeRequest& request, int frames, PictureFormat format)
    : frame_count_(frames), format_(format)
{
    if (decoded.image.isNull()) {
        return;
    }
    area_ = QRect(QPoint(0, 0), decoded.natural);
    auto whole = std::make_shared<Whole>();
    whole->image = std::move(decoded.image);
    whole->natural = decoded.natural;
    whole->reduction = decoded.reduction;
    whole->offset = decoded.offset;
    whole->evenly = decoded.evenly;
    whole->bytes = std::move(bytes);
    whole->screen.assign(request.screen.begin(), request.screen.end());
    whole->cover = request.cover;
    whole->threads = request.threads;
    whole->colours = std::move(decoded.colours);
    whole_ = std::move(whole);
}

std::shared_ptr<const DecodedPicture>
DecodedPicture::drawn(std::shared_ptr<const DecodedPicture> source, const DecodeRequest& request,
                      std::function<QImage(const QImage& natural)> draw)
{
    QImage image = draw(source->natural());
    const QSize size = image.size();
    auto result = std::make_shared<DecodedPicture>(
        ReducedImage{std::move(image), size, 1, {}, nullptr}, nullptr, request, 1);
    if (result->whole_) {
        // Made just now, by no one else seen.
        auto whole = std::const_pointer_cast<Whole>(result->whole_);
        whole->source = std::move(source);
        whole->draw = std::move(draw);
    }
    return result;
}

bool DecodedPicture::held_whole() const
{
    return whole_ && (whole_->reduction == 1 || !whole_->natural_image.isNull());
}

bool DecodedPicture::at_natural_size() const
{
    return held_whole() &&
           !(whole_->reduction == 1 && whole_->colours && whole_->colours->changes_numbers());
}

QImage DecodedPicture::decoded_at_natural_size(const Whole& whole)
{
    ++natural_decodes;
    QImage natural = decode_image(*whole.bytes, {{}, whole.screen, whole.threads});
    // The same bytes decoded before; should they fail now (or come reduced again, as a picture
    // beyond the limits does), the held pixels stretched stand in, turned as they are.
    if (natural.size() != whole.natural) {
        natural = whole.image.scaled(whole.natural);
        if (whole.colours) {
            whole.colours->apply(natural);
        }
    }
    return natural;
}

QImage DecodedPicture::natural() const
{
    if (!whole_) {
        return {};
    }
    const Whole& whole = *whole_;
    // Turned in place, the file's colours are gone; the bytes show the picture in another
    // screen's.
    if (whole.reduction == 1 && whole.colours && whole.colours->changes_numbers() &&
        whole.colours->apply(whole.image)) {
        whole.colours.reset();
    }
    if (whole.reduction > 1 && whole.natural_image.isNull()) {
        whole.natural_image = decoded_at_natural_size(whole);
    }
    const QImage& pixels = whole.reduction > 1 ? whole.natural_image : whole.image;
    if (pixels.isNull()) {
        return {}; // out of memory for the natural pixels
    }
    return area_ == pixels.rect() ? pixels : window_onto(pixels, area_);
}

void DecodedPicture::keep_bytes_of(const PictureBytes& same) const
{
    if (whole_ && whole_->bytes && whole_->bytes->size() == same.size()) {
        whole_->bytes = same.shared_bytes();
    }
}

void DecodedPicture::show_in(std::span<const std::uint8_t> screen) const
{
    if (!whole_ || std::ranges::equal(screen, whole_->screen)) {
        return;
    }
    const Whole& whole = *whole_;
    // The picture counts as shown in the new colours only once it is: a step that fails leaves
    // it for the next change to try again.
    std::vector<std::uint8_t> new_screen(screen.begin(), screen.end());
    const DecodeRequest request{whole.cover, new_screen, whole.threads};
    if (whole.source) {
        whole.source->show_in(screen);
        QImage again = whole.draw(whole.source->natural());
        if (again.size() != whole.natural) {
            return;
        }
        whole.image = std::move(again);
    } else if (whole.colours) {
        whole.colours = std::make_shared<const ColourStep>(whole.colours->for_screen(request));
    } else if (whole.bytes) {
        ReducedImage again = decode_reduced(*whole.bytes, request);
        // The same bytes decoded before; should they fail now, the held pixels stay.
        if (again.image.isNull() || again.natural != whole.natural) {
            return;
        }
        whole.image = std::move(again.image);
        whole.reduction = again.reduction;
        whole.offset = again.offset;
        whole.evenly = again.evenly;
        whole.colours = std::move(again.colours);
    } else {
        return;
    }
    whole.screen = std::move(new_screen);
    if (!whole.natural_image.isNull()) {
        whole.natural_image = decoded_at_natural_size(whole);
    }
}

bool DecodedPicture::cover(QSize size) const
{
    // Only a picture held reduced has more pixels to give; its bytes are kept for that.
    if (!whole_ || held_whole() || size.isEmpty()) {
        return false;
    }
    const Whole& whole = *whole_;
    // The held pixels serve while they cover the size; those spread evenly only while they are
    // half as many again, as decode_reduced gives them.
    const int wanted = whole.evenly ? 3 : 2;
    if (2 * std::int64_t{whole.image.width()} >= wanted * std::int64_t{size.width()} &&
        2 * std::int64_t{whole.image.height()} >= wanted * std::int64_t{size.height()}) {
        return false;
    }
    ReducedImage again = decode_reduced(*whole.bytes, {size, whole.screen, whole.threads});
    // The same bytes decoded before; should they fail now, the held pixels stay.
    if (again.image.isNull() || again.natural != whole.natural ||
        again.reduction >= whole.reduction) {
        return false;
    }
    whole.cover = size;
    whole.image = std::move(again.image);
    whole.reduction = again.reduction;
    whole.offset = again.offset;
    whole.evenly = again.evenly;
    whole.colours = std::move(again.colours);
    return true;
}

std::shared_ptr<const DecodedPicture> DecodedPicture::part(QRect area) const
{
    auto result = std::make_shared<DecodedPicture>(*this);
    result->area_ = area.translated(area_.topLeft()).intersected(area_);
    result->frame_count_ = 1;
    return result;
}

QImage DecodedPicture::stretched(QSize size) const
{
    if (!whole_ || size.isEmpty() || area_.isEmpty()) {
        return {};
    }
    const Whole& whole = *whole_;
    if (!held_whole()) {
        // The reduced pixels serve as long as they are as many as the size's, give or take the
        // one that the rounding of a piece's or a device's size may cost.
        const QRectF reduced = held_area(whole);
        if (reduced.width() > size.width() - 1 && reduced.height() > size.height() - 1) {
            return in_screen_colours(average_area(whole.image, reduced, size));
        }
    }
    if (whole.reduction == 1 && whole.colours && size != area_.size()) {
        // Only the pixels shown are turned; the whole picture when someone needs all of it.
        return in_screen_colours(resized(window_onto(whole.image, area_), size));
    }
    return resized(natural(), size);
}

QRectF DecodedPicture::held_area(const Whole& whole) const
{
    if (whole.evenly) {
        const double across = static_cast<double>(whole.image.width()) / whole.natural.width();
        const double down = static_cast<double>(whole.image.height()) / whole.natural.height();
        return {area_.x() * across, area_.y() * down, area_.width() * across,
                area_.height() * down};
    }
    const double scale = 1.0 / whole.reduction;
    const QPoint at = area_.topLeft() + whole.offset;
    return {at.x() * scale, at.y() * scale, area_.width() * scale, area_.height() * scale};
}

QImage DecodedPicture::in_screen_colours(QImage stretched) const
{
    if (whole_->colours) {
        whole_->colours->apply(stretched);
    }
    return stretched;
}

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

std::shared_ptr<const DecodedPicture> decode_picture(const PictureBytes& bytes,
                                                     const DecodeRequest& request)
{
    if (auto cached = bytes.cached_decode()) {
        return cached;
    }
    return decode_picture(format_row(bytes.span()), bytes, request);
}

std::shared_ptr<const DecodedPicture>
decode_picture(const FormatRow* row, const PictureBytes& bytes, const DecodeRequest& request)
{
    if (auto cached = bytes.cached_decode()) {
        return cached;
    }
    ReducedImage image = decode_reduced(row, bytes.span(), request);
    const int frames = image.image.isNull() ? 0 : frame_count(row, bytes.span());
    auto picture =
        std::make_shared<const DecodedPicture>(std::move(image), bytes.shared_bytes(), request,
                                               frames, row ? row->format : PictureFormat::unknown);
    bytes.cache_decode(picture);
    return picture;
}

PictureBytes attach_decoded(PictureBytes bytes, std::shared_ptr<const DecodedPicture> picture)
{
    bytes.cache_decode(std::move(picture));
    return bytes;
}

} // namespace tk
