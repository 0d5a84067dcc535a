// Checks the desktop menu's icons in every hicolor size: drawn on whole pixels at that size,
// with the same nine squares in the same colours as the 64 px icon, each carrying its text.
#include "tests/assets/picture_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using asset_checks::decode_png;
using asset_checks::Image;

// Where the squares lie: a dark margin, three squares a row with gaps between them.
struct IconLayout {
    int side;
    int margin;
    int square;
    int gap;
};

constexpr std::array<IconLayout, 4> layouts = {{
    {.side = 48, .margin = 2, .square = 14, .gap = 1},
    {.side = 64, .margin = 1, .square = 20, .gap = 1},
    {.side = 128, .margin = 2, .square = 40, .gap = 2},
    {.side = 256, .margin = 4, .square = 80, .gap = 4},
}};

using Colour = std::array<int, 3>;

Colour colour_at(const Image& image, int x, int y)
{
    return {image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)};
}

int distance(const Colour& a, const Colour& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

Image read_icon(int side)
{
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::string path =
        TAVELIN_SOURCE_DIR "/desktop/icons/hicolor/" + size + "/apps/io.github.tavelin.Tavelin.png";
    return decode_png(asset_checks::read_whole_file(path.c_str()));
}

// The colour inside each square one pixel from its left edge, at half its height, where no
// text reaches.
std::vector<Colour> square_colours(const Image& icon, const IconLayout& layout)
{
    std::vector<Colour> colours;
    for (int n = 0; n < 9; ++n) {
        const int left = layout.margin + (layout.square + layout.gap) * (n % 3);
        const int top = layout.margin + (layout.square + layout.gap) * (n / 3);
        colours.push_back(colour_at(icon, left + 1, top + layout.square / 2));
    }
    return colours;
}

TEST(DesktopIcons, EachSizeIsDrawnSharplyWithTheSquaresOfThe64PxIcon)
{
    const Image reference = read_icon(64);
    ASSERT_EQ(reference.width, 64) << "the 64 px icon is missing";
    const std::vector<Colour> expected = square_colours(reference, layouts[1]);
    const Colour ground = colour_at(reference, 0, 0);

    for (const IconLayout& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.side) + " px");
        const Image icon = read_icon(layout.side);
        ASSERT_EQ(icon.width, layout.side) << "missing, or not the size its folder names";
        ASSERT_EQ(icon.height, layout.side);
        EXPECT_LT(distance(colour_at(icon, 0, 0), ground), 12);
        EXPECT_LT(distance(colour_at(icon, layout.side - 1, layout.side - 1), ground), 12);

        const std::vector<Colour> colours = square_colours(icon, layout);
        for (int n = 0; n < 9; ++n) {
            SCOPED_TRACE("square " + std::to_string(n + 1));
            const int left = layout.margin + (layout.square + layout.gap) * (n % 3);
            const int top = layout.margin + (layout.square + layout.gap) * (n / 3);
            const int middle = top + layout.square / 2;
            const Colour fill = colours[static_cast<std::size_t>(n)];
            EXPECT_LT(distance(fill, expected[static_cast<std::size_t>(n)]), 12);
            // An icon scaled from another size smears each edge over several pixels; one
            // drawn at its own size steps from ground to square within one.
            EXPECT_LT(distance(colour_at(icon, left - 1, middle), ground), 12);
            EXPECT_LT(distance(colour_at(icon, left + layout.square, middle), ground), 12);
            EXPECT_LT(distance(colour_at(icon, left + layout.square - 2, middle), fill), 12);

            // The number or word: pixels far from the square's colour, a fair share of it.
            int ink = 0;
            for (int y = top + 2; y < top + layout.square - 2; ++y) {
                for (int x = left + 2; x < left + layout.square - 2; ++x) {
                    ink += distance(colour_at(icon, x, y), fill) > 150;
                }
            }
            EXPECT_GT(ink, layout.square * layout.square / 30);
        }
    }
}

} // namespace
