// How the labels, the picture buttons, the window background and the themed look paint.
#include "assets/assets.h"
#include "tests/ui/window_fixture.h"

#include <algorithm>
#include <optional>
#include <span>

namespace {

using tk::testing::Button;
using tk::testing::Pixels;

// Decodes asset bytes with the toolkit's own decoder, so the result can be compared with a grab by
// its rgb buffer.
Pixels picture_of(std::span<const std::uint8_t> bytes)
{
    return tk::testing::decode(tk::PictureBytes(bytes.data(), bytes.size()));
}

// Device pixels to a window pixel: 1 at 100 %, 2 at 200 %.
int scale()
{
    // The window is 500 window pixels wide, so a grab 1000 device pixels wide gives 2 and one 500
    // wide gives 1; integer division drops any remainder.
    return tk::testing::grab_window().width / 500;
}

// A skin picture as this screen shows it: drawn at twice its size on a screen at 200 %.
Pixels skin(std::span<const std::uint8_t> original, std::span<const std::uint8_t> twice)
{
    // The 2x asset is chosen only when scale() is exactly 2; any other scale shows the original.
    return picture_of(scale() == 2 ? twice : original);
}

std::uint32_t rgb(unsigned r, unsigned g, unsigned b)
{
    // Packs three channels as 0xRRGGBB, the form grabbed pixels are compared in: rgb(128, 128,
    // 128) is 0x808080.
    return (r << 16) | (g << 8) | b;
}

// The box of the pixels that pass the test; nullopt when none does.
struct Extent {
    // Bounds are inclusive: one passing pixel at (3, 5) gives left = right = 3 and top = bottom =
    // 5.
    int left, right, top, bottom;
};
// Visits every pixel row by row and hands the predicate its position and packed colour.
template <typename Test> std::optional<Extent> extent_where(const Pixels& p, Test passes)
{
    std::optional<Extent> e;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!passes(x, y, p.at(x, y))) {
                continue;
            }
            // The first passing pixel seeds a one-pixel box and each later one only widens it, so
            // gaps inside the box go unnoticed.
            e = e ? Extent{std::min(e->left, x), std::max(e->right, x), std::min(e->top, y),
                           std::max(e->bottom, y)}
                  : Extent{x, x, y, y};
        }
    }
    return e;
}

std::optional<Extent> extent_of(const Pixels& p, std::uint32_t colour)
{
    // An exact match on the packed colour, with no tolerance for anti-aliasing.
    return extent_where(p, [colour](int, int, std::uint32_t c) { return c == colour; });
}

int channel(std::uint32_t c, int shift)
{
    // A shift of 16 gives red, 8 green and 0 blue of a 0xRRGGBB value.
    return static_cast<int>((c >> shift) & 0xFFu);
}

class Looks : public MainWindowTest {};

TEST_F(Looks, LabelsPaintTheirEdgeAlignmentAndEffect)
{
    const Pixels status = tk::testing::grab(ids::提示标签);
    EXPECT_EQ(status.at(0, 0), rgb(128, 128, 128)) << "shadow on the top and left";
    EXPECT_EQ(status.at(0, 12), rgb(128, 128, 128));
    EXPECT_EQ(status.at(471, 23), rgb(255, 255, 255)) << "light on the bottom and right";
    EXPECT_EQ(status.at(3, 3), rgb(255, 255, 255)) << "white ground inside";
    // Anti-aliased ink: orange pixels, red well above blue.
    const auto text = extent_where(
        status, [](int, int, std::uint32_t c) { return channel(c, 16) - channel(c, 0) > 60; });
    // Centring is judged by comparing the blank margins: text->left on the left, width - 1 - right
    // on the right.
    ASSERT_TRUE(text);
    // The full-width "！" at the end inks only its left half.
    EXPECT_NEAR(text->left, status.width - 1 - text->right, 8) << "centred across";
    EXPECT_NEAR(text->top, status.height - 1 - text->bottom, 3)
        << "centred down: " << text->top << " to " << text->bottom;

    // The off-screen labels are widened to 200 so that their alignment shows.
    struct Case {
        tk::ControlRef label;
        bool right_aligned;
    };
    // 标签1 is expected to be left aligned and 背景色标签 right aligned.
    const Case cases[] = {{ids::标签1, false}, {ids::背景色标签, true}};
    // Any pixel that differs from the button face counts as ink, so the label's ground must be
    // exactly that colour, which the corner check confirms.
    const std::uint32_t face = tk::testing::button_face_rgb();
    for (const Case& c : cases) {
        tk::set_property(c.label, tk::Property::width, 200);
        const Pixels shown = tk::testing::grab(c.label);
        const auto ink =
            extent_where(shown, [face](int, int, std::uint32_t p) { return p != face; });
        ASSERT_TRUE(ink);
        const int left_gap = ink->left;
        const int right_gap = shown.width - 1 - ink->right;
        // Across 200 pixels the aligned side keeps at most 8 blank pixels and the other side at
        // least 100: left-aligned ink ending at x = 60 leaves 200 - 1 - 60 = 139 on the right.
        EXPECT_LE(c.right_aligned ? right_gap : left_gap, 8);
        EXPECT_GE(c.right_aligned ? left_gap : right_gap, 100);
        EXPECT_EQ(shown.at(0, 0), face);
    }

    // The raised effect: a white copy of the caption one pixel right of and below the ink.
    const Pixels raised = tk::testing::grab(ids::标签2);
    // Red well above green marks the caption's ink; the light copy is any pixel brighter than the
    // face in both green and blue.
    const auto ink = extent_where(
        raised, [](int, int, std::uint32_t c) { return channel(c, 16) - channel(c, 8) > 60; });
    const auto light = extent_where(raised, [face](int, int, std::uint32_t c) {
        return channel(c, 8) > channel(face, 8) && channel(c, 0) > channel(face, 0);
    });
    ASSERT_TRUE(ink && light);
    // The light box must start one or two pixels right of and below the ink box, allowing for
    // anti-aliasing.
    EXPECT_GE(light->left - ink->left, 1);
    EXPECT_LE(light->left - ink->left, 2);
    EXPECT_GE(light->top - ink->top, 1);
    EXPECT_LE(light->top - ink->top, 2);
    EXPECT_NEAR(ink->left, raised.width - 1 - ink->right, 3) << "centred across";
}

TEST_F(Looks, ThePictureButtonsFollowThePointer)
{
    const Pixels normal = skin(assets::reshuffle_normal, assets::reshuffle_normal_2x);
    const Pixels hover = skin(assets::reshuffle_hover, assets::reshuffle_hover_2x);
    const Pixels pressed = skin(assets::reshuffle_pressed, assets::reshuffle_pressed_2x);
    // Compares the whole rgb buffer, so a look matches only when every pixel equals the chosen
    // asset.
    const auto shows = [](const Pixels& picture) {
        return tk::testing::grab(ids::重新排列按扭).rgb == picture.rgb;
    };
    EXPECT_TRUE(shows(normal));
    // The last argument is false: the pointer moves with no button held, which should give the
    // hover look.
    tk::testing::move_pointer(ids::重新排列按扭, 30, 30, false);
    EXPECT_TRUE(shows(hover));
    tk::testing::press(ids::重新排列按扭, Button::left, 30, 30);
    EXPECT_TRUE(shows(pressed));
    EXPECT_TRUE(tk::testing::has_hand_pointer(ids::重新排列按扭));

    // Moved off with the button held, then released there: no click, so no reshuffle.
    const int left_before = tk::get_int(ids::图片框12, tk::Property::left);
    const int top_before = tk::get_int(ids::图片框12, tk::Property::top);
    std::vector<int> lefts;
    // Each tile's place is packed as left * 1000 + top, so one vector compares every tile: left
    // 100, top 200 gives 100200.
    for (const tk::ControlRef tile : ids::tile_controls) {
        lefts.push_back(tk::get_int(tile, tk::Property::left) * 1000 +
                        tk::get_int(tile, tk::Property::top));
    }
    tk::testing::move_pointer(ids::重新排列按扭, 90, 30, true);
    // Off the button while held, it falls back to the normal look rather than hover or pressed.
    EXPECT_TRUE(shows(normal));
    tk::testing::release(ids::重新排列按扭, Button::left, 90, 30);
    std::vector<int> after;
    for (const tk::ControlRef tile : ids::tile_controls) {
        after.push_back(tk::get_int(tile, tk::Property::left) * 1000 +
                        tk::get_int(tile, tk::Property::top));
    }
    EXPECT_EQ(after, lefts);
    EXPECT_EQ(tk::get_int(ids::图片框12, tk::Property::left), left_before);
    EXPECT_EQ(tk::get_int(ids::图片框12, tk::Property::top), top_before);
    EXPECT_FALSE(tk::testing::has_hand_pointer(ids::关闭));
}

TEST_F(Looks, TheCloseButtonShowsOnePictureHoveredAndPressed)
{
    // Hovering and pressing share this one active picture.
    const Pixels active = skin(assets::close_active, assets::close_active_2x);
    EXPECT_EQ(tk::testing::grab(ids::关闭).rgb,
              skin(assets::close_normal, assets::close_normal_2x).rgb);
    tk::testing::move_pointer(ids::关闭, 15, 15, false);
    EXPECT_EQ(tk::testing::grab(ids::关闭).rgb, active.rgb);
    tk::testing::press(ids::关闭, Button::left, 15, 15);
    EXPECT_EQ(tk::testing::grab(ids::关闭).rgb, active.rgb);
}

TEST_F(Looks, TheBackgroundIsTiledFromTheTopLeftCorner)
{
    const Pixels window = tk::testing::grab_window();
    const int s = scale();
    const Pixels background = skin(assets::window_background, assets::window_background_2x);
    // The window is 5 * s pixels wider than the background, so its last 5 * s columns show the
    // start of a second copy.
    ASSERT_EQ(window.width, 500 * s);
    ASSERT_EQ(background.width, 495 * s);
    // Row 40 lies between the close button and the status line; row 504 under the board.
    for (const int y : {40 * s, 504 * s}) {
        for (int x = 0; x < 5 * s; ++x) {
            // At s = 1, window columns 495 to 499 must equal background columns 0 to 4, which
            // holds only when tiling starts at the top left corner.
            EXPECT_EQ(window.at(495 * s + x, y), background.at(x, y)) << x << ", " << y;
        }
        // A column well inside the first copy must match the background at the same place.
        EXPECT_EQ(window.at(5 * s, y), background.at(5 * s, y));
    }
}

TEST_F(Looks, MessageBoxButtonsAreDrawnInTheThemedLook)
{
    std::optional<tk::testing::ButtonSeen> seen;
    tk::testing::on_message_box_button([&](const tk::testing::ButtonSeen& b) { seen = b; });
    tk::message_box("成功！", tk::message_information, "恭喜");
    ASSERT_TRUE(seen);
    // The border colour must run from the first column of the button's grab to its last.
    const auto border = extent_of(seen->pixels, rgb(123, 158, 189));
    ASSERT_TRUE(border) << "no pixel in the scheme's border colour";
    EXPECT_EQ(border->left, 0);
    EXPECT_EQ(border->right, seen->pixels.width - 1);
}

} // namespace
