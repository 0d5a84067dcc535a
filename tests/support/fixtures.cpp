// Test pictures made with libjpeg and libpng, and headers rewritten to claim other sizes.
#include "tests/support/fixtures.h"

#include <algorithm>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace fixtures {

namespace {

// Writes value big-endian over the four bytes from at. Those bytes must already exist, since the
// vector is not grown.
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The first frame header (SOF0 or SOF2) of a JPEG file.
std::size_t frame_header(const Bytes& jpeg)
{
    // Starts at 2, past the SOI marker, and looks for FF C0 or FF C2. The bound keeps the bytes up
    // to the width (at + 8) in range for claim_jpeg_size. Throws when none is found.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            return i;
        }
    }
    throw std::runtime_error("no frame header");
}

} // namespace

Pixels four_colour(int w, int h)
{
    static constexpr std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    Pixels picture{w, h, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // x / 2 + y keeps each colour two pixels wide and shifts the cycle by one colour per
            // row: (3, 1) gives 1 + 1 = 2, blue.
            picture.rgb.push_back(colours[(x / 2 + y) % 4]);
        }
    }
    return picture;
}

Pixels solid(int w, int h, std::uint32_t rgb)
{
    // One copy of rgb for each of the w * h pixels.
    return {w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), rgb)};
}

Pixels blocks(int columns, int rows, const std::vector<std::uint32_t>& colours)
{
    Pixels picture{columns * 8, rows * 8, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Blocks are indexed row by row, so colours needs at least columns * rows entries.
            // Pixel (9, 17) of a chart two blocks wide is block 2 * 2 + 1 = 5.
            picture.rgb.push_back(colours[static_cast<std::size_t>(y / 8 * columns + x / 8)]);
        }
    }
    return picture;
}

Bytes jpeg(const Pixels& picture, Jpeg kind)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest lets the library allocate and grow the output. out and size hold the file only
    // after jpeg_finish_compress, and the buffer is released with free below.
    jpeg_mem_dest(&cinfo, &out, &size);

    const bool grey = kind == Jpeg::grey;
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults must come after in_color_space and input_components are set, since it
    // derives the components from them. The quality and sampling set next override its defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    // Full-resolution chroma, so that each 8 x 8 block keeps its own colour.
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (kind == Jpeg::progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width * cinfo.input_components));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.at(x, y);
            const auto at = static_cast<std::size_t>(x);
            if (grey) {
                // A grey JPEG keeps only the green channel of each pixel.
                row[at] = green(rgb);
            } else {
                row[3 * at] = red(rgb);
                row[3 * at + 1] = green(rgb);
                row[3 * at + 2] = blue(rgb);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out before the library's buffer is freed.
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

Bytes png(const Pixels& picture, Png kind)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);

    std::vector<std::uint8_t> samples;
    std::vector<std::uint16_t> wide;
    std::vector<std::uint8_t> colour_map;
    const void* buffer = nullptr;
    const void* map = nullptr;
    switch (kind) {
    case Png::rgb:
    case Png::rgba:
        image.format = kind == Png::rgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t rgb = picture.at(x, y);
                samples.insert(samples.end(), {red(rgb), green(rgb), blue(rgb)});
                if (kind == Png::rgba) {
                    // Pixels with odd x + y get alpha 128 and the rest 255: (0, 0) is opaque and
                    // (1, 0) half transparent.
                    samples.push_back((x + y) % 2 != 0 ? 128 : 255);
                }
            }
        }
        buffer = samples.data();
        break;
    case Png::paletted: {
        std::vector<std::uint32_t> colours;
        for (const std::uint32_t rgb : picture.rgb) {
            // The palette grows in first-seen order. The index is taken before a new colour is
            // appended, so for a new colour found - begin equals colours.size(), which is the
            // index it then gets.
            const auto found = std::ranges::find(colours, rgb);
            samples.push_back(static_cast<std::uint8_t>(found - colours.begin()));
            if (found == colours.end()) {
                colours.push_back(rgb);
                colour_map.insert(colour_map.end(), {red(rgb), green(rgb), blue(rgb)});
            }
        }
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(colours.size());
        buffer = samples.data();
        map = colour_map.data();
        break;
    }
    case Png::sixteen_bit:
        image.format = PNG_FORMAT_LINEAR_RGB;
        for (const std::uint32_t rgb : picture.rgb) {
            for (const std::uint8_t channel : {red(rgb), green(rgb), blue(rgb)}) {
                // Multiplying by 257 maps 0 to 0 and 255 to 65535.
                wide.push_back(static_cast<std::uint16_t>(channel * 257));
            }
        }
        buffer = wide.data();
        break;
    }
    png_alloc_size_t size = 0;
    // With no buffer, the first call only reports the size needed. The second call writes into a
    // buffer of that size, and size then holds the bytes written, which the resize below keeps. A
    // row stride of 0 takes the format's packed stride; map stays null for every kind but
    // paletted.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, map)) {
        throw std::runtime_error(image.message);
    }
    Bytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, buffer, 0, map)) {
        throw std::runtime_error(image.message);
    }
    bytes.resize(size);
    return bytes;
}

Bytes without_colour_chunks(const Bytes& png)
{
    constexpr std::size_t signature = 8;
    Bytes kept(png.begin(), png.begin() + signature);
    // A chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, hence the 12. A length
    // that runs past the file is cut at its end, and trailing bytes shorter than 12 are dropped.
    for (std::size_t at = signature; at + 12 <= png.size();) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::size_t end = std::min(png.size(), at + 12 + length);
        // Only these five types are left out; every other chunk, IEND included, is copied with its
        // CRC as it is.
        if (type != "gAMA" && type != "cHRM" && type != "sRGB" && type != "iCCP" &&
            type != "cICP") {
            kept.insert(kept.end(), png.begin() + static_cast<std::ptrdiff_t>(at),
                        png.begin() + static_cast<std::ptrdiff_t>(end));
        }
        at = end;
    }
    return kept;
}

Bytes claim_jpeg_size(Bytes jpeg, int width, int height)
{
    const std::size_t at = frame_header(jpeg);
    // After the marker, the two-byte length and the precision byte, SOF holds the height and then
    // the width, each as two big-endian bytes.
    jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[at + 6] = static_cast<std::uint8_t>(height);
    jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[at + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

Bytes claim_png_size(Bytes png, std::uint32_t width, std::uint32_t height)
{
    // IHDR is the first chunk: its data starts at 16 and its CRC over type and data at 29.
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    // The CRC is recomputed over IHDR's type and its 13 data bytes (offsets 12 to 28), so the
    // chunk still checks out with its new size.
    put_be32(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

Bytes claim_bmp_size(Bytes bmp, std::int32_t width, std::int32_t height)
{
    // The BMP header holds the width at 18 and the height at 22, each 32 bits with the least
    // significant byte first.
    for (int i = 0; i < 4; ++i) {
        bmp[18 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (8 * i));
        bmp[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    return bmp;
}

Bytes claim_gif_size(Bytes gif, std::uint16_t width, std::uint16_t height)
{
    // GIF's logical screen width and height follow the 6-byte signature, each 16 bits with the low
    // byte first.
    gif[6] = static_cast<std::uint8_t>(width);
    gif[7] = static_cast<std::uint8_t>(width >> 8);
    gif[8] = static_cast<std::uint8_t>(height);
    gif[9] = static_cast<std::uint8_t>(height >> 8);
    return gif;
}

Bytes text(std::string_view content)
{
    // One byte for each character, with no terminator added.
    return {content.begin(), content.end()};
}

} // namespace fixtures
