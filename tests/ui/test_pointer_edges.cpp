// Where a press began and where the pointer is: picture buttons and the reference picture's
// right button, driven through Qt's own delivery of pointer events.
#include "assets/assets.h"
#include "tests/ui/window_fixture.h"

#include <cstdint>
#include <span>
#include <vector>

namespace {

using tk::testing::Button;
using tk::testing::Pixels;

// Left-button acts plus the right button's press and release; only the left button has a held
// move.
enum class Act : std::uint8_t { press, move_held, release, right_press, right_release };
// The order matches the looks array in the first test, which is indexed by static_cast of a Look.
enum class Look : std::uint8_t { normal, hover, pressed };

// A point of the window: beside the re-shuffle button, on it, on a tile, on the reference
// picture.
struct Point {
    tk::ControlRef control;
    int x;
    int y;
};
// Each point is given in its control's own coordinates, so beside is measured from the main
// window.
constexpr Point beside{ids::主窗口, 420, 440};
constexpr Point on_button{ids::重新排列按扭, 30, 30};
constexpr Point on_tile{ids::图片框5, 50, 50};
constexpr Point on_reference{ids::参考图片图片框, 70, 70};
// A point near the top edge of the group box, where its title is drawn.
constexpr Point on_group_title{ids::分组框1, 60, 5};

// Press, held move and release use the left button; the right_ acts use the right one at the same
// point.
void act(Act what, const Point& at)
{
    switch (what) {
    case Act::press:
        tk::testing::press(at.control, Button::left, at.x, at.y);
        break;
    case Act::move_held:
        tk::testing::move_pointer(at.control, at.x, at.y, true);
        break;
    case Act::release:
        tk::testing::release(at.control, Button::left, at.x, at.y);
        break;
    case Act::right_press:
        tk::testing::press(at.control, Button::right, at.x, at.y);
        break;
    case Act::right_release:
        tk::testing::release(at.control, Button::right, at.x, at.y);
        break;
    }
}

Pixels picture_of(std::span<const std::uint8_t> bytes)
{
    return tk::testing::decode(tk::PictureBytes(bytes.data(), bytes.size()));
}

class PointerEdges : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Every click of the re-shuffle button seeds the random numbers once.
        tk::testing::on_random_use(
            [this](const tk::testing::RandomUse& use) { seeds_ += use.seeded ? 1 : 0; });
    }
    void TearDown() override
    {
        tk::testing::on_random_use(nullptr);
        MainWindowTest::TearDown();
    }
    int seeds_ = 0;
};

struct Step {
    Act act;
    Point at;
    Look look; // the re-shuffle button's look afterwards
};

struct ButtonCase {
    const char* name;
    std::vector<Step> steps;
    // The number of clicks, and so of seeds, the case expects.
    int clicks;
};

TEST_F(PointerEdges, ThePictureButtonFollowsThePointerWhereverThePressBegan)
{
    const Pixels looks[] = {picture_of(assets::reshuffle_normal),
                            picture_of(assets::reshuffle_hover),
                            picture_of(assets::reshuffle_pressed)};
    // A release over the button counts as a click wherever the press began, one made off it does
    // not, and the right button never clicks.
    const ButtonCase cases[] = {
        {"pressed and released on it",
         {{Act::press, on_button, Look::pressed}, {Act::release, on_button, Look::hover}},
         1},
        {"pressed beside it, moved onto it, released there",
         {{Act::press, beside, Look::normal},
          {Act::move_held, on_button, Look::pressed},
          {Act::release, on_button, Look::hover}},
         1},
        {"pressed beside it and released on it without a move between",
         {{Act::press, beside, Look::normal}, {Act::release, on_button, Look::hover}},
         1},
        {"pressed on it, moved off and back, released on it",
         {{Act::press, on_button, Look::pressed},
          {Act::move_held, beside, Look::normal},
          {Act::move_held, on_button, Look::pressed},
          {Act::release, on_button, Look::hover}},
         1},
        {"pressed on a tile, released on it",
         {{Act::press, on_tile, Look::normal},
          {Act::move_held, on_button, Look::pressed},
          {Act::release, on_button, Look::hover}},
         1},
        {"pressed on it, moved off, released off it",
         {{Act::press, on_button, Look::pressed},
          {Act::move_held, beside, Look::normal},
          {Act::release, beside, Look::normal}},
         0},
        {"pressed beside it, moved over it and off, released off it",
         {{Act::press, beside, Look::normal},
          {Act::move_held, on_button, Look::pressed},
          {Act::move_held, beside, Look::normal},
          {Act::release, beside, Look::normal}},
         0},
        {"the right button on it",
         {{Act::right_press, on_button, Look::hover}, {Act::right_release, on_button, Look::hover}},
         0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Parks the pointer off the button with no button held, so each case starts from the
        // normal look.
        tk::testing::move_pointer(ids::主窗口, 10, 40, false);
        seeds_ = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            act(step.act, step.at);
            // Checked after every step, so a wrong look is reported with the step's number.
            EXPECT_EQ(tk::testing::grab(ids::重新排列按扭).rgb,
                      looks[static_cast<std::size_t>(step.look)].rgb)
                << "after step " << i + 1;
        }
        EXPECT_EQ(seeds_, c.clicks);
    }
}

struct ReleaseCase {
    const char* name;
    std::vector<std::pair<Act, Point>> steps;
    bool built_in_dealt;
};

// The built-in picture comes back when the right button comes up over the reference picture,
// wherever it went down.
TEST_F(PointerEdges, TheReferencePicturesRightReleaseCountsWhereItHappens)
{
    // The window background asset serves as a picture that differs from the built-in one, so
    // dealing the built-in one can be seen.
    const tk::PictureBytes other(assets::window_background.data(),
                                 assets::window_background.size());
    const ReleaseCase cases[] = {
        {"pressed and released on it",
         {{Act::right_press, on_reference}, {Act::right_release, on_reference}},
         true},
        {"released on it without a press", {{Act::right_release, on_reference}}, true},
        {"pressed on a tile, released on it",
         {{Act::right_press, on_tile}, {Act::right_release, on_reference}},
         true},
        {"pressed beside the board, released on it",
         {{Act::right_press, beside}, {Act::right_release, on_reference}},
         true},
        {"pressed on it, released on a tile",
         {{Act::right_press, on_reference}, {Act::right_release, on_tile}},
         false},
        {"pressed on it, released on its group's title",
         {{Act::right_press, on_reference}, {Act::right_release, on_group_title}},
         false},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the other picture, whatever the previous case dealt.
        picture::take_picture(other);
        ASSERT_TRUE(picture::last_picture_bytes == other);
        for (const auto& [what, at] : c.steps) {
            act(what, at);
        }
        // Only the place of the right release decides whether the built-in picture is dealt.
        EXPECT_EQ(picture::last_picture_bytes == picture::built_in_picture(), c.built_in_dealt);
    }
}

} // namespace
