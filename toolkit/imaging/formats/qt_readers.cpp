// BMP, GIF, ICO and CUR decoding through Qt's readers, after our own checks of their headers.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/bytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <climits>
#include <cstddef>

namespace tk {

namespace {

// Walks the GIF block structure and counts image descriptors. Stops at the trailer,
// at an unknown block or where the data ends; a frame whose descriptor is complete
// counts even if its pixel data is cut short.
int count_gif_frames(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t header_size = 13;
    if (bytes.size() < header_size) {
        return 0;
    }
    const auto colour_table_size = [](std::uint8_t flags) -> std::size_t {
        return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0;
    };
    // Skips a chain of sub-blocks ending in a zero-length one; false when it runs out.
    const auto skip_sub_blocks = [&bytes](std::size_t& pos) {
        while (pos < bytes.size()) {
            const std::size_t length = bytes[pos];
            pos += 1 + length;
            if (length == 0) {
                return true;
            }
        }
        return false;
    };

    std::size_t pos = header_size + colour_table_size(bytes[10]);
    int frames = 0;
    while (pos < bytes.size()) {
        const std::uint8_t block = bytes[pos];
        if (block == 0x2C) {
            constexpr std::size_t descriptor_size = 10;
            if (bytes.size() - pos < descriptor_size) {
                break;
            }
            ++frames;
            pos += descriptor_size + colour_table_size(bytes[pos + 9]);
            pos += 1; // LZW minimum code size
            if (pos >= bytes.size() || !skip_sub_blocks(pos)) {
                break;
            }
        } else if (block == 0x21) {
            pos += 2; // introducer and label
            if (!skip_sub_blocks(pos)) {
                break;
            }
        } else {
            break;
        }
    }
    return frames;
}

constexpr std::size_t bmp_file_header_size = 14;
constexpr std::size_t core_header_size = 12; // the OS/2 1.x header, with 16-bit sides
constexpr std::size_t icon_directory_size = 6;
constexpr std::size_t icon_entry_size = 16;

std::int32_t read_i32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(read_le32(bytes, offset));
}

// A device-independent bitmap header, as in a BMP file after its file header or in an
// icon entry. The width must be positive; a negative height means top-down rows, and
// INT_MIN, which has no positive counterpart, is refused rather than negated.
bool dib_within_limits(std::span<const std::uint8_t> dib)
{
    if (dib.size() < 4) {
        return false;
    }
    const std::uint32_t header_size = read_le32(dib, 0);
    if (header_size < core_header_size || header_size > dib.size()) {
        return false;
    }
    if (header_size == core_header_size) {
        return within_limits(read_le16(dib, 4), read_le16(dib, 6));
    }
    const std::int32_t width = read_i32(dib, 4);
    const std::int32_t height = read_i32(dib, 8);
    if (height == INT_MIN) {
        return false;
    }
    return within_limits(width, height < 0 ? -std::int64_t{height} : height);
}

bool bmp_acceptable(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < bmp_file_header_size + 4) {
        return false;
    }
    // The pixels must start inside the file: Qt would return a blank picture otherwise.
    const std::uint32_t pixel_offset = read_le32(bytes, 10);
    return pixel_offset < bytes.size() && dib_within_limits(bytes.subspan(bmp_file_header_size));
}

// The logical screen, which Qt's reader allocates whole but reports as the first
// frame's size.
bool gif_acceptable(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t header_size = 13;
    return bytes.size() >= header_size && within_limits(read_le16(bytes, 6), read_le16(bytes, 8));
}

bool png_header_within_limits(std::span<const std::uint8_t> png)
{
    constexpr std::size_t ihdr_end = 24;
    return png.size() >= ihdr_end && sniff_format(png) == PictureFormat::png &&
           within_limits(read_be32(png, 16), read_be32(png, 20)) && png_chunks_within(png);
}

// Every entry of the directory must lie inside the file, after the directory, and
// declare a picture within the limits, whether it holds a PNG or a bitmap.
bool icon_acceptable(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < icon_directory_size) {
        return false;
    }
    const std::uint32_t count = read_le16(bytes, 4);
    const std::uint64_t directory_end =
        icon_directory_size + std::uint64_t{count} * icon_entry_size;
    if (count == 0 || directory_end > bytes.size()) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = icon_directory_size + i * icon_entry_size;
        const std::uint64_t size = read_le32(bytes, entry + 8);
        const std::uint64_t offset = read_le32(bytes, entry + 12);
        if (offset < directory_end || offset > bytes.size() || size > bytes.size() - offset) {
            return false;
        }
        const auto image =
            bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
        const bool fits = sniff_format(image) == PictureFormat::png
                              ? png_header_within_limits(image)
                              : dib_within_limits(image);
        if (!fits) {
            return false;
        }
    }
    return true;
}

// Qt's own limit, which it applies to the decoded frame, is set just above ours so
// that ours decides and Qt's only backs it up (for frames we do not inspect).
void set_qt_allocation_limit()
{
    constexpr std::int64_t bytes_per_pixel = 4;
    constexpr std::int64_t mebibyte = 1 << 20;
    constexpr auto limit_mb =
        static_cast<int>((max_picture_pixels * bytes_per_pixel + mebibyte - 1) / mebibyte);
    static const bool once = [] {
        QImageReader::setAllocationLimit(limit_mb);
        return true;
    }();
    static_cast<void>(once);
}

} // namespace

QImage decode_with_qt(std::span<const std::uint8_t> bytes, PictureFormat format)
{
    const char* name = nullptr;
    bool acceptable = false;
    switch (format) {
    case PictureFormat::bmp:
        name = "bmp";
        acceptable = bmp_acceptable(bytes);
        break;
    case PictureFormat::gif:
        name = "gif";
        acceptable = gif_acceptable(bytes);
        break;
    case PictureFormat::ico:
        name = "ico";
        acceptable = icon_acceptable(bytes);
        break;
    case PictureFormat::cur:
        name = "cur";
        acceptable = icon_acceptable(bytes);
        break;
    default:
        break;
    }
    if (!acceptable) {
        return {};
    }
    set_qt_allocation_limit();

    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Only the named reader may run: with detection on, Qt falls back to any reader
    // that recognises the content, XPM, XBM and PPM among them.
    QImageReader reader(&buffer, name);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull() || !within_limits(image.width(), image.height())) {
        return {};
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

int gif_frame_count(std::span<const std::uint8_t> bytes)
{
    return count_gif_frames(bytes);
}

} // namespace tk
