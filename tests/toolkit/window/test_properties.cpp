// Control properties by number: place and size of every kind, and each kind's own properties.
#include "tests/support/fixtures.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

namespace {

using fixtures::Pixels;
using tk::Property;
using namespace test_window;
using namespace std::chrono_literals;

// Shorthand for reading a property as an integer.
int get(tk::ControlRef control, Property property)
{
    return tk::get_int(control, property);
}

using ToolkitProperties = WindowTest;

// The same place, size and visibility writes go to every kind, including the controls with no form
// and the window itself, and each must read back unchanged.
TEST_F(ToolkitProperties, PlaceSizeAndVisibilityOfEveryKind)
{
    const struct {
        const char* what;
        tk::ControlRef control;
    } cases[] = {
        {"PicBox", box},
        {"Label", label},
        {"DrawPanel", plain_canvas},
        {"ColorPicker", picker},
        {"Timer, no form", timer},
        {"CommonDlg, no form", dialog},
        {"the window itself", self},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::set_property(c.control, Property::left, 17);
        tk::set_property(c.control, Property::top, 23);
        tk::set_property(c.control, Property::width, 31);
        tk::set_property(c.control, Property::height, 29);
        EXPECT_EQ(get(c.control, Property::left), 17);
        EXPECT_EQ(get(c.control, Property::top), 23);
        EXPECT_EQ(get(c.control, Property::width), 31);
        EXPECT_EQ(get(c.control, Property::height), 29);

        // Each write keeps the other dimension and is clamped to 0 ... 32627.
        for (const auto& [written, read] : {std::pair{-5, 0}, std::pair{40000, 32627}}) {
            // After each out-of-range width, the width is put back to 31 before height is tried,
            // and height is put back to 29 afterwards. Every check therefore sees the other side
            // at a known value.
            tk::set_property(c.control, Property::width, written);
            EXPECT_EQ(get(c.control, Property::width), read);
            EXPECT_EQ(get(c.control, Property::height), 29);
            tk::set_property(c.control, Property::width, 31);
            tk::set_property(c.control, Property::height, written);
            EXPECT_EQ(get(c.control, Property::height), read);
            EXPECT_EQ(get(c.control, Property::width), 31);
            tk::set_property(c.control, Property::height, 29);
        }

        // visible reads back as 0 or 1 exactly as written.
        tk::set_property(c.control, Property::visible, 0);
        EXPECT_EQ(get(c.control, Property::visible), 0);
        tk::set_property(c.control, Property::visible, 1);
        EXPECT_EQ(get(c.control, Property::visible), 1);
    }
}

// The fixture window starts plain_canvas hidden and box shown, so this checks that the read
// follows each control's own start state.
TEST_F(ToolkitProperties, HiddenAtStartReadsAsNotVisible)
{
    EXPECT_EQ(get(plain_canvas, Property::visible), 0);
    EXPECT_EQ(get(box, Property::visible), 1);
}

// Stretched over the whole box; with no picture the box shows its background colour.
TEST_F(ToolkitProperties, PictureBoxKeepsTheBytesAsWrittenAndShowsThem)
{
    // Each case gives the bytes to write and the colour expected in the box's corners. Undecodable
    // bytes and no bytes both show the default colour, passed through shown_rgb.
    const struct {
        const char* what;
        fixtures::Bytes bytes;
        std::uint32_t shown;
    } cases[] = {
        {"picture", fixtures::bmp24(fixtures::solid(2, 2, 0xC02040)), 0xC02040},
        {"undecodable bytes", fixtures::text("not a picture"), shown_rgb(tk::default_colour)},
        {"no picture", {}, shown_rgb(tk::default_colour)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::set_property(box, Property::picture, tk::PictureBytes(c.bytes));
        const tk::PictureBytes read = tk::get_property(box, Property::picture).picture();
        // The bytes read back equal those written even when they do not decode, unlike a canvas
        // background, which drops them.
        EXPECT_EQ(std::vector(read.span().begin(), read.span().end()), c.bytes);
        // The box is 40 pixels wide, so (0, 0) and (39, 39) are opposite corners, which a 2 x 2
        // picture only covers both of when stretched.
        const Pixels shown = tk::testing::grab(box);
        ASSERT_EQ(shown.width, 40);
        EXPECT_EQ(shown.at(0, 0), c.shown);
        EXPECT_EQ(shown.at(39, 39), c.shown);
    }
}

TEST_F(ToolkitProperties, PictureBoxPlaysATwoFrameGif)
{
    const fixtures::Bytes gif =
        fixtures::gif({fixtures::solid(2, 2, 0xFF0000), fixtures::solid(2, 2, 0x0000FF)}, 5);
    // The first frame shows right after the write. The second must appear within two seconds,
    // which only happens if the frames advance without further writes.
    tk::set_property(box, Property::picture, tk::PictureBytes(gif));
    EXPECT_EQ(tk::testing::grab(box).at(20, 20), 0xFF0000u);
    EXPECT_TRUE(wait_until([] { return tk::testing::grab(box).at(20, 20) == 0x0000FF; }, 2s));
}

TEST_F(ToolkitProperties, CanvasDrawsDecodableBackgroundsAndDropsTheRest)
{
    const Pixels picture = fixtures::four_colour(5, 3);
    // The picture is kept as PictureBytes so the value read back can be compared to the exact
    // value written.
    const tk::PictureBytes drawn(fixtures::bmp24(picture));
    tk::set_property(plain_canvas, Property::background_picture, drawn);
    EXPECT_EQ(tk::get_property(plain_canvas, Property::background_picture).picture(), drawn);
    // The canvas is 8 x 6. A 5 x 3 picture sits at the top-left at its own size, and the rest
    // shows the canvas colour.
    const Pixels backing = tk::testing::backing(plain_canvas);
    ASSERT_EQ(backing.width, 8);
    ASSERT_EQ(backing.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x < 5 && y < 3;
            ASSERT_EQ(backing.at(x, y), inside ? picture.at(x, y) : shown_rgb(plain_colour));
        }
    }

    // Undecodable text and empty bytes both read back empty, so the background is kept only when
    // it decodes.
    for (const auto& dropped : {fixtures::text("not a picture"), fixtures::Bytes{}}) {
        tk::set_property(plain_canvas, Property::background_picture, tk::PictureBytes(dropped));
        EXPECT_TRUE(tk::get_property(plain_canvas, Property::background_picture).picture().empty());
    }
}

// What a shrink cuts off is gone: a later growth shows the background colour there,
// whether or not the backing was looked at in between. Pixel (0, 0) outlives even a
// 0 x 0 size, which leaves a 1 x 1 backing image.
TEST_F(ToolkitProperties, CanvasBackingKeepsTheTopLeftThatEveryResizeKept)
{
    const Pixels picture = fixtures::four_colour(8, 6);
    // Each case lists width-then-height writes and whether to look at the backing after each pair.
    // It also gives the top-left region expected to keep the picture and the final backing size.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> sizes; // width, then height, written in turn
        bool look_between;
        int kept_w, kept_h, backing_w, backing_h;
    } cases[] = {
        {"2 x 2 and back, looked at", {{2, 2}, {8, 6}}, true, 2, 2, 8, 6},
        {"2 x 2 and back, unseen", {{2, 2}, {8, 6}}, false, 2, 2, 8, 6},
        {"narrower, lower, back", {{3, 6}, {8, 4}, {8, 6}}, false, 3, 4, 8, 6},
        {"0 x 0", {{0, 0}}, false, 1, 1, 1, 1},
        {"0 x 0, then 3 x 3", {{0, 0}, {3, 3}}, true, 1, 1, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from 8 x 6 with the picture painted over the whole canvas, so no
        // case depends on the one before.
        tk::set_property(plain_canvas, Property::width, 8);
        tk::set_property(plain_canvas, Property::height, 6);
        tk::set_property(plain_canvas, Property::background_picture,
                         tk::PictureBytes(fixtures::bmp24(picture)));
        // Worked case: 3 x 6 cuts the backing to three columns, then 8 x 4 cuts it to four rows.
        // Back at 8 x 6, only the 3 x 4 corner keeps the picture.
        for (const auto& [w, h] : c.sizes) {
            tk::set_property(plain_canvas, Property::width, w);
            tk::set_property(plain_canvas, Property::height, h);
            if (c.look_between) {
                tk::testing::backing(plain_canvas);
            }
        }
        // Width reads back what was last written even where the backing differs, such as 0 against
        // a 1 x 1 backing.
        EXPECT_EQ(get(plain_canvas, Property::width), c.sizes.back().first);
        const Pixels backing = tk::testing::backing(plain_canvas);
        ASSERT_EQ(backing.width, c.backing_w);
        ASSERT_EQ(backing.height, c.backing_h);
        for (int y = 0; y < backing.height; ++y) {
            for (int x = 0; x < backing.width; ++x) {
                const bool kept = x < c.kept_w && y < c.kept_h;
                ASSERT_EQ(backing.at(x, y), kept ? picture.at(x, y) : shown_rgb(plain_colour))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(ToolkitProperties, LabelCaptionAndBackgroundColour)
{
    // The label starts with the caption the fixture gives it. The loop ends by writing an empty
    // caption, which the colour checks below rely on.
    EXPECT_EQ(tk::get_property(label, Property::caption).text(), "标签");
    for (const char* caption : {"Tavelin带给你童年的回忆！", ""}) {
        tk::set_property(label, Property::caption, caption);
        EXPECT_EQ(tk::get_property(label, Property::caption).text(), caption);
    }

    // Colours are compared as numbers. default_colour is written and read back like any other
    // value, and the grabbed 60-wide label must show the colour at (30, 10).
    EXPECT_EQ(get(label, Property::background_colour), static_cast<int>(label_colour));
    for (const tk::Colour colour : {tk::rgb(1, 2, 3), tk::default_colour, tk::rgb(255, 0, 0)}) {
        SCOPED_TRACE(colour);
        tk::set_property(label, Property::background_colour, colour);
        EXPECT_EQ(tk::get_property(label, Property::background_colour).number(), colour);
        const Pixels shown = tk::testing::grab(label);
        ASSERT_EQ(shown.width, 60);
        EXPECT_EQ(shown.at(30, 10), shown_rgb(colour)); // the caption is empty
    }
}

TEST_F(ToolkitProperties, TimerTicksAtItsPeriodAndZeroStopsIt)
{
    // A new timer has period 0, and a period of 20 must give two ticks within 2 seconds.
    EXPECT_EQ(get(timer, Property::timer_period), 0);
    tk::set_property(timer, Property::timer_period, 20);
    EXPECT_EQ(get(timer, Property::timer_period), 20);
    ASSERT_TRUE(wait_until([] { return seen().ticks >= 2; }, 2s));

    // Writing 0 stops the timer: the tick count taken right after must not change while 150 ms of
    // events are pumped.
    tk::set_property(timer, Property::timer_period, 0);
    EXPECT_EQ(get(timer, Property::timer_period), 0);
    const int ticks = seen().ticks;
    pump(150ms);
    EXPECT_EQ(seen().ticks, ticks);
}

// Halfway through an 800 ms period the period is written again: an equal value
// leaves the tick due 400 ms later, a new one restarts the count.
TEST_F(ToolkitProperties, TimerRestartsOnlyForANewPeriod)
{
    // 600 ms splits the two outcomes. An unchanged 800 period ticks about 400 ms after the
    // rewrite, while a restarted 801 period ticks about 801 ms after.
    const struct {
        const char* what;
        int rewritten;
        bool restarted;
    } cases[] = {{"equal period", 800, false}, {"new period", 801, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Ticks are reset here and the timer is set to 0 at the end, so each case starts from a
        // stopped timer with no count.
        seen().ticks = 0;
        tk::set_property(timer, Property::timer_period, 800);
        pump(400ms);
        // No tick may come in the first 400 ms, so the later wait measures only the first tick
        // after the rewrite.
        ASSERT_EQ(seen().ticks, 0);
        tk::set_property(timer, Property::timer_period, c.rewritten);
        const auto rewritten_at = std::chrono::steady_clock::now();
        ASSERT_TRUE(wait_until([] { return seen().ticks > 0; }, 3s));
        const auto waited = std::chrono::steady_clock::now() - rewritten_at;
        EXPECT_EQ(waited >= 600ms, c.restarted)
            << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
        tk::set_property(timer, Property::timer_period, 0);
    }
}

TEST_F(ToolkitProperties, DialogFileNameAndInitialDirectory)
{
    // Both text properties keep non-ASCII paths as written, and an empty file name reads back
    // empty.
    EXPECT_EQ(tk::get_property(dialog, Property::file_name).text(), "");
    for (const char* name : {"/tmp/图片/拼图.bmp", ""}) {
        tk::set_property(dialog, Property::file_name, name);
        EXPECT_EQ(tk::get_property(dialog, Property::file_name).text(), name);
    }
    tk::set_property(dialog, Property::initial_directory, "/home/用户/图片");
    EXPECT_EQ(tk::get_property(dialog, Property::initial_directory).text(), "/home/用户/图片");
}

TEST_F(ToolkitProperties, ColourPickerStartsTransparentAndKeepsAnyColour)
{
    // The picker starts at default_colour and keeps each colour written, default_colour included.
    EXPECT_EQ(tk::get_property(picker, Property::current_colour).number(), tk::default_colour);
    for (const tk::Colour colour : {tk::rgb(255, 0, 0), tk::rgb(1, 2, 3), tk::default_colour}) {
        SCOPED_TRACE(colour);
        tk::set_property(picker, Property::current_colour, colour);
        EXPECT_EQ(tk::get_property(picker, Property::current_colour).number(), colour);
    }
}

} // namespace
