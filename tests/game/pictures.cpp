// Test pictures: hand-written BMP and GIF encoders, PNG through libpng's simplified API.
#include "tests/game/pictures.h"

#include "ids/controls.h"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tavelin_test {

namespace {

// Little-endian, low byte first; only the low 16 bits of value are kept.
void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

// Takes the low 8 bits after the shift: on 0x00RRGGBB, shift 16 gives RR and shift 0 gives BB.
std::uint8_t channel(std::uint32_t rgb, int shift)
{
    return static_cast<std::uint8_t>(rgb >> shift);
}

// GIF image data for a picture of one colour index, written so that the codes
// never grow past 3 bits: a clear code before every two pixels keeps the
// decoder's table from filling.
std::vector<std::uint8_t> flat_lzw_data(int pixels, unsigned index)
{
    // With a minimum code size of 2, codes 0 to 3 are colours, 4 is clear and 5 is end.
    constexpr unsigned clear = 4;
    constexpr unsigned end = 5;
    std::vector<std::uint8_t> packed;
    unsigned bits = 0;
    int used = 0;
    // Packs codes least significant bit first, as GIF requires. Clear 4 and then index 1 give bits
    // 4 | 1 << 3 = 12 with 6 used; a further clear gives 12 | 4 << 6 = 268 with 9 used, so byte 12
    // goes out and 1 bit remains.
    const auto emit = [&](unsigned code) {
        bits |= code << used;
        used += 3;
        while (used >= 8) {
            packed.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            used -= 8;
        }
    };
    // For 3 pixels the codes are clear, index, index, clear, index, then end: 18 bits, or 3 bytes.
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0) {
            emit(clear);
        }
        emit(index);
    }
    emit(end);
    // The last partial byte goes out with its high bits zero.
    if (used > 0) {
        packed.push_back(static_cast<std::uint8_t>(bits));
    }
    // Data is split into sub-blocks of at most 255 bytes, each led by its length; the zero pushed
    // at the end closes the sequence.
    std::vector<std::uint8_t> blocks{2}; // LZW minimum code size
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        blocks.push_back(static_cast<std::uint8_t>(length));
        blocks.insert(blocks.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                      packed.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    blocks.push_back(0);
    return blocks;
}

} // namespace

// x and y are multiplied by constants, combined with xor and folded with the high bits, and the
// low 24 bits are kept as 0x00RRGGBB.
Pixels pattern(int width, int height)
{
    Pixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t v = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                              static_cast<std::uint32_t>(y) * 0x85EBCA77u;
            v ^= v >> 15;
            pixels.rgb.push_back(v & 0xFFFFFFu);
        }
    }
    return pixels;
}

// Row by row, left to right: the same order in which pattern fills its pixels.
Pixels crop(const Pixels& whole, int x, int y, int width, int height)
{
    Pixels part{width, height, {}};
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            part.rgb.push_back(whole.at(column, row));
        }
    }
    return part;
}

// Sizes are compared too, so the same pixel list in another shape does not match.
bool same_pixels(const Pixels& a, const Pixels& b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

bool flat(const Pixels& pixels, std::uint32_t rgb)
{
    return !pixels.rgb.empty() && std::all_of(pixels.rgb.begin(), pixels.rgb.end(),
                                              [rgb](std::uint32_t pixel) { return pixel == rgb; });
}

// Each row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, so a stride of 16.
tk::PictureBytes bmp_file(const Pixels& pixels)
{
    const auto width = static_cast<std::uint32_t>(pixels.width);
    const auto height = static_cast<std::uint32_t>(pixels.height);
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    // The 14-byte file header plus the 40-byte info header; there is no palette, so pixel data
    // starts at 54.
    const std::uint32_t offset = 14 + 40;
    std::vector<std::uint8_t> file{'B', 'M'};
    put32(file, offset + stride * height);
    put32(file, 0);
    put32(file, offset);
    put32(file, 40);
    put32(file, width);
    put32(file, height); // rows bottom-up
    // One plane, 24 bits per pixel, no compression, the image size, 2835 pixels per metre on both
    // axes, and no palette counts.
    put16(file, 1);
    put16(file, 24);
    put32(file, 0);
    put32(file, stride * height);
    put32(file, 2835);
    put32(file, 2835);
    put32(file, 0);
    put32(file, 0);
    // The bottom row comes first, each pixel as blue, green, red, and each row ends with zero
    // padding up to the stride.
    for (int y = pixels.height - 1; y >= 0; --y) {
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t rgb = pixels.at(x, y);
            file.insert(file.end(), {channel(rgb, 0), channel(rgb, 8), channel(rgb, 16)});
        }
        file.resize(file.size() + (stride - width * 3), 0);
    }
    return tk::PictureBytes(std::move(file));
}

// Packed RGB rows with no padding; a stride of 0 lets libpng work it out from the width. The first
// call only measures the size, the second writes, and the file is then trimmed to the size
// written.
tk::PictureBytes png_file(const Pixels& pixels)
{
    std::vector<std::uint8_t> rows;
    for (const std::uint32_t rgb : pixels.rgb) {
        rows.insert(rows.end(), {channel(rgb, 16), channel(rgb, 8), channel(rgb, 0)});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr) == 0) {
        throw std::runtime_error(image.message);
    }
    std::vector<std::uint8_t> file(size);
    if (png_image_write_to_memory(&image, file.data(), &size, 0, rows.data(), 0, nullptr) == 0) {
        throw std::runtime_error(image.message);
    }
    file.resize(size);
    return tk::PictureBytes(std::move(file));
}

tk::PictureBytes two_frame_gif(int width, int height, std::uint32_t first, std::uint32_t second)
{
    std::vector<std::uint8_t> file{'G', 'I', 'F', '8', '9', 'a'};
    put16(file, static_cast<unsigned>(width));
    put16(file, static_cast<unsigned>(height));
    // 0xF1 marks a global table; its size field 1 gives 2^(1+1) = 4 entries: first, second and two
    // black ones.
    file.insert(file.end(), {0xF1, 0, 0}); // a global table of 4 colours
    for (const std::uint32_t rgb : {first, second, 0u, 0u}) {
        file.insert(file.end(), {channel(rgb, 16), channel(rgb, 8), channel(rgb, 0)});
    }
    const std::uint8_t looping[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                    'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    file.insert(file.end(), std::begin(looping), std::end(looping));
    // Each frame covers the whole screen from (0, 0) with no local table, and is filled with index
    // 0 for the first frame and 1 for the second.
    for (const unsigned index : {0u, 1u}) {
        file.insert(file.end(), {0x21, 0xF9, 4, 0x04, 5, 0, 0, 0}); // 50 ms, kept
        file.push_back(0x2C);
        put16(file, 0);
        put16(file, 0);
        put16(file, static_cast<unsigned>(width));
        put16(file, static_cast<unsigned>(height));
        file.push_back(0);
        const std::vector<std::uint8_t> data = flat_lzw_data(width * height, index);
        file.insert(file.end(), data.begin(), data.end());
    }
    // The trailer byte ends the file.
    file.push_back(0x3B);
    return tk::PictureBytes(std::move(file));
}

TempFolder::TempFolder()
{
    // mkdtemp replaces XXXXXX in the buffer itself and creates the folder, so name then holds the
    // real path; a failure throws.
    std::string name = (std::filesystem::temp_directory_path() / "tavelin-test-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = name;
}

TempFolder::~TempFolder()
{
    // Errors are swallowed, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const tk::PictureBytes& bytes) const
{
    const std::filesystem::path file = path_ / name;
    // An existing file of that name is overwritten.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

// Decodes the picture set on tile k's control at the moment of the call.
Pixels tile_picture(int k)
{
    return tk::testing::decode(
        tk::get_property(ids::tile_controls[k - 1], tk::Property::picture).picture());
}

// Piece k lies at column (k - 1) % 3 and row (k - 1) / 3. With k = 5, w = 100 and h = 80, it is
// cut from (100, 80). The check stops at the first tile that differs.
bool dealt(const Pixels& whole, int w, int h)
{
    for (int k = 1; k <= 12; ++k) {
        if (!same_pixels(tile_picture(k), crop(whole, (k - 1) % 3 * w, (k - 1) / 3 * h, w, h))) {
            return false;
        }
    }
    return true;
}

} // namespace tavelin_test
