// The window on a desktop of several screens: it opens centred on the primary one, wherever
// that lies, and a picture it shows is brought to a denser screen before the window paints
// there. Run on an off-screen desktop of three screens: the primary one right of another and
// lower, and right of it one at 200 % (set up in tests/ui/CMakeLists.txt).
#include "tests/support/colour_checks.h"
#include "tests/support/fixtures.h"
#include "tests/ui/window_fixture.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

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

// Every kind of held picture, tagged or not, opaque or not, on a screen of sRGB's colours or
// of its own profile, moved to another screen at 100 % and to the one at 200 %: no crash, no
// natural-size decode, tiles of the new screen's size and, for an opaque picture of one
// colour, that colour as a decode for the window's screen gives it.
TEST_F(Screens, EveryHeldPictureMovesToAnyScreenInItsScreensColours)
{
    const fixtures::Bytes p3 = fixtures::icc_profile(fixtures::Gamut::display_p3);
    constexpr std::uint32_t colour = 0x3C8AC8;
    const fixtures::Pixels big = fixtures::solid(2400, 3200, colour);
    const fixtures::Pixels small = fixtures::solid(200, 300, colour);
    struct Picture {
        const char* what;
        fixtures::Bytes file;
        bool opaque;
    };
    const fixtures::Bytes jpeg = fixtures::jpeg(big, fixtures::Jpeg::baseline);
    const fixtures::Bytes png = fixtures::png(small, fixtures::Png::rgb);
    const fixtures::Bytes png_alpha = fixtures::png(small, fixtures::Png::rgba);
    const fixtures::Bytes webp = fixtures::webp_lossy(fixtures::solid(1300, 1734, colour));
    const Picture pictures[] = {
        {"JPEG held reduced", jpeg, true},
        {"JPEG held reduced, tagged", fixtures::with_jpeg_icc(jpeg, p3), true},
        {"PNG held whole", png, true},
        {"PNG held whole, tagged", fixtures::with_png_icc(png, p3), true},
        {"PNG with alpha, tagged", fixtures::with_png_icc(png_alpha, p3), false},
        {"WebP held reduced, tagged", fixtures::with_webp_icc(webp, p3), true},
        {"HEIC, tagged", fixtures::heif(small, fixtures::HeifCodec::hevc, 1, {p3}), true},
        {"GIF", fixtures::gif({small}), true},
    };
    for (const bool screen_has_profile : {false, true}) {
        ASSERT_TRUE(tk::testing::set_screen_profile(screen_has_profile ? p3 : fixtures::Bytes{}));
        for (const Picture& p : pictures) {
            for (const auto& [to_x, tile_width] :
                 {std::pair{100, 100}, std::pair{2048 + 100, 200}}) {
                SCOPED_TRACE(std::string(p.what) + (screen_has_profile ? ", P3 screen" : "") +
                             (tile_width == 200 ? ", to 200 %" : ", to 100 %"));
                tk::testing::move_window(1024 + 100, 150);
                picture::take_picture(tk::PictureBytes(p.file));
                const std::uint64_t natural_decodes = tk::testing::natural_size_decodes();
                tk::testing::move_window(to_x, 100);
                const tk::testing::Pixels tile = tk::testing::grab(ids::tile_controls[0]);
                EXPECT_EQ(tk::testing::natural_size_decodes(), natural_decodes);
                ASSERT_EQ(tile.width, tile_width);
                if (p.opaque) {
                    const std::uint32_t wanted =
                        tk::testing::decode(tk::PictureBytes(p.file)).at(0, 0);
                    EXPECT_LE(
                        fixtures::channel_gap(tile.at(tile.width / 2, tile.height / 2), wanted), 2);
                }
            }
        }
    }
    tk::testing::set_screen_profile({});
}

// The largest gap of any channel of any pixel between two pictures of one size.
int largest_gap(const tk::testing::Pixels& a, const tk::testing::Pixels& b)
{
    int gap = a.width == b.width && a.height == b.height ? 0 : 255;
    for (std::size_t i = 0; gap < 255 && i < a.rgb.size(); ++i) {
        gap = std::max(gap, fixtures::channel_gap(a.rgb[i], b.rgb[i]));
    }
    return gap;
}

// Every kind of held picture, shown while the screen's colours change (from none to Display P3,
// to Adobe RGB, to none again), with the window moved to a screen at 100 % or 200 % in between:
// the tile and the reference picture show what a picture dealt afresh on that screen shows, and
// a picture of sRGB's numbers or of its own profile shows its colour as lcms2 renders it for the
// screen. The change does whatever decoding it needs: no paint decodes.
TEST_F(Screens, EveryHeldPictureFollowsTheScreensColoursWhenTheyChange)
{
    const fixtures::Bytes p3 = fixtures::icc_profile(fixtures::Gamut::display_p3);
    const fixtures::Bytes adobe = fixtures::icc_profile(fixtures::Gamut::adobe_rgb);
    constexpr std::uint32_t colour = 0x3C8AC8;
    const fixtures::Pixels big = fixtures::solid(2400, 3200, colour);
    const fixtures::Pixels small = fixtures::solid(200, 300, colour);
    const fixtures::Pixels other = fixtures::solid(200, 300, 0xC8503C);
    struct Picture {
        const char* what;
        fixtures::Bytes file;
        fixtures::Bytes icc; // for the colour lcms2 is asked for; none for lossy files
        bool exact;
    };
    const fixtures::Bytes jpeg = fixtures::jpeg(big, fixtures::Jpeg::baseline);
    const fixtures::Bytes png = fixtures::png(small, fixtures::Png::rgb);
    const fixtures::Bytes webp = fixtures::webp_lossy(fixtures::solid(1300, 1734, colour));
    const Picture pictures[] = {
        {"JPEG held reduced", jpeg, {}, false},
        {"JPEG held reduced, tagged", fixtures::with_jpeg_icc(jpeg, p3), {}, false},
        {"PNG held whole", png, {}, true},
        {"PNG held whole, tagged", fixtures::with_png_icc(png, p3), p3, true},
        {"PNG with alpha, tagged",
         fixtures::with_png_icc(fixtures::png(small, fixtures::Png::rgba), p3),
         {},
         false},
        {"WebP held reduced, tagged", fixtures::with_webp_icc(webp, p3), {}, false},
        {"HEIC, tagged", fixtures::heif(small, fixtures::HeifCodec::hevc, 1, {p3}), {}, false},
        {"GIF", fixtures::gif({small}), {}, true},
        // Playing: the reference picture shows the first frame for longer than the test takes.
        {"GIF playing", fixtures::gif({small, other}, 1000), {}, true},
        {"WebP playing", fixtures::webp_animation({small, other}, 10000), {}, true},
    };
    const fixtures::Bytes screens[] = {p3, adobe, {}};
    const char* const screen_names[] = {"Display P3", "Adobe RGB", "none"};
    for (const Picture& p : pictures) {
        ASSERT_TRUE(tk::testing::set_screen_profile({}));
        tk::testing::move_window(1024 + 100, 150);
        picture::take_picture(tk::PictureBytes(p.file));
        for (std::size_t i = 0; i < std::size(screens); ++i) {
            const bool denser = i % 2 == 0;
            SCOPED_TRACE(std::string(p.what) + ", to " + screen_names[i] +
                         (denser ? " at 200 %" : " at 100 %"));
            tk::testing::move_window(denser ? 2048 + 100 : 100, 100);
            ASSERT_TRUE(tk::testing::set_screen_profile(screens[i]));
            const std::uint64_t natural_decodes = tk::testing::natural_size_decodes();
            const tk::testing::Pixels tile = tk::testing::grab(ids::tile_controls[0]);
            const tk::testing::Pixels reference = tk::testing::grab(ids::参考图片图片框);
            EXPECT_EQ(tk::testing::natural_size_decodes(), natural_decodes);
            if (p.exact) {
                const std::uint32_t wanted = colour_checks::on_screen(colour, p.icc, screens[i]);
                EXPECT_LE(fixtures::channel_gap(tile.at(tile.width / 2, tile.height / 2), wanted),
                          2);
            }
            // Dealt afresh: the built-in picture between, so that the same bytes count as new.
            picture::take_picture(picture::built_in_picture());
            picture::take_picture(tk::PictureBytes(p.file));
            EXPECT_LE(largest_gap(tile, tk::testing::grab(ids::tile_controls[0])), 1);
            EXPECT_LE(largest_gap(reference, tk::testing::grab(ids::参考图片图片框)), 1);
        }
    }
    tk::testing::set_screen_profile({});
}

} // namespace
