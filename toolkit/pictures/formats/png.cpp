// PNG decoding through libpng's simplified API, with the size checked before any allocation,
// turned upright as its eXIf chunk says.
#include "toolkit/pictures/formats/formats.h"

#include "toolkit/pictures/bytes.h"

#include <QtGlobal>

#include <png.h>

#include <string_view>

namespace tk {

namespace {

// Frees libpng's state on every path; png_image_free ignores an already freed image.
class ImageGuard {
public:
    explicit ImageGuard(png_image& image) : image_(image) {}
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    ~ImageGuard() { png_image_free(&image_); }

private:
    png_image& image_;
};

// The byte order of a 32-bit QRgb in memory, so libpng writes straight into the image.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr png_uint_32 qrgb_layout = PNG_FORMAT_BGRA;
#else
constexpr png_uint_32 qrgb_layout = PNG_FORMAT_ARGB;
#endif

// Calls visit(type, data) for each chunk up to IEND; false when a chunk runs past the bytes.
template <typename Visit> bool walk_chunks(std::span<const std::uint8_t> png, Visit visit)
{
    constexpr std::size_t signature_size = 8;
    constexpr std::size_t chunk_overhead = 12; // length, type and CRC
    if (png.size() < signature_size) {
        return false;
    }
    std::size_t pos = signature_size;
    while (png.size() - pos >= chunk_overhead) {
        const std::uint64_t length = read_be32(png, pos);
        if (length > png.size() - pos - chunk_overhead) {
            return false;
        }
        const std::string_view type(reinterpret_cast<const char*>(png.data() + pos + 4), 4);
        visit(type, png.subspan(pos + 8, static_cast<std::size_t>(length)));
        const bool last = type == "IEND";
        pos += chunk_overhead + static_cast<std::size_t>(length);
        if (last) {
            break;
        }
    }
    return true;
}

} // namespace

bool png_chunks_within(std::span<const std::uint8_t> png)
{
    return walk_chunks(png, [](std::string_view, std::span<const std::uint8_t>) {});
}

QImage decode_png(std::span<const std::uint8_t> bytes)
{
    // The Exif block, which may say how the picture is turned, is the eXIf chunk.
    std::span<const std::uint8_t> exif;
    const bool whole = walk_chunks(bytes, [&exif](std::string_view type, auto data) {
        if (type == "eXIf" && exif.empty()) {
            exif = data;
        }
    });
    if (!whole) {
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const ImageGuard guard(image);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return {};
    }
    // PNG_IMAGE_SIZE computes in 32 bits and wraps for large headers; within_limits
    // works in 64 bits and runs before the pixel buffer exists.
    if (!within_limits(image.width, image.height)) {
        return {};
    }
    const bool has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = qrgb_layout;
    // 16-bit samples that no chunk describes are sRGB's numbers, as writers mean them, not light:
    // without the flag libpng would take them as linear and show them washed out.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    // Without alpha in the file libpng fills the alpha byte with 255, which is what
    // Format_RGB32 requires of it.
    QImage result(static_cast<int>(image.width), static_cast<int>(image.height),
                  has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull()) {
        return {};
    }
    // One component is one byte at 8 bits, so the stride in components is in bytes.
    const auto stride = static_cast<png_int_32>(result.bytesPerLine());
    if (!png_image_finish_read(&image, nullptr, result.bits(), stride, nullptr)) {
        return {};
    }
    return upright(std::move(result), exif_orientation(exif));
}

} // namespace tk
