// The window on a desktop of several screens: it opens centred on the primary one, wherever
// that lies, and a picture it shows is brought to a denser screen before the window paints
// there. Run on an off-screen desktop of three screens: the primary one right of another and
// lower, and right of it one at 200 % (set up in tests/ui/CMakeLists.txt).
#include "tests/toolkit/fixtures.h"
#include "tests/ui/window_fixture.h"

namespace {

using Screens = MainWindowTest;

TEST_F(Screens, TheWindowOpensCentredOnThePrimaryScreen)
{
    // (1024 + (1024 - 500) / 2, 100 + (768 - 505) / 2)
    EXPECT_EQ(tk::get_int(ids::主窗口, tk::Property::left), 1286);
    EXPECT_EQ(tk::get_int(ids::主窗口, tk::Property::top), 231);
}

TEST_F(Screens, APictureIsBroughtToADenserScreenBeforeTheWindowPaintsThere)
{
    // Held at an eighth on the board's 300 x 400 pixels, at a quarter on its 600 x 800.
    const tk::PictureBytes file(
        fixtures::jpeg(fixtures::four_colour(2400, 3200), fixtures::Jpeg::baseline));
    picture::take_picture(file);
    const tk::ControlRef tile = ids::tile_controls[0];
    ASSERT_EQ(tk::testing::held_reduction(ids::参考图片图片框), 8);
    ASSERT_EQ(tk::testing::grab(tile).width, 100);
    const std::uint64_t natural_decodes = tk::testing::natural_size_decodes();

    tk::testing::move_window(2048 + 100, 100);
    EXPECT_EQ(tk::testing::held_reduction(ids::参考图片图片框), 4);
    EXPECT_EQ(tk::testing::held_reduction(tile), 4);
    const tk::testing::Pixels shown = tk::testing::grab(tile);
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(tk::testing::natural_size_decodes(), natural_decodes);
}

} // namespace
