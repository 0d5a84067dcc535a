// Test pictures written byte by byte: BMP, GIF, icon, cursor and PCX files.
#include "tests/support/fixtures.h"

#include <algorithm>
#include <stdexcept>

namespace fixtures {

namespace {

// Low byte first; bits above 16 are dropped.
void le16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so the four bytes come out little-endian.
void le32(Bytes& out, std::uint32_t value)
{
    le16(out, value & 0xFFFFu);
    le16(out, value >> 16);
}

// The distinct colours of the pictures, in order of first appearance.
std::vector<std::uint32_t> palette_of(const std::vector<Pixels>& pictures, std::size_t limit)
{
    // Linear search for each pixel, quadratic in the count of colours, which the limit keeps
    // small.
    std::vector<std::uint32_t> colours;
    for (const Pixels& picture : pictures) {
        for (const std::uint32_t rgb : picture.rgb) {
            if (std::ranges::find(colours, rgb) == colours.end()) {
                colours.push_back(rgb);
            }
        }
    }
    // Checked only after every picture has been scanned, so the error covers all the frames
    // together.
    if (colours.size() > limit) {
        throw std::runtime_error("too many colours");
    }
    return colours;
}

// Position of the colour in the list; callers pass lists from palette_of over the same pixels, so
// the colour is found, and with at most 256 colours the index fits a byte.
std::uint8_t index_of(const std::vector<std::uint32_t>& colours, std::uint32_t rgb)
{
    return static_cast<std::uint8_t>(std::ranges::find(colours, rgb) - colours.begin());
}

// BITMAPINFOHEADER without palette counts.
void info_header(Bytes& out, int width, int height, int bits, std::uint32_t image_size,
                 std::uint32_t colours_used)
{
    // The header's own size, which marks it as the 40-byte info header.
    le32(out, 40);
    le32(out, static_cast<std::uint32_t>(width));
    le32(out, static_cast<std::uint32_t>(height));
    // One plane, the only count BMP accepts.
    le16(out, 1);
    le16(out, static_cast<unsigned>(bits));
    le32(out, 0); // uncompressed
    le32(out, image_size);
    le32(out, 2835);
    le32(out, 2835);
    le32(out, colours_used);
    le32(out, 0);
}

// The 14-byte file header: 'BM', total file size, four reserved zero bytes, and the offset of the
// pixel data.
Bytes file_header(std::uint32_t file_size, std::uint32_t pixel_offset)
{
    Bytes out{'B', 'M'};
    le32(out, file_size);
    le32(out, 0);
    le32(out, pixel_offset);
    return out;
}

// Codes of a fixed width: a clear code before every few codes keeps the decoder's
// table from growing to the next width.
Bytes lzw(const std::vector<std::uint8_t>& indices, unsigned min_code_size)
{
    // The clear code is 2 to the power min_code_size, the end code is clear + 1, and the first
    // free table entry is clear + 2; with min_code_size 2 that makes clear 4, end 5, 3-bit codes
    // and a clear before every 2 indices, so the decoder adds one entry (6) and never reaches 8.
    const unsigned clear = 1u << min_code_size;
    const unsigned width = min_code_size + 1;
    const std::size_t per_clear = clear - 2;
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % per_clear == 0) {
            codes.push_back(clear);
        }
        codes.push_back(indices[i]);
    }
    codes.push_back(clear + 1);
    Bytes packed;
    unsigned bits = 0;
    unsigned held = 0;
    for (const unsigned code : codes) {
        // Codes are packed least significant bit first; full bytes are flushed as soon as 8 bits
        // are held.
        held |= code << bits;
        bits += width;
        while (bits >= 8) {
            packed.push_back(static_cast<std::uint8_t>(held));
            held >>= 8;
            bits -= 8;
        }
    }
    // Flushes the last partial byte, zero-padded in its high bits.
    if (bits > 0) {
        packed.push_back(static_cast<std::uint8_t>(held));
    }
    return packed;
}

// PCX run-length coding: a count byte is 0xC0 with the run (at most 63); four bytes of 0x10 become
// C4 10, and a lone byte whose top two bits are set, such as 0xC5, must become C1 C5 so it is not
// read as a count.
void rle_row(Bytes& out, const std::vector<std::uint8_t>& row)
{
    for (std::size_t i = 0; i < row.size();) {
        std::size_t run = 1;
        while (i + run < row.size() && row[i + run] == row[i] && run < 63) {
            ++run;
        }
        if (run > 1 || (row[i] & 0xC0) == 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        }
        out.push_back(row[i]);
        i += run;
    }
}

Bytes pcx_header(const Pixels& picture, unsigned planes, unsigned bytes_per_line)
{
    Bytes out{0x0A, 5, 1, 8};
    le16(out, 0);
    le16(out, 0);
    // The window's corners are inclusive, so a picture 5 wide stores 4.
    le16(out, static_cast<unsigned>(picture.width - 1));
    le16(out, static_cast<unsigned>(picture.height - 1));
    le16(out, 72);
    le16(out, 72);
    out.resize(65, 0); // the 16-colour palette and a reserved byte, unused at 8 bits
    out.push_back(static_cast<std::uint8_t>(planes));
    le16(out, bytes_per_line);
    le16(out, 1);
    // Pads the header to its fixed 128 bytes.
    out.resize(128, 0);
    return out;
}

} // namespace

Bytes bmp24(const Pixels& picture)
{
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes and a stride of 16.
    const auto stride = static_cast<std::uint32_t>((picture.width * 3 + 3) & ~3);
    const std::uint32_t image_size = stride * static_cast<std::uint32_t>(picture.height);
    // 54 is the 14-byte file header plus the 40-byte info header; no palette follows.
    Bytes out = file_header(54 + image_size, 54);
    info_header(out, picture.width, picture.height, 24, image_size, 0);
    // Rows are written bottom-up, each pixel in blue, green, red order.
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t row_start = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.at(x, y);
            out.insert(out.end(), {blue(rgb), green(rgb), red(rgb)});
        }
        out.resize(row_start + stride, 0);
    }
    return out;
}

Bytes bmp8(const Pixels& picture)
{
    // Palette entries are four bytes each, so pixel data starts at 54 + 4 x colours; only as many
    // entries as distinct colours are written.
    const std::vector<std::uint32_t> colours = palette_of({picture}, 256);
    const auto stride = static_cast<std::uint32_t>((picture.width + 3) & ~3);
    const std::uint32_t image_size = stride * static_cast<std::uint32_t>(picture.height);
    const auto offset = static_cast<std::uint32_t>(54 + 4 * colours.size());
    Bytes out = file_header(offset + image_size, offset);
    info_header(out, picture.width, picture.height, 8, image_size,
                static_cast<std::uint32_t>(colours.size()));
    for (const std::uint32_t rgb : colours) {
        out.insert(out.end(), {blue(rgb), green(rgb), red(rgb), 0});
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t row_start = out.size();
        for (int x = 0; x < picture.width; ++x) {
            out.push_back(index_of(colours, picture.at(x, y)));
        }
        out.resize(row_start + stride, 0);
    }
    return out;
}

// All frames share a palette of at most four colours, and the screen takes the first frame's size;
// each frame is placed at 0, 0.
Bytes gif(const std::vector<Pixels>& frames, int delay_cs)
{
    const std::vector<std::uint32_t> colours = palette_of(frames, 4);
    const Pixels& first = frames.front();
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    le16(out, static_cast<unsigned>(first.width));
    le16(out, static_cast<unsigned>(first.height));
    out.insert(out.end(), {0x91, 0, 0}); // a global table of four colours
    for (std::size_t i = 0; i < 4; ++i) {
        // Unused entries of the four are filled with zero.
        const std::uint32_t rgb = i < colours.size() ? colours[i] : 0;
        out.insert(out.end(), {red(rgb), green(rgb), blue(rgb)});
    }
    for (const Pixels& frame : frames) {
        out.insert(out.end(), {0x21, 0xF9, 4, 0x04}); // graphic control: keep the frame
        le16(out, static_cast<unsigned>(delay_cs));
        out.insert(out.end(), {0, 0});
        out.push_back(0x2C);
        le16(out, 0);
        le16(out, 0);
        le16(out, static_cast<unsigned>(frame.width));
        le16(out, static_cast<unsigned>(frame.height));
        out.push_back(0);
        std::vector<std::uint8_t> indices;
        for (const std::uint32_t rgb : frame.rgb) {
            indices.push_back(index_of(colours, rgb));
        }
        constexpr unsigned min_code_size = 2;
        out.push_back(min_code_size);
        const Bytes data = lzw(indices, min_code_size);
        // Image data goes in sub-blocks of at most 255 bytes, each led by its length: 600 bytes
        // become blocks of 255, 255 and 90.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<std::uint8_t>(length));
            const auto from = data.begin() + static_cast<std::ptrdiff_t>(at);
            out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(length));
        }
        // A zero-length block ends the frame's data, and 0x3B ends the file.
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

Bytes icon(const Pixels& picture, bool cursor)
{
    // Colour rows take 4 bytes a pixel; mask rows take 1 bit a pixel padded to 32 bits, so width
    // 16 gives 4 bytes and width 40 gives 8.
    const auto xor_size = static_cast<std::uint32_t>(picture.width * picture.height * 4);
    const auto mask_stride = static_cast<std::uint32_t>((picture.width + 31) / 32 * 4);
    const std::uint32_t mask_size = mask_stride * static_cast<std::uint32_t>(picture.height);
    const std::uint32_t dib_size = 40 + xor_size + mask_size;
    Bytes out;
    le16(out, 0);
    le16(out, cursor ? 2 : 1);
    le16(out, 1);
    // The cast leaves only the low byte, so a size of 256 is stored as 0.
    out.push_back(static_cast<std::uint8_t>(picture.width));
    out.push_back(static_cast<std::uint8_t>(picture.height));
    out.insert(out.end(), {0, 0});
    le16(out, cursor ? 0 : 1);  // hot spot x, or planes
    le16(out, cursor ? 0 : 32); // hot spot y, or bits per pixel
    le32(out, dib_size);
    // Image data starts after the 6-byte directory and its single 16-byte entry.
    le32(out, 22);
    // The bitmap's height counts the colour rows and the mask rows.
    info_header(out, picture.width, picture.height * 2, 32, xor_size + mask_size, 0);
    // Colour rows run bottom-up in blue, green, red, alpha order, with every pixel fully opaque.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.at(x, y);
            out.insert(out.end(), {blue(rgb), green(rgb), red(rgb), 0xFF});
        }
    }
    out.resize(out.size() + mask_size, 0); // an all-opaque mask
    return out;
}

Bytes pcx8(const Pixels& picture)
{
    const std::vector<std::uint32_t> colours = palette_of({picture}, 256);
    // Lines hold an even count of bytes; width 5 gives 6, and the extra byte takes index 0.
    const auto bytes_per_line = static_cast<unsigned>((picture.width + 1) & ~1);
    Bytes out = pcx_header(picture, 1, bytes_per_line);
    for (int y = 0; y < picture.height; ++y) {
        std::vector<std::uint8_t> row(bytes_per_line, 0);
        for (int x = 0; x < picture.width; ++x) {
            row[static_cast<std::size_t>(x)] = index_of(colours, picture.at(x, y));
        }
        rle_row(out, row);
    }
    // The 256-entry palette follows a 0x0C byte at the end of the file, with unused entries
    // zeroed.
    out.push_back(0x0C);
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t rgb = i < colours.size() ? colours[i] : 0;
        out.insert(out.end(), {red(rgb), green(rgb), blue(rgb)});
    }
    return out;
}

Bytes pcx24(const Pixels& picture)
{
    const auto bytes_per_line = static_cast<unsigned>((picture.width + 1) & ~1);
    Bytes out = pcx_header(picture, 3, bytes_per_line);
    for (int y = 0; y < picture.height; ++y) {
        // Each row is written as three planes, one each from bits 16, 8 and 0 of the pixel value,
        // and each plane is run-length coded separately; no palette follows.
        for (const int shift : {16, 8, 0}) {
            std::vector<std::uint8_t> plane(bytes_per_line, 0);
            for (int x = 0; x < picture.width; ++x) {
                plane[static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(picture.at(x, y) >> shift);
            }
            rle_row(out, plane);
        }
    }
    return out;
}

} // namespace fixtures
