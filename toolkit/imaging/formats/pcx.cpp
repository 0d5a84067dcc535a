// PCX decoding: 1/2/4-bit planar or packed, 8-bit paletted and 24-bit, raw or RLE.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/bytes.h"

#include <QRgb>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace tk {

namespace {

constexpr std::size_t header_size = 128;
constexpr std::size_t vga_palette_size = 769; // the 0x0C marker and 256 RGB triples
constexpr std::uint8_t vga_palette_marker = 0x0C;
constexpr std::size_t header_palette_offset = 16;

// Writers pad each plane row to an even count of bytes, some to a multiple of four;
// a header asking for much more than that is damaged.
constexpr std::int64_t max_row_padding = 16;

// Hands out the decoded byte stream. A run may carry over from one row to the next;
// once the data ends, done() is true and every further byte is 0.
class Reader {
public:
    Reader(std::span<const std::uint8_t> data, bool rle) : data_(data), rle_(rle) {}

    [[nodiscard]] bool done() const { return run_ == 0 && pos_ >= data_.size(); }

    std::uint8_t next()
    {
        while (run_ == 0) {
            if (pos_ >= data_.size()) {
                return 0;
            }
            const std::uint8_t byte = data_[pos_++];
            if (!rle_ || (byte & 0xC0) != 0xC0) {
                return byte;
            }
            if (pos_ >= data_.size()) {
                return 0;
            }
            run_ = byte & 0x3Fu;
            value_ = data_[pos_++];
        }
        --run_;
        return value_;
    }

private:
    std::span<const std::uint8_t> data_;
    bool rle_;
    std::size_t pos_ = 0;
    unsigned run_ = 0;
    std::uint8_t value_ = 0;
};

struct Layout {
    int width = 0;
    int height = 0;
    unsigned bits = 0; // per pixel in one plane
    unsigned planes = 0;
    std::size_t bytes_per_line = 0;
    bool rgb = false; // 3 planes of 8 bits; otherwise the planes build a palette index
};

// Null when the header is damaged, over the limits or of a kind not taken.
std::optional<Layout> read_layout(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < header_size || sniff_format(bytes) != PictureFormat::pcx) {
        return std::nullopt;
    }
    const std::int64_t xmin = read_le16(bytes, 4);
    const std::int64_t ymin = read_le16(bytes, 6);
    const std::int64_t xmax = read_le16(bytes, 8);
    const std::int64_t ymax = read_le16(bytes, 10);
    if (xmax < xmin || ymax < ymin) {
        return std::nullopt;
    }
    const std::int64_t width = xmax - xmin + 1;
    const std::int64_t height = ymax - ymin + 1;
    if (!within_limits(width, height)) {
        return std::nullopt;
    }
    Layout layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.bits = bytes[3];
    layout.planes = bytes[65];
    const bool indexed = layout.bits < 8 && layout.planes >= 1 && layout.bits * layout.planes <= 4;
    layout.rgb = layout.bits == 8 && layout.planes == 3;
    if (!indexed && !layout.rgb && !(layout.bits == 8 && layout.planes == 1)) {
        return std::nullopt;
    }
    const std::int64_t needed = (width * layout.bits + 7) / 8;
    const std::int64_t bytes_per_line = read_le16(bytes, 66);
    if (bytes_per_line < needed || bytes_per_line > needed + max_row_padding) {
        return std::nullopt;
    }
    layout.bytes_per_line = static_cast<std::size_t>(bytes_per_line);
    return layout;
}

// The colours of the palette indices. An 8-bit picture keeps its 256 colours after
// the pixel data; without them the indices are shown as gray levels, since whatever
// sits in the last bytes then is pixel data. Two colours are black and white; up to
// sixteen come from the header.
std::array<QRgb, 256> palette_of(std::span<const std::uint8_t> bytes, const Layout& layout,
                                 bool has_vga_palette)
{
    std::array<QRgb, 256> palette{};
    const unsigned index_bits = layout.bits * layout.planes;
    if (index_bits == 8 && has_vga_palette) {
        const std::span<const std::uint8_t> rgb = bytes.last(vga_palette_size - 1);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        }
    } else if (index_bits == 8) {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = qRgb(static_cast<int>(i), static_cast<int>(i), static_cast<int>(i));
        }
    } else if (index_bits == 1) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    } else {
        const std::span<const std::uint8_t> rgb = bytes.subspan(header_palette_offset, 48);
        for (std::size_t i = 0; i < 16; ++i) {
            palette[i] = qRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        }
    }
    return palette;
}

// Gathers one pixel's index from its bits in every plane, plane 0 giving the low bits.
unsigned pixel_index(const std::vector<std::uint8_t>& row, const Layout& layout, int x)
{
    const std::size_t bit = static_cast<std::size_t>(x) * layout.bits;
    const unsigned shift = 8 - layout.bits - static_cast<unsigned>(bit % 8);
    const unsigned mask = (1u << layout.bits) - 1;
    unsigned index = 0;
    for (unsigned plane = 0; plane < layout.planes; ++plane) {
        const std::uint8_t byte = row[plane * layout.bytes_per_line + bit / 8];
        index |= ((byte >> shift) & mask) << (plane * layout.bits);
    }
    return index;
}

} // namespace

QImage decode_pcx(std::span<const std::uint8_t> bytes)
{
    const std::optional<Layout> found = read_layout(bytes);
    if (!found) {
        return {};
    }
    const Layout& layout = *found;
    const bool has_vga_palette = layout.bits == 8 && layout.planes == 1 &&
                                 bytes.size() >= header_size + vga_palette_size &&
                                 bytes[bytes.size() - vga_palette_size] == vga_palette_marker;
    const std::array<QRgb, 256> palette =
        layout.rgb ? std::array<QRgb, 256>{} : palette_of(bytes, layout, has_vga_palette);

    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    // Rows the data does not reach keep the colour of all-zero samples.
    image.fill(layout.rgb ? qRgb(0, 0, 0) : palette[0]);

    const std::size_t data_end = bytes.size() - (has_vga_palette ? vga_palette_size : 0);
    Reader reader(bytes.subspan(header_size, data_end - header_size), bytes[2] == 1);
    std::vector<std::uint8_t> row(layout.planes * layout.bytes_per_line);
    for (int y = 0; y < layout.height && !reader.done(); ++y) {
        for (std::uint8_t& byte : row) {
            byte = reader.next();
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < layout.width; ++x) {
            if (layout.rgb) {
                const std::size_t stride = layout.bytes_per_line;
                const auto at = static_cast<std::size_t>(x);
                out[x] = qRgb(row[at], row[stride + at], row[2 * stride + at]);
            } else {
                out[x] = palette[pixel_index(row, layout, x)];
            }
        }
    }
    return image;
}

} // namespace tk
