// Tiles as sharp as their pieces allow: each shows its piece averaged over the area under
// each of its pixels, and a piece of the tile's own size pixel for pixel.
#include "tests/game/fixture.h"
#include "tests/game/pictures.h"

#include "picture/intake.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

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

// The piece shrunk to width x height: each pixel the average of the piece's area under it,
// partly covered pixels weighed by the part covered.
std::vector<double> area_average(const Pixels& piece, int width, int height, int shift)
{
    const double sx = static_cast<double>(piece.width) / width;
    const double sy = static_cast<double>(piece.height) / height;
    std::vector<double> out;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            double sum = 0;
            for (int y = static_cast<int>(j * sy); y < piece.height && y < (j + 1) * sy; ++y) {
                const double wy =
                    std::min<double>(y + 1, (j + 1) * sy) - std::max<double>(y, j * sy);
                for (int x = static_cast<int>(i * sx); x < piece.width && x < (i + 1) * sx; ++x) {
                    const double wx =
                        std::min<double>(x + 1, (i + 1) * sx) - std::max<double>(x, i * sx);
                    sum += wx * wy * ((piece.at(x, y) >> shift) & 0xFF);
                }
            }
            out.push_back(sum / (sx * sy));
        }
    }
    return out;
}

// Peak signal to noise of the tiles against the area average of their pieces, in dB.
double tiles_psnr(const Pixels& whole, int piece_w, int piece_h)
{
    double squares = 0;
    std::size_t count = 0;
    for (int k = 1; k <= 11; ++k) {
        const Pixels piece =
            crop(whole, (k - 1) % 3 * piece_w, (k - 1) / 3 * piece_h, piece_w, piece_h);
        const Pixels shown = tk::testing::grab(ids::tile_controls[k - 1]);
        for (const int shift : {16, 8, 0}) {
            const std::vector<double> expected =
                area_average(piece, shown.width, shown.height, shift);
            for (std::size_t p = 0; p < expected.size(); ++p) {
                const double gap = ((shown.rgb[p] >> shift) & 0xFF) - expected[p];
                squares += gap * gap;
                ++count;
            }
        }
    }
    const double mse = squares / static_cast<double>(count);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

class SharpTilesTest : public WindowTest {};

TEST_F(SharpTilesTest, EachTileShowsTheAreaAverageOfItsPiece)
{
    start_program();
    // The threshold lies a little below the 35 dB that the tiles are held to.
    constexpr double min_psnr = 33;
    const struct {
        int width, height;
    } pictures[] = {{1000, 1300}, {1237, 1611}, {450, 620}, {3000, 4000}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
        const Pixels whole = grain_and_lines(p.width, p.height);
        picture::take_picture(bmp_file(whole));
        const double psnr = tiles_psnr(whole, p.width / 3, p.height / 4);
        std::printf("sharp tiles: %d x %d, %.1f dB\n", p.width, p.height, psnr);
        EXPECT_GE(psnr, min_psnr);
    }
}

TEST_F(SharpTilesTest, APieceOfTheTilesOwnSizeIsShownPixelForPixel)
{
    start_program();
    const Pixels whole = grain_and_lines(300, 400);
    picture::take_picture(bmp_file(whole));
    for (int k = 1; k <= 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(same_pixels(tk::testing::grab(ids::tile_controls[k - 1]),
                                crop(whole, (k - 1) % 3 * 100, (k - 1) / 3 * 100, 100, 100)));
    }
}

} // namespace
} // namespace tavelin_test
