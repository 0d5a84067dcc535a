// Canvases: rectangle copies between backing images, and backing images as BMP files.
#include "tests/support/fixtures.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fixtures::Pixels;
using tk::Property;
using namespace test_window;

std::uint32_t u16_at(const tk::PictureBytes& file, std::size_t at)
{
    return file.data()[at] | (std::uint32_t{file.data()[at + 1]} << 8);
}

std::uint32_t u32_at(const tk::PictureBytes& file, std::size_t at)
{
    return u16_at(file, at) | (u16_at(file, at + 2) << 16);
}

class ToolkitCanvas : public WindowTest {
protected:
    // The source canvas covered by a picture of its own size, 8 x 6.
    void SetUp() override
    {
        WindowTest::SetUp();
        tk::set_property(plain_canvas, Property::background_picture,
                         tk::PictureBytes(fixtures::bmp24(source)));
    }
    const Pixels source = fixtures::four_colour(8, 6);
};

TEST_F(ToolkitCanvas, CopiesARectangleAndNothingForAZeroSide)
{
    const struct {
        const char* what;
        int x, y, width, height, target_x, target_y;
    } cases[] = {
        {"3 x 2 from (2, 1) to (1, 3)", 2, 1, 3, 2, 1, 3},
        {"the whole source at (0, 0), clipped", 0, 0, 8, 6, 0, 0},
        {"width 0", 2, 1, 0, 2, 1, 3},
        {"height 0", 2, 1, 3, 0, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::set_property(target_canvas, Property::background_picture, tk::PictureBytes());
        tk::copy_canvas_rect(plain_canvas, c.x, c.y, c.width, c.height, target_canvas, c.target_x,
                             c.target_y);
        const Pixels target = tk::testing::backing(target_canvas);
        ASSERT_EQ(target.width, 6);
        ASSERT_EQ(target.height, 6);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                const int from_x = x - c.target_x + c.x;
                const int from_y = y - c.target_y + c.y;
                const bool copied = from_x >= c.x && from_x < c.x + c.width && from_y >= c.y &&
                                    from_y < c.y + c.height;
                ASSERT_EQ(target.at(x, y),
                          copied ? source.at(from_x, from_y) : shown_rgb(target_colour))
                    << x << "," << y;
            }
        }
    }
    EXPECT_EQ(tk::testing::backing(plain_canvas).rgb, source.rgb);
}

// 5 pixels make 15 bytes a row, padded to 16. Rows run bottom-up for a positive
// height and top-down for a negative one.
TEST_F(ToolkitCanvas, ImageIsA24BitBmpOfTheBackingImage)
{
    tk::set_property(plain_canvas, Property::width, 5);
    tk::set_property(plain_canvas, Property::height, 3);
    const tk::PictureBytes file = tk::canvas_image(plain_canvas);
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file.data()[0], 'B');
    EXPECT_EQ(file.data()[1], 'M');
    EXPECT_EQ(u32_at(file, 2), file.size());
    const std::uint32_t offset = u32_at(file, 10);
    EXPECT_GE(u32_at(file, 14), 40u); // the info header's size
    EXPECT_EQ(u32_at(file, 18), 5u);
    const auto height = static_cast<std::int32_t>(u32_at(file, 22));
    EXPECT_EQ(std::abs(height), 3);
    EXPECT_EQ(u16_at(file, 26), 1u);  // planes
    EXPECT_EQ(u16_at(file, 28), 24u); // bits per pixel
    EXPECT_EQ(u32_at(file, 30), 0u);  // uncompressed
    constexpr std::size_t stride = 16;
    ASSERT_EQ(file.size(), offset + stride * 3);

    for (int y = 0; y < 3; ++y) {
        const std::size_t row =
            height > 0 ? static_cast<std::size_t>(2 - y) : static_cast<std::size_t>(y);
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* bgr = file.data() + offset + row * stride + 3 * x;
            const std::uint32_t expected = source.at(x, y);
            EXPECT_EQ(bgr[0], fixtures::blue(expected)) << x << "," << y;
            EXPECT_EQ(bgr[1], fixtures::green(expected)) << x << "," << y;
            EXPECT_EQ(bgr[2], fixtures::red(expected)) << x << "," << y;
        }
    }
    EXPECT_EQ(tk::testing::decode(file).rgb, tk::testing::backing(plain_canvas).rgb);
}

TEST_F(ToolkitCanvas, ImageOfAZeroSizedCanvasIsItsOnePixel)
{
    tk::set_property(plain_canvas, Property::width, 0);
    tk::set_property(plain_canvas, Property::height, 0);
    const Pixels image = tk::testing::decode(tk::canvas_image(plain_canvas));
    ASSERT_EQ(image.width, 1);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.at(0, 0), source.at(0, 0));
}

// A transparent picture over the whole canvas is painted over the canvas's colour, whether its
// colours are still to be turned into the screen's (any tagged picture) or not: the backing,
// and so the canvas's BMP file, shows the composite.
TEST_F(ToolkitCanvas, ATransparentPictureIsPaintedOverTheCanvasColourTaggedOrNot)
{
    const fixtures::Bytes png = fixtures::png(source, fixtures::Png::rgba);
    tk::set_property(plain_canvas, Property::background_picture, tk::PictureBytes(png));
    const Pixels untagged = tk::testing::backing(plain_canvas);
    ASSERT_NE(untagged.at(1, 0), source.at(1, 0)); // half transparent: a blend

    tk::set_property(plain_canvas, Property::background_picture,
                     tk::PictureBytes(fixtures::with_png_icc(
                         png, fixtures::icc_profile(fixtures::Gamut::srgb))));
    const Pixels tagged = tk::testing::backing(plain_canvas);
    const Pixels file = tk::testing::decode(tk::canvas_image(plain_canvas));
    ASSERT_EQ(tagged.width, untagged.width);
    for (int y = 0; y < tagged.height; ++y) {
        for (int x = 0; x < tagged.width; ++x) {
            EXPECT_LE(fixtures::channel_gap(tagged.at(x, y), untagged.at(x, y)), 1)
                << x << "," << y;
            EXPECT_EQ(file.at(x, y), tagged.at(x, y)) << x << "," << y;
        }
    }
}

// move_control changes the drawing area as width and height writes do: the backing
// follows, and what a shrink cut off stays gone, looked at in between or not.
TEST_F(ToolkitCanvas, BackingFollowsTheSizesGivenByMoveControl)
{
    tk::move_control(plain_canvas, 300, 0, 3, 2);
    const Pixels smaller = tk::testing::decode(tk::canvas_image(plain_canvas));
    EXPECT_EQ(smaller.width, 3);
    EXPECT_EQ(smaller.height, 2);

    tk::move_control(plain_canvas, 300, 0, 2, 1);
    tk::move_control(plain_canvas, 300, 0, 8, 6);
    const Pixels backing = tk::testing::backing(plain_canvas);
    ASSERT_EQ(backing.width, 8);
    ASSERT_EQ(backing.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool kept = x < 2 && y < 1;
            ASSERT_EQ(backing.at(x, y), kept ? source.at(x, y) : shown_rgb(plain_colour))
                << x << "," << y;
        }
    }
}

} // namespace
