// Checks the embedded window background, button faces and icon: the format and size each
// control expects, and that each shows its subject.
#include "assets/assets.h"
#include "tests/assets/picture_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using asset_checks::decode_jpeg;
using asset_checks::decode_png;
using asset_checks::Image;
using asset_checks::JpegLayout;
using asset_checks::walk_markers;
using Bytes = std::span<const std::uint8_t>;

// Reads two bytes as a big-endian number, so the bytes 0x01 0x2C give 300; the caller keeps at + 1
// inside the span.
int big16(Bytes b, std::size_t at)
{
    return b[at] << 8 | b[at + 1];
}
// Joins two big16 halves, high half first; this is how the PNG header stores its width and height.
long big32(Bytes b, std::size_t at)
{
    return static_cast<long>(big16(b, at)) << 16 | big16(b, at + 2);
}
// Little-endian, the byte order of the icon and bitmap headers: the bytes 0x28 0x00 give 40.
int little16(Bytes b, std::size_t at)
{
    return b[at] | b[at + 1] << 8;
}
// Low half first, so the bytes 0x28 0x00 0x00 0x00 give 40, the size of a BITMAPINFOHEADER.
long little32(Bytes b, std::size_t at)
{
    return little16(b, at) | static_cast<long>(little16(b, at + 2)) << 16;
}

// Mean luma of the size x size block whose top-left corner is (left, top).
double block_luma(const Image& image, int left, int top, int size)
{
    // Sums size * size lumas and divides by their count; the block must lie wholly inside the
    // image, because Image::at does not check its arguments.
    double total = 0;
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            total += image.luma(x, y);
        }
    }
    return total / (size * size);
}

// The marker walk and the decoder are checked separately: the walk proves the file is a single
// baseline frame, and the decode proves libjpeg reads it at the size its header states.
TEST(SkinPictures, JpegFacesAreBaselineFilesOfTheirSize)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int width;
        int height;
    };
    // Each 2x entry is exactly twice its 1x entry in both directions, which
    // TwiceSizedPicturesShowTheirOriginals also relies on.
    for (const Case& c : {Case{"window_background", assets::window_background, 495, 531},
                          Case{"reshuffle_normal", assets::reshuffle_normal, 60, 60},
                          Case{"reshuffle_pressed", assets::reshuffle_pressed, 60, 60},
                          Case{"close_normal", assets::close_normal, 30, 30},
                          Case{"close_active", assets::close_active, 30, 30},
                          Case{"window_background_2x", assets::window_background_2x, 990, 1062},
                          Case{"reshuffle_normal_2x", assets::reshuffle_normal_2x, 120, 120},
                          Case{"reshuffle_pressed_2x", assets::reshuffle_pressed_2x, 120, 120},
                          Case{"close_normal_2x", assets::close_normal_2x, 60, 60},
                          Case{"close_active_2x", assets::close_active_2x, 60, 60}}) {
        SCOPED_TRACE(c.name);
        const JpegLayout layout = walk_markers(c.bytes);
        EXPECT_TRUE(layout.complete);
        EXPECT_EQ(layout.frames, std::vector<int>{0xC0}); // SOF0: baseline sequential
        EXPECT_EQ(layout.precision, 8);
        EXPECT_EQ(layout.components, 3);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        const Image image = decode_jpeg(c.bytes);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
}

TEST(SkinPictures, HoverFacesAreOpaqueRgbaPngs)
{
    for (const auto& [png, side] : {std::pair{Bytes{assets::reshuffle_hover}, 60},
                                    std::pair{Bytes{assets::reshuffle_hover_2x}, 120}}) {
        SCOPED_TRACE(side);
        // 33 bytes is the signature (8), the first chunk's length and type (8), IHDR's 13 data
        // bytes and its CRC (4), so every offset read below lies inside the file.
        ASSERT_GE(png.size(), 33U);
        constexpr std::array<std::uint8_t, 8> signature{0x89, 'P',  'N',  'G',
                                                        '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
        // IHDR must be the first chunk, so its type sits right after the signature and the four
        // length bytes.
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(big32(png, 16), side);
        EXPECT_EQ(big32(png, 20), side);
        EXPECT_EQ(png[24], 8); // bit depth
        // Colour type 6 with bit depth 8 means four bytes a pixel, the layout the hover face is
        // expected to have.
        EXPECT_EQ(png[25], 6); // colour type: RGB with alpha

        const Image image = decode_png(png);
        ASSERT_EQ(image.width, side);
        ASSERT_EQ(image.height, side);
        long translucent = 0;
        // decode_png always yields RGBA, so alpha is every fourth sample starting at index 3; one
        // pixel short of 255 makes the count nonzero.
        for (std::size_t i = 3; i < image.samples.size(); i += 4) {
            translucent += image.samples[i] != 255;
        }
        EXPECT_EQ(translucent, 0);
    }
}

// A picture at twice the size shows what its original shows: block for block, its mean
// brightness comes within a few levels of the original's.
TEST(SkinPictures, TwiceSizedPicturesShowTheirOriginals)
{
    struct Case {
        const char* name;
        Bytes original;
        Bytes twice;
        bool png;
    };
    for (const Case& c :
         {Case{"window_background", assets::window_background, assets::window_background_2x, false},
          Case{"reshuffle_normal", assets::reshuffle_normal, assets::reshuffle_normal_2x, false},
          Case{"reshuffle_hover", assets::reshuffle_hover, assets::reshuffle_hover_2x, true},
          Case{"reshuffle_pressed", assets::reshuffle_pressed, assets::reshuffle_pressed_2x, false},
          Case{"close_normal", assets::close_normal, assets::close_normal_2x, false},
          Case{"close_active", assets::close_active, assets::close_active_2x, false}}) {
        SCOPED_TRACE(c.name);
        // The flag picks the decoder, because the hover faces are PNG and every other face is
        // JPEG.
        const Image one = c.png ? decode_png(c.original) : decode_jpeg(c.original);
        const Image two = c.png ? decode_png(c.twice) : decode_jpeg(c.twice);
        // The block mapping below needs an exact doubling; with any other size a 6 x 6 block would
        // no longer cover the same area as its 3 x 3 original.
        ASSERT_EQ(two.width, 2 * one.width);
        ASSERT_EQ(two.height, 2 * one.height);
        // Blocks of 3 x 3 original pixels: text is hinted afresh at each size, so its strokes
        // may lie a pixel apart.
        constexpr int block = 3;
        double gap = 0;
        int blocks = 0;
        // Trailing rows or columns narrower than a block are skipped; every size listed here
        // divides by 3 (495 gives 165 columns of blocks, 531 gives 177 rows), so nothing is lost.
        for (int y = 0; y + block <= one.height; y += block) {
            for (int x = 0; x + block <= one.width; x += block) {
                // The original block at (x, y) of side 3 covers the same area as the doubled block
                // at (2x, 2y) of side 6: original (3, 6) pairs with (6, 12).
                gap += std::abs(block_luma(two, 2 * x, 2 * y, 2 * block) -
                                block_luma(one, x, y, block));
                ++blocks;
            }
        }
        // The bound is on the mean over all blocks, so a few blocks that differ strongly can pass
        // when the rest agree.
        EXPECT_LT(gap / blocks, 8.0); // 4.8 at most; another face would be tens apart
    }
}

TEST(SkinPictures, BackgroundIsAVignetteUnderAGreenTitle)
{
    const Image image = decode_jpeg(assets::window_background);
    ASSERT_EQ(image.width, 495);
    // The centre block covers x 240..255 and y 245..260, about the middle of the 495-wide picture.
    const double centre = block_luma(image, 240, 245, 16);
    // Each 16-pixel block lies against the picture's edge (479 + 16 reaches the last column, 494),
    // and each must be more than 40 levels darker than the centre.
    for (const auto& [x, y] : {std::pair{0, 0}, {479, 0}, {0, 489}, {479, 489}, {0, 515}}) {
        EXPECT_LT(block_luma(image, x, y, 16), centre - 40) << "corner at " << x << "," << y;
    }
    // The title is the only green: it must read centred over the 500-wide window and
    // stay clear of the status line at y 59.
    int count = 0;
    // The bounds start outside the picture, so the first green pixel sets them; if none is found,
    // right stays -1 and the width check fails together with the count.
    int left = image.width;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int r = image.at(x, y, 0);
            const int g = image.at(x, y, 1);
            const int b = image.at(x, y, 2);
            // A pixel counts as green only when green exceeds both red and blue by more than 50:
            // (40, 120, 50) counts, while (100, 140, 100) does not.
            if (g > r + 50 && g > b + 50) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_GT(count, 400);
    // Takes the middle of the green bounding box, not the mean of the green pixels, so a lopsided
    // glyph shape does not move it.
    EXPECT_NEAR((left + right) / 2.0, 250, 6);
    EXPECT_GT(right - left, 80);
    EXPECT_LT(bottom, 59);
}

// A face: its ground at the top-left inside the bevel, its caption or cross drawn in ink.
struct Face {
    const char* name;
    // Decoded before the checks; when decoding fails the image is empty, and the width assertion
    // in expect_ground_and_ink stops that face.
    Image image;
    double ground_min, ground_max; // luma of the ground
    int warmth_min, warmth_max;    // red minus blue of the ground: brown is warm, grey 0
    double ink_min, ink_max;       // luma of the extreme pixel on the ink's side
};

// The ink's direction comes from ink_min against the sampled ground: the normal face has ground at
// most 80 and ink_min 185, so its brightest pixel is taken, while the pressed face has ink_min 0,
// so its darkest is taken.
void expect_ground_and_ink(const Face& f, int inset)
{
    SCOPED_TRACE(f.name);
    // This assertion returns from the helper only, not from the test; it keeps the scanned
    // interior non-empty.
    ASSERT_GT(f.image.width, 2 * inset);
    const double ground = f.image.luma(inset, inset);
    const int warmth = f.image.at(inset, inset, 0) - f.image.at(inset, inset, 2);
    EXPECT_GE(ground, f.ground_min);
    EXPECT_LE(ground, f.ground_max);
    EXPECT_GE(warmth, f.warmth_min);
    EXPECT_LE(warmth, f.warmth_max);
    const bool light_ink = f.ink_min > ground;
    // Starting from the ground itself keeps the extreme from ever landing on the wrong side of the
    // ground.
    double extreme = ground;
    for (int y = inset; y < f.image.height - inset; ++y) {
        for (int x = inset; x < f.image.width - inset; ++x) {
            const double l = f.image.luma(x, y);
            extreme = light_ink ? std::max(extreme, l) : std::min(extreme, l);
        }
    }
    EXPECT_GE(extreme, f.ink_min);
    EXPECT_LE(extreme, f.ink_max);
}

// Pixels nearer in luma to the face's ink than to its ground, inside the bevel.
std::vector<bool> ink_mask(const Image& image, double ink, int inset)
{
    // The mask runs row by row over the interior, so masks of two faces of the same size line up
    // pixel for pixel; a pixel at equal distance from ink and ground counts as ground.
    const double ground = image.luma(inset, inset);
    std::vector<bool> mask;
    for (int y = inset; y < image.height - inset; ++y) {
        for (int x = inset; x < image.width - inset; ++x) {
            const double l = image.luma(x, y);
            mask.push_back(std::abs(l - ink) < std::abs(l - ground));
        }
    }
    return mask;
}

TEST(SkinPictures, ReshuffleFacesShowOneCaptionInTheirColours)
{
    const std::vector<Face> faces{
        {"normal: light grey on dark brown", decode_jpeg(assets::reshuffle_normal), 0, 80, 15, 255,
         185, 235},
        {"hover: white on grey-brown", decode_png(assets::reshuffle_hover), 95, 180, 0, 60, 245,
         255},
        {"pressed: black on grey", decode_jpeg(assets::reshuffle_pressed), 110, 210, -8, 8, 0, 35},
    };
    constexpr int inset = 5; // past the bevel
    // Nominal ink lumas, in the same order as faces: light grey, white, black.
    const std::vector<double> inks{210, 255, 0};
    // Every face's caption is compared with the normal face's, so face 0 is compared with itself
    // and always gives zero disagreement.
    const std::vector<bool> normal_mask = ink_mask(faces[0].image, inks[0], inset);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        expect_ground_and_ink(faces[i], inset);
        const std::vector<bool> mask = ink_mask(faces[i].image, inks[i], inset);
        const auto ink = std::count(mask.begin(), mask.end(), true);
        EXPECT_GT(ink, 200) << faces[i].name; // four characters' strokes
        EXPECT_LT(ink, 1200) << faces[i].name;
        // Masks match in size only when faces share a size and inset; all three are 60 x 60, as
        // the baseline test requires.
        ASSERT_EQ(mask.size(), normal_mask.size());
        long disagree = 0;
        for (std::size_t p = 0; p < mask.size(); ++p) {
            disagree += mask[p] != normal_mask[p];
        }
        // With 600 ink pixels, fewer than 60 may differ; a caption shifted by a pixel or spelt
        // differently goes far past that.
        EXPECT_LT(disagree, ink / 10) << faces[i].name << ": the caption differs from normal";
    }
}

TEST(SkinPictures, CloseFacesShowACrossOnTheirGround)
{
    const std::vector<Face> faces{
        {"normal: white cross on dark brown", decode_jpeg(assets::close_normal), 0, 80, 15, 255,
         230, 255},
        {"active: dark cross on brown", decode_jpeg(assets::close_active), 90, 170, 30, 255, 0, 50},
    };
    // Close faces are 30 x 30, with a one-pixel bevel.
    constexpr int inset = 1;
    for (const Face& f : faces) {
        expect_ground_and_ink(f, inset);
        // The cross runs corner to corner through the middle of the face.
        const double ground = f.image.luma(inset, inset);
        // These points lie on both diagonals of the 30-pixel face, so both strokes of the cross
        // must differ from the ground by more than 80 levels.
        for (const auto& [x, y] : {std::pair{10, 10}, {14, 14}, {19, 19}, {19, 10}, {10, 19}}) {
            EXPECT_GT(std::abs(f.image.luma(x, y) - ground), 80)
                << f.name << " at " << x << "," << y;
        }
        // Points at the middle of each edge are off both diagonals and must match the ground
        // within 20 levels.
        for (const auto& [x, y] : {std::pair{14, 3}, {3, 14}, {26, 14}, {14, 26}}) {
            EXPECT_LT(std::abs(f.image.luma(x, y) - ground), 20)
                << f.name << " at " << x << "," << y;
        }
    }
}

constexpr int icon_side = 64;
// 6 bytes of ICONDIR plus one 16-byte entry, so the image data starts at byte 22.
constexpr std::size_t icon_dir_size = 6 + 16; // ICONDIR and its one ICONDIRENTRY
constexpr std::size_t dib_header_size = 40;   // BITMAPINFOHEADER
// 64 pixels of 3 bytes is 192 bytes, already a multiple of four, so the rows carry no padding.
constexpr std::size_t colour_stride = std::size_t{icon_side} * 3;
constexpr std::size_t mask_stride = 8; // 64 bits, already a multiple of four bytes
// 40 + (192 + 8) * 64 = 12840 bytes for the image, and 12862 for the whole file.
constexpr std::size_t icon_image_size = dib_header_size + (colour_stride + mask_stride) * icon_side;

TEST(AppIcon, IsOneOpaque64By64TrueColourImage)
{
    const Bytes ico = assets::app_icon;
    // An exact total rules out a second image, a compressed one or any trailing bytes.
    ASSERT_EQ(ico.size(), icon_dir_size + icon_image_size);
    EXPECT_EQ(little16(ico, 0), 0); // reserved
    EXPECT_EQ(little16(ico, 2), 1); // icon, not cursor
    EXPECT_EQ(little16(ico, 4), 1); // one image
    // Width and height are single bytes in the directory entry; 64 fits without the 0-means-256
    // case.
    EXPECT_EQ(ico[6], icon_side);
    EXPECT_EQ(ico[7], icon_side);
    EXPECT_EQ(little16(ico, 12), 24);
    // Bytes 14 and 18 of the file are the entry's image size and offset; the offset must equal the
    // directory size, so the image follows it directly.
    EXPECT_EQ(little32(ico, 14), static_cast<long>(icon_image_size));
    EXPECT_EQ(little32(ico, 18), static_cast<long>(icon_dir_size));

    const Bytes dib = ico.subspan(icon_dir_size);
    EXPECT_EQ(little32(dib, 0), static_cast<long>(dib_header_size));
    EXPECT_EQ(little32(dib, 4), icon_side);
    EXPECT_EQ(little32(dib, 8), 2 * icon_side); // the colour bitmap and the mask
    EXPECT_EQ(little16(dib, 12), 1);            // planes
    EXPECT_EQ(little16(dib, 14), 24);           // bits per pixel
    EXPECT_EQ(little32(dib, 16), 0);            // uncompressed
    // The AND mask follows the 64 colour rows; every byte zero means every pixel is opaque.
    const Bytes mask = dib.subspan(dib_header_size + colour_stride * icon_side);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0), static_cast<long>(mask.size()))
        << "a set mask bit makes the pixel transparent";
}

// The icon's pixel at (x, y) from the top, as RGB.
std::vector<int> icon_pixel(Bytes dib, int x, int y)
{
    // Bitmap rows run bottom to top, so y 0 reads row 63: pixel (0, 0) starts at 40 + 63 * 192 =
    // 12136.
    const std::size_t at = dib_header_size +
                           static_cast<std::size_t>(icon_side - 1 - y) * colour_stride +
                           static_cast<std::size_t>(x) * 3;
    // Stored order is blue, green, red, so the bytes are reversed into RGB.
    return {dib[at + 2], dib[at + 1], dib[at]};
}

TEST(AppIcon, ShowsNineDistinctSquaresAsTheDesktopIconDoes)
{
    const Bytes dib = assets::app_icon.subspan(icon_dir_size);
    std::vector<std::vector<int>> squares;
    squares.reserve(9);
    for (int n = 0; n < 9; ++n) {
        // Squares of 20 on a pitch of 21, sampled left of their number.
        squares.push_back(icon_pixel(dib, 1 + 21 * (n % 3) + 2, 1 + 21 * (n / 3) + 10));
    }
    for (std::size_t a = 0; a < squares.size(); ++a) {
        for (std::size_t b = a + 1; b < squares.size(); ++b) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) {
                distance += std::abs(squares[a][static_cast<std::size_t>(c)] -
                                     squares[b][static_cast<std::size_t>(c)]);
            }
            // Sums absolute channel differences; each pair of squares must be more than 60 levels
            // apart in total.
            EXPECT_GT(distance, 60) << "squares " << a + 1 << " and " << b + 1;
        }
    }

    const std::vector<std::uint8_t> file = asset_checks::read_whole_file(
        TAVELIN_SOURCE_DIR "/desktop/icons/hicolor/64x64/apps/io.github.tavelin.Tavelin.png");
    const Image desktop = decode_png(file);
    ASSERT_EQ(desktop.width, icon_side) << "the desktop icon is missing or not 64 x 64";
    ASSERT_EQ(desktop.height, icon_side);
    int different = 0;
    for (int y = 0; y < icon_side; ++y) {
        for (int x = 0; x < icon_side; ++x) {
            // Every pixel must match in all three channels exactly, with no tolerance at all.
            different +=
                icon_pixel(dib, x, y) !=
                std::vector<int>{desktop.at(x, y, 0), desktop.at(x, y, 1), desktop.at(x, y, 2)};
        }
    }
    EXPECT_EQ(different, 0) << "the desktop icon was drawn from another picture";
}

} // namespace
