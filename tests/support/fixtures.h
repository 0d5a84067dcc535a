// Small picture files made in memory, one encoder per format the toolkit decodes.
#pragma once

#include "toolkit/testing/testing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;
using tk::testing::Pixels;

// The channels of a 0x00RRGGBB pixel.
inline std::uint8_t red(std::uint32_t rgb)
{
    return static_cast<std::uint8_t>(rgb >> 16);
}
inline std::uint8_t green(std::uint32_t rgb)
{
    return static_cast<std::uint8_t>(rgb >> 8);
}
inline std::uint8_t blue(std::uint32_t rgb)
{
    return static_cast<std::uint8_t>(rgb);
}
// The largest difference between two pixels in any one channel.
inline int channel_gap(std::uint32_t a, std::uint32_t b)
{
    return std::max(
        {std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

// A picture of w x h whose pixels cycle through four colours, so that a swapped
// row, column or channel shows.
Pixels four_colour(int w, int h);
// The picture's channels as R, G, B bytes, row by row.
std::vector<std::uint8_t> rgb_bytes(const Pixels& picture);
// A picture in one colour.
Pixels solid(int w, int h, std::uint32_t rgb);
// 8 x 8 blocks of one colour each, left to right and top to bottom: JPEG keeps
// such blocks nearly exact when every component is sampled at full resolution.
Pixels blocks(int columns, int rows, const std::vector<std::uint32_t>& colours);

enum class Jpeg : std::uint8_t { baseline, progressive, grey };
Bytes jpeg(const Pixels& picture, Jpeg kind);

enum class Png : std::uint8_t { rgb, rgba, paletted, sixteen_bit };
// rgba makes the pixels with x + y odd half transparent; sixteen_bit takes
// channels of 0 or 255 only, which stay exact through its linear encoding.
Bytes png(const Pixels& picture, Png kind);
// The PNG without its chunks that describe colours (gAMA, cHRM, sRGB, iCCP, cICP), as many
// writers leave a 16-bit file.
Bytes without_colour_chunks(const Bytes& png);

Bytes bmp24(const Pixels& picture);
// At most 256 distinct colours.
Bytes bmp8(const Pixels& picture);
// One frame per picture, all of the first one's size, at most four colours in
// all; each frame shows for delay_cs hundredths of a second, played once.
Bytes gif(const std::vector<Pixels>& frames, int delay_cs = 0);
// A 32-bit bitmap icon, or a cursor with its hot spot at (0, 0).
Bytes icon(const Pixels& picture, bool cursor);
// 8-bit paletted with run-length coding, at most 256 colours.
Bytes pcx8(const Pixels& picture);
// 24-bit: three planes of 8 bits, run-length coded.
Bytes pcx24(const Pixels& picture);

// Rewrites the size that a header claims, leaving the rest of the file as it is.
Bytes claim_jpeg_size(Bytes jpeg, int width, int height);
Bytes claim_png_size(Bytes png, std::uint32_t width, std::uint32_t height);
Bytes claim_bmp_size(Bytes bmp, std::int32_t width, std::int32_t height);
Bytes claim_gif_size(Bytes gif, std::uint16_t width, std::uint16_t height);

Bytes text(std::string_view content);

// The photo formats, each from its own library's encoder.
Bytes webp(const Pixels& picture);       // lossless
Bytes webp_lossy(const Pixels& picture); // as a camera or phone writes it, at quality 90
// Frames of one size, each shown for delay_ms, looping forever.
Bytes webp_animation(const std::vector<Pixels>& frames, int delay_ms);
// An animation of the one frame, as the container of an animation holds it.
Bytes webp_animation_of_one(const Pixels& frame);
// What the frames of an AVIF sequence say of how they are shown, in the order that applies
// them: a clean aperture, the crop of crop_width x crop_height at (crop_x, crop_y) (none for a
// width of 0), a turn of rotation x 90 degrees anticlockwise, and a mirror (0: the top and
// bottom exchanged, 1: the left and right; none for -1).
struct AvifTransforms {
    int crop_x = 0;
    int crop_y = 0;
    int crop_width = 0;
    int crop_height = 0;
    int rotation = 0;
    int mirror = -1;
};
// An AVIF image sequence with no still image besides it.
Bytes avif_sequence(const std::vector<Pixels>& frames, std::uint64_t delay_ms,
                    const AvifTransforms& transforms = {});
enum class HeifCodec : std::uint8_t { hevc, av1 }; // HEIC or AVIF
// What a HEIF file's colour box says: an ICC profile, else H.273 code points (0: no nclx box);
// and the light levels of its content (clli) and mastering display (mdcv), in cd/m² (0: none).
struct HeifColour {
    Bytes icc;
    int primaries = 0;
    int transfer = 0;
    std::uint16_t content_light = 0;
    std::uint32_t mastering_light = 0;
};
// Lossy at quality 95; an orientation other than 1 becomes the container's rotation and mirror.
Bytes heif(const Pixels& picture, HeifCodec codec, int orientation = 1,
           const HeifColour& colour = {});
// A HEIF grid of rows x columns cells that are all the one picture of a file that heif() made,
// at the size it was coded at; the grid declares width x height (in its header and its ispe).
Bytes heif_grid(const Bytes& tile, int rows, int columns, std::uint32_t width,
                std::uint32_t height);
// Lossless, with the orientation in the codestream header, in sRGB or with the ICC profile.
Bytes jxl(const Pixels& picture, int orientation = 1, const Bytes& icc = {});
// Lossless in sRGB, each pixel with its alpha from alpha (one value a pixel, colours not
// multiplied by it).
Bytes jxl_with_alpha(const Pixels& picture, const std::vector<std::uint8_t>& alpha);
// A grey picture of width x height whose one layer, of its own size, the codestream crops to.
Bytes jxl_layer(int width, int height, int layer_width, int layer_height);
// A JPEG, PNG or WebP file with an Exif block that records the orientation (1 to 8).
Bytes with_exif_orientation(const Bytes& file, int orientation);

Bytes claim_webp_size(Bytes webp, std::uint32_t width, std::uint32_t height);
Bytes claim_heif_size(Bytes heif, std::uint32_t width, std::uint32_t height);
// A JPEG XL codestream that holds nothing but a header claiming this size.
Bytes jxl_header(std::uint32_t width, std::uint32_t height);

// Profiles made with lcms2: matrix and tone curve, as cameras and phones write them.
enum class Gamut : std::uint8_t { srgb, display_p3, adobe_rgb, pro_photo, bt2020, grey_gamma_1_8 };
Bytes icc_profile(Gamut gamut);
// The file with the profile as its format carries it: in numbered APP2 parts of at most
// part_size bytes, in an iCCP chunk, or in an ICCP chunk.
Bytes with_jpeg_icc(const Bytes& jpeg, const Bytes& icc, std::size_t part_size = 65519);
Bytes with_png_icc(Bytes png, const Bytes& icc);
// The PNG with a chunk of this type and data right after IHDR.
Bytes with_png_chunk(Bytes png, std::string_view type, const Bytes& data);
Bytes with_webp_icc(const Bytes& webp, const Bytes& icc);
// A JPEG with an Exif block whose interoperability index, "R03", names Adobe RGB.
Bytes with_exif_adobe_rgb(const Bytes& jpeg);

// An AVIF still of 10-bit samples, each a block of 2 x 2 pixels, made with libavif's encoder at
// its lossless quantizer in BT.2020's YCbCr 4:4:4 at full range, with H.273 code points.
struct DeepColour {
    int primaries = 9;
    int transfer = 16;
};
// With premultiplied_alpha above 0, every pixel has that alpha (of 1023), its colours
// multiplied by it, as the file says.
Bytes avif_deep(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
                const DeepColour& colour, std::uint16_t premultiplied_alpha = 0);
// The same 10-bit samples as 16-bit RGB words, each a block of 2 x 2 pixels of a picture
// across x height: what the 16-bit files below hold.
std::vector<std::uint16_t>
sixteen_bit_blocks(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
                   std::uint32_t& across, std::uint32_t& height);
// The same 10-bit samples in a 16-bit PNG whose cICP chunk gives the code points.
Bytes png_deep(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
               const DeepColour& colour);
// And in a lossless 16-bit JPEG XL whose colour encoding has those primaries and transfer.
Bytes jxl_deep(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
               const DeepColour& colour);

} // namespace fixtures
