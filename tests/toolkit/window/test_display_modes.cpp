// Where a picture lands under each display mode, and what a canvas paints around it.
#include "tests/support/fixtures.h"
#include "tests/support/test_window.h"
#include "toolkit/window/placement.h"

#include <gtest/gtest.h>

namespace {

using tk::DisplayMode;
using tk::Placement;
using namespace test_window;

// One call of place_picture: the mode, the picture size w x h, the drawing area area_w x area_h,
// and the expected placement as x, y, width, height.
struct PlaceCase {
    const char* what;
    DisplayMode mode;
    int w;
    int h;
    int area_w;
    int area_h;
    Placement expected;
};

// Top-left and tiled keep the picture's own size at the origin, and stretched fills the area
// whatever the picture's size. A zero picture side or area side gives an all-zero placement. Odd
// room rounds the centred offset down: (51 - 10) / 2 = 20 and (41 - 20) / 2 = 10.
TEST(ToolkitPlacement, EveryModeAndEachCentredFitCase)
{
    // Worked centred-fit numbers: 100 x 10 in 50 x 41 halves to 50 x 5. Its y of 17 matches (41 -
    // 10) / 2 = 15 for a room of the picture's height, plus (10 - 5) / 2 = 2. 200 x 150 in 50 x 50
    // scales by 0.25 to 50 x 37.5, truncated to 37, with y = (50 - 37) / 2 = 6.
    const PlaceCase cases[] = {
        {"top-left, smaller", DisplayMode::top_left, 10, 20, 50, 40, {0, 0, 10, 20}},
        {"top-left, larger: not scaled", DisplayMode::top_left, 100, 90, 50, 40, {0, 0, 100, 90}},
        {"tiled: the first copy", DisplayMode::tiled, 3, 2, 7, 5, {0, 0, 3, 2}},
        {"stretched, smaller", DisplayMode::stretched, 10, 20, 50, 40, {0, 0, 50, 40}},
        {"stretched, larger", DisplayMode::stretched, 300, 10, 50, 40, {0, 0, 50, 40}},
        {"centred-fit, smaller both, odd room",
         DisplayMode::centred_fit,
         10,
         20,
         51,
         41,
         {20, 10, 10, 20}},
        {"centred-fit, equal", DisplayMode::centred_fit, 30, 30, 30, 30, {0, 0, 30, 30}},
        // Lower than the area: the room shrinks to the picture's height before the
        // scale is taken, so the picture shrinks in both directions.
        {"centred-fit, wider only", DisplayMode::centred_fit, 100, 10, 50, 41, {0, 17, 50, 5}},
        {"centred-fit, taller only", DisplayMode::centred_fit, 10, 100, 41, 50, {17, 0, 5, 50}},
        {"centred-fit, wider, same height",
         DisplayMode::centred_fit,
         100,
         40,
         50,
         40,
         {0, 10, 50, 20}},
        {"centred-fit, larger both, 37.5 truncated",
         DisplayMode::centred_fit,
         200,
         150,
         50,
         50,
         {0, 6, 50, 37}},
        {"centred-fit, larger both, taller",
         DisplayMode::centred_fit,
         150,
         200,
         50,
         50,
         {6, 0, 37, 50}},
        {"no picture", DisplayMode::stretched, 0, 10, 50, 40, {}},
        {"no area", DisplayMode::centred_fit, 10, 10, 0, 40, {}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement at = tk::place_picture(c.mode, c.w, c.h, c.area_w, c.area_h);
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
        EXPECT_EQ(at.width, c.expected.width);
        EXPECT_EQ(at.height, c.expected.height);
    }
}

using ToolkitCanvasPainting = WindowTest;

// The tiled canvas is 7 x 5, so a 3 x 2 picture fits twice across with one column of a third copy
// at x = 6, and twice down with one row of a third copy at y = 4. x % 3 and y % 2 give the source
// pixel in every copy.
TEST_F(ToolkitCanvasPainting, TiledRepeatsThePictureAndClipsAtTheEdges)
{
    const fixtures::Pixels picture = fixtures::four_colour(3, 2);
    tk::set_property(tiled_canvas, tk::Property::background_picture,
                     tk::PictureBytes(fixtures::bmp24(picture)));
    const tk::testing::Pixels shown = tk::testing::backing(tiled_canvas);
    ASSERT_EQ(shown.width, 7);
    ASSERT_EQ(shown.height, 5);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            ASSERT_EQ(shown.at(x, y), picture.at(x % 3, y % 2)) << x << "," << y;
        }
    }
}

// One painted canvas: which fixture canvas, the colour expected outside the picture, the picture
// set, and where it should land.
struct FitCase {
    const char* what;
    tk::ControlRef canvas;
    tk::Colour background;
    fixtures::Pixels picture;
    Placement where; // in the 9 x 7 canvas
};

// Inside the placement the picture (scaled pictures are solid, so any sample of them
// is exact), outside it the background colour.
TEST_F(ToolkitCanvasPainting, CentredFitPaintsTheUncoveredAreaInTheBackgroundColour)
{
    // A 3 x 2 picture lands unscaled at ((9 - 3) / 2, (7 - 2) / 2) = (3, 2). The 18 x 4 picture
    // halves to 9 x 2, and its y of 2 is (7 - 4) / 2 = 1 plus (4 - 2) / 2 = 1, as in the
    // wider-only placement case.
    const FitCase cases[] = {
        {"smaller, coloured background",
         fit_canvas,
         fit_colour,
         fixtures::four_colour(3, 2),
         {3, 2, 3, 2}},
        {"smaller, default background",
         fit_default_canvas,
         tk::default_colour,
         fixtures::four_colour(3, 2),
         {3, 2, 3, 2}},
        {"wider only: shrunk in both directions",
         fit_canvas,
         fit_colour,
         fixtures::solid(18, 4, 0xC08040),
         {0, 2, 9, 2}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        tk::set_property(c.canvas, tk::Property::background_picture,
                         tk::PictureBytes(fixtures::bmp24(c.picture)));
        const tk::testing::Pixels shown = tk::testing::backing(c.canvas);
        ASSERT_EQ(shown.width, 9);
        ASSERT_EQ(shown.height, 7);
        const Placement& at = c.where;
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                const bool inside =
                    x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height;
                // (x - at.x) * width / at.width maps a shown pixel back to a picture pixel by
                // integer scaling; for the unscaled cases it is the identity.
                const std::uint32_t expected =
                    inside ? c.picture.at((x - at.x) * c.picture.width / at.width,
                                          (y - at.y) * c.picture.height / at.height)
                           : shown_rgb(c.background);
                ASSERT_EQ(shown.at(x, y), expected) << x << "," << y;
            }
        }
    }
}

} // namespace
