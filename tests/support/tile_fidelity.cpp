// The tiles against the exact area average of their pieces.
#include "tests/support/tile_fidelity.h"

#include "game/state.h"
#include "ids/controls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace support {

namespace {

using tk::testing::Pixels;

// Measured in pixels of the whole picture.
struct Area {
    int left, top, width, height;
};

// The area of the picture shrunk to width x height, one channel: each pixel the average of the
// area under it, partly covered pixels weighed by the part covered.
std::vector<double> area_average(const Pixels& picture, Area area, int width, int height, int shift)
{
    // Each output pixel covers sx by sy source pixels. For a piece 10 wide shrunk to 4, sx = 2.5
    // and output pixel 1 spans x from 2.5 to 5: x = 2 weighs 0.5, and x = 3 and x = 4 weigh 1
    // each. The weights add up to 2.5, which is sx, so dividing by sx * sy gives the mean.
    const double sx = static_cast<double>(area.width) / width;
    const double sy = static_cast<double>(area.height) / height;
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            double sum = 0;
            // The bound y < area.height keeps floating-point rounding of (j + 1) * sy from reading
            // a row past the piece; the same goes for x.
            for (int y = static_cast<int>(j * sy); y < area.height && y < (j + 1) * sy; ++y) {
                const double wy =
                    std::min<double>(y + 1, (j + 1) * sy) - std::max<double>(y, j * sy);
                for (int x = static_cast<int>(i * sx); x < area.width && x < (i + 1) * sx; ++x) {
                    const double wx =
                        std::min<double>(x + 1, (i + 1) * sx) - std::max<double>(x, i * sx);
                    const std::uint32_t pixel = picture.at(area.left + x, area.top + y);
                    // shift picks one byte of the pixel, so each channel is averaged on its own.
                    sum += wx * wy * ((pixel >> shift) & 0xFF);
                }
            }
            out.push_back(sum / (sx * sy));
        }
    }
    return out;
}

} // namespace

// Pieces come from integer division, so any leftover columns at the right and rows at the bottom
// fall in no piece. Tile k (counted from 1) is tile control k - 1 and is compared with grid cell k
// - 1 in row-major order. The last cell of the grid is never measured.
double tiles_psnr(const Pixels& whole)
{
    const int columns = game::board_columns;
    const int rows = game::board_rows;
    const int piece_w = whole.width / columns;
    const int piece_h = whole.height / rows;
    double squares = 0;
    std::size_t count = 0;
    for (int k = 1; k < columns * rows; ++k) {
        const Area piece{(k - 1) % columns * piece_w, (k - 1) / columns * piece_h, piece_w,
                         piece_h};
        const Pixels shown = tk::testing::grab(ids::tile_controls[static_cast<std::size_t>(k - 1)]);
        for (const int shift : {16, 8, 0}) {
            const std::vector<double> expected =
                area_average(whole, piece, shown.width, shown.height, shift);
            // Both expected and shown.rgb run row by row at the tile's size, so index p names the
            // same pixel in each.
            for (std::size_t p = 0; p < expected.size(); ++p) {
                const double gap = ((shown.rgb[p] >> shift) & 0xFF) - expected[p];
                squares += gap * gap;
                ++count;
            }
        }
    }
    const double mse = squares / static_cast<double>(count);
    // When every pixel matches exactly, the error is zero and the result is infinite. Otherwise an
    // error of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB.
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace support
