// The window on a desktop of several screens: it opens centred on the primary one, wherever
// that lies, and a picture it shows is brought to a denser screen before the window paints
// there. Run on an off-screen desktop of three screens: the primary one right of another and
// lower, and right of it one at 200 % (set up in tests/ui/CMakeLists.txt).
#include "tests/support/fixtures.h"
#include "tests/ui/window_fixture.h"

namespace {

using Screens = MainWindowTest;

TEST_F(Screens, TheWindowOpensCentredOnThePrimaryScreen)
{
    // (1024 + (1024 - 500) / 2, 100 + (768 - 505) / 2)
    EXPECT_EQ(tk::get_int(ids::主窗口, tk::Property::left), 1286);
    EXPECT_EQ(tk::get_int(ids::主窗口, tk::Property::top), 231);
}

// The picture dealt at 100 %, held reduced on the board's 300 x 400 pixels, then the window
// moved to the screen at 200 %, where the board has 600 x 800: the picture is held with fewer
// reduced pixels before any paint, and its natural-size pixels are never made.
void brought_to_the_denser_screen(const tk::PictureBytes& file, int reduction, int denser)
{
    picture::take_picture(file);
    const tk::ControlRef tile = ids::tile_controls[0];
    ASSERT_EQ(tk::testing::held_reduction(ids::参考图片图片框), reduction);
    ASSERT_EQ(tk::testing::grab(tile).width, 100);
    const std::uint64_t natural_decodes = tk::testing::natural_size_decodes();

    tk::testing::move_window(2048 + 100, 100);
    EXPECT_EQ(tk::testing::held_reduction(ids::参考图片图片框), denser);
    EXPECT_EQ(tk::testing::held_reduction(tile), denser);
    const tk::testing::Pixels shown = tk::testing::grab(tile);
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(tk::testing::natural_size_decodes(), natural_decodes);
}

TEST_F(Screens, APictureIsBroughtToADenserScreenBeforeTheWindowPaintsThere)
{
    // A JPEG at an eighth, then at a quarter.
    brought_to_the_denser_screen(tk::PictureBytes(fixtures::jpeg(fixtures::four_colour(2400, 3200),
                                                                 fixtures::Jpeg::baseline)),
                                 8, 4);
}

TEST_F(Screens, AWebpKeepsHalfAsManyPixelsAgainOnTheDenserScreen)
{
    // At a half (650 x 867 pixels), then whole: 650 x 867 would cover 600 x 800, but with
    // fewer than half as many pixels again.
    brought_to_the_denser_screen(
        tk::PictureBytes(fixtures::webp_lossy(fixtures::four_colour(1300, 1734))), 2, 1);
}

// Pictures held whole with their colours still to be turned, which a move asks to cover more
// than they have: they stay held whole, and show the picture on the new screen.
TEST_F(Screens, APictureHeldWholeInItsFilesColoursCoversAnyScreenItMovesTo)
{
    const fixtures::Bytes p3 = fixtures::icc_profile(fixtures::Gamut::display_p3);
    struct Case {
        const char* what;
        fixtures::Bytes file;
        int x;
        int tile_width;
    };
    const Case cases[] = {
        {"a JPEG that a half would not cover, to the denser screen",
         fixtures::with_jpeg_icc(
             fixtures::jpeg(fixtures::four_colour(1024, 768), fixtures::Jpeg::baseline), p3),
         2048 + 100, 200},
        {"a PNG smaller than the board, to another screen at 100 %",
         fixtures::with_png_icc(fixtures::png(fixtures::four_colour(200, 300), fixtures::Png::rgb),
                                p3),
         100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tk::testing::move_window(1024 + 100, 150);
        picture::take_picture(tk::PictureBytes(c.file));
        const tk::ControlRef tile = ids::tile_controls[0];
        ASSERT_EQ(tk::testing::held_reduction(ids::参考图片图片框), 1);
        tk::testing::move_window(c.x, 100);
        EXPECT_EQ(tk::testing::held_reduction(tile), 1);
        EXPECT_EQ(tk::testing::grab(tile).width, c.tile_width);
    }
}

} // namespace
