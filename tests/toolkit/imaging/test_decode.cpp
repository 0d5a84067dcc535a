// Decoding by content: every supported format, damaged and refused input, and image handles.
#include "tests/support/fixtures.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using fixtures::Bytes;
using fixtures::Pixels;
using namespace test_window;

// Sizes are checked first so the pixel loop never reads past either picture; ASSERT_LE stops at
// the first pixel out of tolerance, which returns from this helper only, so a bad decode reports
// one pixel rather than every one.
void expect_pixels_near(const Pixels& shown, const Pixels& expected, int tolerance)
{
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            ASSERT_LE(fixtures::channel_gap(shown.at(x, y), expected.at(x, y)), tolerance)
                << "at " << x << "," << y << std::hex << ": " << shown.at(x, y) << " for "
                << expected.at(x, y);
        }
    }
}

// The picture as sRGB shows its numbers taken as linear light.
Pixels lit(Pixels picture)
{
    // Each channel's byte is taken as linear light and encoded with the sRGB curve; e.g. 0x80 is
    // 0.502, giving 1.055 × 0.502^(1/2.4) − 0.055 ≈ 0.737, so 188 (0xBC).
    for (std::uint32_t& rgb : picture.rgb) {
        // Starting from zero drops the top byte, so only the three colour channels come out.
        std::uint32_t shown = 0;
        for (const int shift : {0, 8, 16}) {
            const double light = ((rgb >> shift) & 0xFFu) / 255.0;
            // At 8 bits only 0 falls below 0.0031308 (1/255 is about 0.0039), so every other value
            // takes the power branch.
            const double encoded =
                light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
            shown |= static_cast<std::uint32_t>(std::lround(encoded * 255)) << shift;
        }
        rgb = shown;
    }
    return picture;
}

// One picture to decode: its bytes, the pixels it must show and how far each channel may stray.
struct DecodeCase {
    const char* what;
    Bytes bytes;
    Pixels expected;
    // Lossy cases use flat blocks of colour and allow 2 to 4 per channel.
    int tolerance; // per channel; 0 for lossless formats
};

std::vector<DecodeCase> decodable_cases()
{
    using fixtures::Jpeg;
    using fixtures::Png;
    const Pixels lossless = fixtures::four_colour(5, 3);
    // The reversed copy makes the second GIF frame differ from the first, so the test can tell
    // which frame was decoded.
    Pixels reversed = lossless;
    std::ranges::reverse(reversed.rgb);
    const Pixels colour_blocks = fixtures::blocks(2, 2, {0xE02010, 0x1040C0, 0x30C060, 0xF0F0F0});
    const Pixels grey_blocks = fixtures::blocks(2, 1, {0x404040, 0xC8C8C8});
    const Pixels mid_tones = fixtures::blocks(2, 2, {0x202060, 0x808080, 0x3C6E9A, 0xD0A070});
    return {
        {"baseline JPEG", fixtures::jpeg(colour_blocks, Jpeg::baseline), colour_blocks, 4},
        {"progressive JPEG", fixtures::jpeg(colour_blocks, Jpeg::progressive), colour_blocks, 4},
        {"grey JPEG", fixtures::jpeg(grey_blocks, Jpeg::grey), grey_blocks, 2},
        {"PNG, RGB", fixtures::png(lossless, Png::rgb), lossless, 0},
        {"PNG, RGBA", fixtures::png(lossless, Png::rgba), lossless, 0},
        {"PNG, paletted", fixtures::png(lossless, Png::paletted), lossless, 0},
        {"PNG, 16 bits per channel", fixtures::png(lossless, Png::sixteen_bit), lossless, 0},
        // A 16-bit PNG as libpng's writer makes it says with gAMA that its samples are light;
        // without any such chunk they are sRGB's numbers, as writers mean them.
        {"PNG, 16 bits per channel, linear", fixtures::png(mid_tones, Png::sixteen_bit),
         lit(mid_tones), 2},
        {"PNG, 16 bits per channel, untagged",
         fixtures::without_colour_chunks(fixtures::png(mid_tones, Png::sixteen_bit)), mid_tones, 0},
        {"WebP animation of one frame", fixtures::webp_animation_of_one(lossless), lossless, 0},
        {"BMP, 24-bit", fixtures::bmp24(lossless), lossless, 0},
        {"BMP, 8-bit paletted", fixtures::bmp8(lossless), lossless, 0},
        {"GIF, 2 x 2", fixtures::gif({fixtures::four_colour(2, 2)}), fixtures::four_colour(2, 2),
         0},
        {"GIF, two frames: the first", fixtures::gif({lossless, reversed}), lossless, 0},
        {"icon", fixtures::icon(lossless, false), lossless, 0},
        {"cursor", fixtures::icon(lossless, true), lossless, 0},
        {"PCX, 8-bit paletted, run-length", fixtures::pcx8(lossless), lossless, 0},
        {"PCX, 24-bit", fixtures::pcx24(lossless), lossless, 0},
    };
}

using ToolkitDecoding = WindowTest;

TEST_F(ToolkitDecoding, EachFormatDecodesToItsSizeAndPixels)
{
    // The size comes from the handle that load_image returns, and the pixels from a separate
    // decode of the same bytes, so both paths are checked for each format.
    for (const DecodeCase& c : decodable_cases()) {
        SCOPED_TRACE(c.what);
        const tk::PictureBytes bytes(c.bytes);
        const tk::ImageHandle handle = tk::load_image(bytes);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(tk::image_width(plain_canvas, handle), c.expected.width);
        EXPECT_EQ(tk::image_height(plain_canvas, handle), c.expected.height);
        expect_pixels_near(tk::testing::decode(bytes), c.expected, c.tolerance);
        // Each handle is unloaded in its own iteration, so the cases do not pile up loaded images.
        tk::unload_image(handle);
    }
}

TEST_F(ToolkitDecoding, CutOffJpegShowsThePartThatArrivedAtItsFullSize)
{
    std::vector<std::uint32_t> colours;
    // Each step adds 3 to red, 2 to green and 1 to blue; at i = 63 red is 0x10 + 189 = 0xCD, so no
    // channel carries into the next and all 64 colours differ.
    for (std::uint32_t i = 0; i < 64; ++i) {
        colours.push_back(0x102030 + i * 0x030201);
    }
    const Pixels picture = fixtures::blocks(8, 8, colours);
    Bytes bytes = fixtures::jpeg(picture, fixtures::Jpeg::baseline);
    // The cut is measured from the start-of-scan marker 0xFF 0xDA, so the headers stay whole and
    // only the coded data is halved.
    const auto scan = std::ranges::search(bytes, Bytes{0xFF, 0xDA}).begin();
    ASSERT_NE(scan, bytes.end());
    const auto scan_at = static_cast<std::size_t>(scan - bytes.begin());
    // Half of the scan data is kept; the checks below read only the first row of blocks, which
    // lies in the half that arrived.
    bytes.resize(scan_at + (bytes.size() - scan_at) / 2);

    const tk::PictureBytes cut(bytes);
    const tk::ImageHandle handle = tk::load_image(cut);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(tk::image_width(plain_canvas, handle), 64);
    EXPECT_EQ(tk::image_height(plain_canvas, handle), 64);
    const Pixels shown = tk::testing::decode(cut);
    ASSERT_EQ(shown.width, 64);
    for (int x = 0; x < 64; x += 8) {
        // Each block's centre pixel is compared, away from its edges, where compression blurs
        // neighbouring colours together.
        EXPECT_LE(fixtures::channel_gap(shown.at(x + 4, 4), picture.at(x + 4, 4)), 4)
            << "block " << x;
    }
    tk::unload_image(handle);
}

// 30000 x 20000 at 1/2 is still over 100 million pixels; at 1/4 it is 7500 x 5000. A JPEG of
// 60000 x 60000 is past what a reduction serves: libjpeg would read every block of it.
TEST_F(ToolkitDecoding, JpegClaimingAHugeSizeDecodesReducedToFitOrIsRefused)
{
    const Bytes small = fixtures::jpeg(fixtures::solid(8, 8, 0x808080), fixtures::Jpeg::grey);
    const tk::ImageHandle handle =
        tk::load_image(tk::PictureBytes(fixtures::claim_jpeg_size(small, 30000, 20000)));
    ASSERT_NE(handle, 0u);
    // 30000 × 20000 halved is 15000 × 10000, still 150 million pixels; quartered it is 7500 ×
    // 5000, 37.5 million, which is accepted.
    EXPECT_EQ(tk::image_width(plain_canvas, handle), 7500);
    EXPECT_EQ(tk::image_height(plain_canvas, handle), 5000);
    tk::unload_image(handle);
    // No reduction is expected to serve 60000 × 60000, so the load gives handle 0.
    EXPECT_EQ(tk::load_image(tk::PictureBytes(fixtures::claim_jpeg_size(small, 60000, 60000))), 0u);
}

TEST_F(ToolkitDecoding, RefusesWhatIsNotAPictureOrIsTooLarge)
{
    const Pixels picture = fixtures::four_colour(2, 2);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", fixtures::text("no picture here, just words\n")},
        {"XPM", fixtures::text("/* XPM */\nstatic char *p[] = {\"1 1 1 1\", \"a c #FF0000\", "
                               "\"a\"};\n")},
        {"PPM, plain", fixtures::text("P3\n1 1\n255\n255 0 0\n")},
        {"PPM, raw", fixtures::text("P6\n1 1\n255\n\xFF\x01\x01")},
        {"XBM", fixtures::text("#define p_width 1\n#define p_height 1\n"
                               "static char p_bits[] = {0x01};\n")},
        {"PNG claiming 60000 x 60000",
         fixtures::claim_png_size(fixtures::png(picture, fixtures::Png::rgb), 60000, 60000)},
        {"BMP claiming 60000 x 60000",
         fixtures::claim_bmp_size(fixtures::bmp24(picture), 60000, 60000)},
        {"GIF claiming 60000 x 60000",
         fixtures::claim_gif_size(fixtures::gif({picture}), 60000, 60000)},
    };
    // Each refused input must fail both ways: load_image gives handle 0 and a decode gives a
    // picture of width 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tk::PictureBytes bytes(c.bytes);
        EXPECT_EQ(tk::load_image(bytes), 0u);
        EXPECT_EQ(tk::testing::decode(bytes).width, 0);
    }
}

TEST_F(ToolkitDecoding, HandlesMeasureUntilUnloaded)
{
    const tk::PictureBytes bytes(fixtures::bmp24(fixtures::four_colour(5, 3)));
    const tk::ImageHandle first = tk::load_image(bytes);
    // Two loads of the same bytes must give two distinct handles, so unloading one leaves the
    // other measurable.
    const tk::ImageHandle second = tk::load_image(bytes);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);

    // Handle 0 and a handle never handed out are ignored; the check that follows shows the first
    // handle is still loaded.
    tk::unload_image(0);
    tk::unload_image(first + second + 1000); // never handed out
    EXPECT_EQ(tk::image_width(plain_canvas, first), 5);

    tk::unload_image(first);
    // Once unloaded, a handle measures 0 by 0 instead of failing.
    EXPECT_EQ(tk::image_width(plain_canvas, first), 0);
    EXPECT_EQ(tk::image_height(plain_canvas, first), 0);
    tk::unload_image(first); // a second unload of the same handle is ignored too
    EXPECT_EQ(tk::image_width(plain_canvas, second), 5);
    EXPECT_EQ(tk::image_height(plain_canvas, second), 3);
    tk::unload_image(second);
    EXPECT_EQ(tk::image_height(plain_canvas, second), 0);
}

} // namespace
