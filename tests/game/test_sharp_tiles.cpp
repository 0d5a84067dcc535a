// Tiles as sharp as their pieces allow: each shows its piece averaged over the area under
// each of its pixels, and a piece of the tile's own size pixel for pixel, at any screen scale;
// a big JPEG or WebP is held with fewer pixels, yet reads back at natural size.
#include "tests/game/fixture.h"
#include "tests/game/pictures.h"
#include "tests/support/fixtures.h"
#include "tests/support/photo_scene.h"
#include "tests/support/png_rows.h"
#include "tests/support/tile_fidelity.h"
#include "toolkit/testing/probes.h"

#include "picture/intake.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tavelin_test {
namespace {

// Sensor grain under thin dark lines: what a bilinear shrink, which reads a few pixels of
// every hundred, turns into noise and broken lines.
Pixels grain_and_lines(int width, int height)
{
    Pixels picture{width, height, {}};
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const auto grain = static_cast<std::uint32_t>(state >> 24);
            const std::uint32_t base = x % 7 == 0 || y % 11 == 0 ? 20 : 90 + grain / 2;
            const std::uint32_t r = base;
            const std::uint32_t g = (base + static_cast<std::uint32_t>(x) * 255 / width) / 2;
            const std::uint32_t b = (base + static_cast<std::uint32_t>(y) * 255 / height) / 2;
            picture.rgb.push_back((r << 16) | (g << 8) | b);
        }
    }
    return picture;
}

// The benchmark's photo-like scene: grain and thin lines as a camera gives them.
Pixels photo(int width, int height)
{
    const support::Scene scene(width, height, 7);
    Pixels picture{width, height, {}};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        scene.row(y, row.data());
        for (std::size_t x = 0; x < row.size(); x += 3) {
            picture.rgb.push_back((std::uint32_t{row[x]} << 16) | (std::uint32_t{row[x + 1]} << 8) |
                                  row[x + 2]);
        }
    }
    return picture;
}

// The device pixels of a tile across: 100 at 100 % scale, 200 at 200 %.
int tile_device_size()
{
    return tk::testing::grab(ids::tile_controls[0]).width;
}

// Grain under lines as a BMP, held at natural size; a photo as a JPEG or a WebP, held reduced;
// a photo as a PNG in Display P3, held whole in its file's colours; as a 16-bit PNG in Display
// P3, which the colour step turns from all its bits as it is decoded, held whole.
enum class Kind : std::uint8_t { bmp, jpeg, jpeg_turned, webp, webp_turned, png_p3, png_deep };

// The photo's samples at 16 bits, cICP naming Display P3.
fixtures::Bytes png_deep(const Pixels& stored)
{
    return support::png_of_rows(
        {stored.width, stored.height, 16, false, false, false, std::array<std::uint8_t, 2>{12, 13}},
        [&stored](int y, std::uint16_t* row) {
            for (int x = 0; x < stored.width; ++x) {
                const std::uint32_t rgb = stored.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    *row++ = static_cast<std::uint16_t>((rgb >> (16 - 8 * c) & 0xFFu) * 257);
                }
            }
        });
}

tk::PictureBytes file_of(int width, int height, Kind kind)
{
    if (kind == Kind::bmp) {
        return bmp_file(grain_and_lines(width, height));
    }
    const Pixels stored = photo(width, height);
    if (kind == Kind::png_p3) {
        return tk::PictureBytes(
            fixtures::with_png_icc(fixtures::png(stored, fixtures::Png::rgb),
                                   fixtures::icc_profile(fixtures::Gamut::display_p3)));
    }
    if (kind == Kind::png_deep) {
        return tk::PictureBytes(png_deep(stored));
    }
    if (kind == Kind::webp || kind == Kind::webp_turned) {
        const fixtures::Bytes webp = fixtures::webp_lossy(stored);
        return tk::PictureBytes(kind == Kind::webp ? webp
                                                   : fixtures::with_exif_orientation(webp, 6));
    }
    fixtures::Bytes jpeg = fixtures::jpeg(stored, fixtures::Jpeg::baseline);
    if (kind == Kind::jpeg_turned) {
        jpeg = fixtures::with_exif_orientation(jpeg, 6); // shown turned a quarter clockwise
    }
    return tk::PictureBytes(std::move(jpeg));
}

class SharpTilesTest : public WindowTest {};

TEST_F(SharpTilesTest, EachTileShowsTheAreaAverageOfItsPiece)
{
    start_program();
    const int tile = tile_device_size();
    const std::array<int, 4> tiles{100, 125, 150, 200}; // at 100 %, 125 %, 150 %, 200 %
    const auto at =
        static_cast<std::size_t>(std::find(tiles.begin(), tiles.end(), tile) - tiles.begin());
    ASSERT_LT(at, tiles.size()) << tile;
    // The threshold lies a little below the 35 dB that the tiles are held to.
    constexpr double min_psnr = 33;
    // A WebP keeps half as many held pixels again as shown ones, so its tiles come closer.
    constexpr double min_webp_psnr = 36.5;
    // A JPEG is held with as few pixels as still cover the board on this screen: at 100 %,
    // 3000 x 4000 at an eighth, 2400 x 1800 at a quarter; a WebP at any whole reduction that
    // leaves half as many pixels again, spread evenly over the held ones.
    const struct {
        int width, height; // as stored
        Kind kind;
        std::array<int, 4> reduction; // at 100 %, 125 %, 150 %, 200 %
    } pictures[] = {{1000, 1300, Kind::bmp, {1, 1, 1, 1}},
                    {1237, 1611, Kind::bmp, {1, 1, 1, 1}},
                    {650, 830, Kind::bmp, {1, 1, 1, 1}},
                    {3000, 4000, Kind::bmp, {1, 1, 1, 1}},
                    {3000, 4000, Kind::jpeg, {8, 8, 4, 4}},
                    {2400, 1800, Kind::jpeg, {4, 2, 2, 2}},
                    {1601, 1203, Kind::jpeg_turned, {4, 2, 2, 2}},
                    {2417, 1811, Kind::webp, {3, 2, 2, 1}},
                    {1601, 1203, Kind::webp_turned, {2, 2, 1, 1}},
                    {1200, 1600, Kind::png_p3, {1, 1, 1, 1}},
                    {3001, 3999, Kind::png_deep, {1, 1, 1, 1}},
                    // An eighth would come a pixel short of covering the board across and down.
                    {2399, 3199, Kind::jpeg, {4, 4, 4, 2}}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height << " kind "
                                        << static_cast<int>(p.kind) << ", tile " << tile);
        const tk::PictureBytes file = file_of(p.width, p.height, p.kind);
        picture::take_picture(file);
        // Against the picture as a full decode shows it, upright.
        const Pixels whole = tk::testing::decode(file);
        const double psnr = support::tiles_psnr(whole);
        std::printf("sharp tiles: %d x %d, tile %d px, %.1f dB\n", whole.width, whole.height, tile,
                    psnr);
        const bool webp = p.kind == Kind::webp || p.kind == Kind::webp_turned;
        EXPECT_GE(psnr, webp ? min_webp_psnr : min_psnr);
        EXPECT_EQ(tk::testing::held_reduction(ids::tile_controls[0]), p.reduction.at(at));
    }
}

TEST_F(SharpTilesTest, APieceOfTheTilesOwnSizeIsShownPixelForPixel)
{
    start_program();
    const int size = tile_device_size();
    const Pixels whole = grain_and_lines(3 * size, 4 * size);
    picture::take_picture(bmp_file(whole));
    for (int k = 1; k <= 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(same_pixels(tk::testing::grab(ids::tile_controls[k - 1]),
                                crop(whole, (k - 1) % 3 * size, (k - 1) / 3 * size, size, size)));
    }
}

// A picture of one colour: every pixel of the board shows it but those of the empty cell, so
// nothing shows between tiles whose edges fall inside device pixels.
TEST_F(SharpTilesTest, TheBoardShowsNoSeamsAtAnyScale)
{
    start_program();
    constexpr std::uint32_t magenta = 0xF014C8;
    picture::take_picture(
        bmp_file(Pixels{450, 600, std::vector<std::uint32_t>(std::size_t{450} * 600, magenta)}));
    const std::array<Place, 12> places = board();
    Place empty{};
    for (int cell = 1; cell <= 12; ++cell) {
        const Place home = layout_home(cell);
        if (std::find(places.begin(), places.begin() + 11, home) == places.begin() + 11) {
            empty = home;
        }
    }
    const Pixels window = tk::testing::grab_window();
    const double scale = window.width / 500.0;
    const auto device = [scale](int at) { return static_cast<int>(std::ceil(at * scale)); };
    const auto in_empty_cell = [&](int x, int y) {
        return x >= device(empty.left) - 1 && x <= device(empty.left + 100) &&
               y >= device(empty.top) - 1 && y <= device(empty.top + 100);
    };
    int elsewhere = 0;
    // The board's device pixels, a pixel in from its edges, which the window may blend.
    for (int y = device(88) + 1; y < device(488) - 1; ++y) {
        for (int x = device(14) + 1; x < device(314) - 1; ++x) {
            elsewhere += window.at(x, y) != magenta && !in_empty_cell(x, y);
        }
    }
    EXPECT_EQ(elsewhere, 0) << "pixels between the tiles that are not the picture's";
}

// The canvases of a picture held reduced read back, byte for byte, as those of a full decode.
TEST_F(SharpTilesTest, APictureHeldReducedReadsBackAtNaturalSize)
{
    start_program();
    const struct {
        Kind kind;
        int width, height; // held reduced at 200 % too
    } pictures[] = {{Kind::jpeg, 3000, 4000}, {Kind::webp, 2400, 3200}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(static_cast<int>(p.kind));
        const tk::PictureBytes file = file_of(p.width, p.height, p.kind);
        picture::take_picture(file);
        ASSERT_GT(tk::testing::held_reduction(ids::参考图片图片框), 1);
        const Pixels whole = tk::testing::decode(file);
        EXPECT_EQ(tk::get_int(ids::画板1, Property::width), p.width);
        EXPECT_EQ(tk::get_int(ids::画板1, Property::height), p.height);
        // 画板2 holds the last piece cut, the spare one.
        const tk::PictureBytes board = tk::canvas_image(ids::画板1);
        const tk::PictureBytes spare = tk::canvas_image(ids::画板2);
        const int piece_width = p.width / 3;
        const int piece_height = p.height / 4;
        EXPECT_TRUE(
            same_pixels(tk::testing::decode(spare),
                        crop(whole, 2 * piece_width, 3 * piece_height, piece_width, piece_height)));
        EXPECT_TRUE(same_pixels(tk::testing::decode(board), whole));
        EXPECT_TRUE(same_pixels(tk::testing::backing(ids::画板1), whole));
        // The same pixels dealt at natural size give the same files.
        picture::take_picture(bmp_file(whole));
        EXPECT_EQ(tk::testing::held_reduction(ids::参考图片图片框), 1);
        EXPECT_EQ(board, tk::canvas_image(ids::画板1));
        EXPECT_EQ(spare, tk::canvas_image(ids::画板2));
    }
}

// A picture held whole in its file's colours is turned into the screen's where it is shown, and
// all of it only when its pixels are read.
TEST_F(SharpTilesTest, APictureInItsFilesColoursIsTurnedWhereShown)
{
    start_program();
    const tk::PictureBytes file = file_of(1200, 1600, Kind::png_p3);
    const Pixels whole = tk::testing::decode(file);
    const std::uint64_t before = tk::testing::pixels_turned_to_screen();
    picture::take_picture(file);
    for (const ControlRef tile : ids::tile_controls) {
        tk::testing::grab(tile);
    }
    tk::testing::grab(ids::参考图片图片框);
    const std::uint64_t dealt = tk::testing::pixels_turned_to_screen() - before;
    EXPECT_GT(dealt, 0U);
    EXPECT_LT(dealt, std::uint64_t{1200} * 1600 / 2)
        << "the tiles and the reference picture, as shown";
    // Shrunk before the step or after, the tiles come out all but the same (the picture's own
    // numbers would give some 34 dB).
    EXPECT_GE(support::tiles_psnr(whole), 45);
    EXPECT_TRUE(same_pixels(tk::testing::decode(tk::canvas_image(ids::画板2)),
                            crop(whole, 800, 1200, 400, 400)));
    EXPECT_TRUE(same_pixels(tk::testing::backing(ids::画板1), whole));
}

} // namespace
} // namespace tavelin_test
