// Closing with and without the fold, Esc from the controls, and the blank colour picker.
#include "picture/intake.h"
#include "tests/ui/window_fixture.h"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace {

using tk::Property;
using tk::testing::ListKey;
using Size = std::pair<int, int>;

// Reads one integer property of the main window, such as its left edge or height.
int window_int(Property property)
{
    return tk::get_int(ids::主窗口, property);
}

// Adds a record of every size the window is given, in order, so that a test can check each step of
// the fold and not only where it ends.
class WindowBehaviour : public MainWindowTest {
protected:
    // Empties the record and installs the hook. The hook holds this fixture's pointer, which is
    // why TearDown sets the hook back to nullptr.
    void record_size_writes()
    {
        writes_.clear();
        tk::testing::on_window_size_write([this](int w, int h) { writes_.emplace_back(w, h); });
    }
    std::vector<Size> writes_;
};

TEST_F(WindowBehaviour, EscFoldsTheWindowUpAtAVisiblePaceThenItCloses)
{
    // Read before the fold so that the test can show the fold keeps the window's top-left corner
    // in place.
    const int left = window_int(Property::left);
    const int top = window_int(Property::top);
    record_size_writes();
    const auto started = std::chrono::steady_clock::now();
    tk::testing::key_escape(ids::编辑框1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    // From 500 x 505 the height drops by 5 per write, from 500 to 30, which is 95 writes (indices
    // 0 to 94). The width then drops from 495 to 200, which is 60 more writes, so 155 in all.
    ASSERT_EQ(writes_.size(), 155U);
    EXPECT_EQ(writes_[0], Size(500, 500));
    EXPECT_EQ(writes_[94], Size(500, 30)); // the height first, down to the strip
    EXPECT_EQ(writes_[95], Size(495, 30));
    EXPECT_EQ(writes_.back(), Size(200, 30));
    // Paced so that a person sees it: 155 steps of 2.5 ms. The upper bound is loose, since a
    // loaded machine stretches every step; it still catches a pace of a frame per step.
    EXPECT_GE(took.count(), 0.3);
    EXPECT_LE(took.count(), 2.0);
    // The lower bound of 0.3 s sits under 155 x 2.5 ms, which is about 0.39 s.
    EXPECT_EQ(window_int(Property::left), left);
    EXPECT_EQ(window_int(Property::top), top);
    // image_width gives 0 for a handle that is no longer loaded.
    EXPECT_EQ(tk::image_width(ids::画板1, picture::decoded_picture), 0) << "picture released";

    // The window still exists when key_escape returns. It is only gone after the queued events
    // run.
    ASSERT_TRUE(tk::testing::window_exists()) << "destroyed only from the event loop";
    tk::process_events();
    EXPECT_FALSE(tk::testing::window_exists());
}

TEST_F(WindowBehaviour, TheWindowSystemsCloseCommandFoldsTooAndEndsTheLoop)
{
    record_size_writes();
    tk::testing::request_close();
    EXPECT_EQ(writes_.size(), 155U);
    // The loop returns 0 once the folded window has closed.
    EXPECT_EQ(tk::run_event_loop(), 0);
    EXPECT_FALSE(tk::testing::window_exists());
}

// The size set before Esc, the size the window is left at, and how many size writes the fold
// makes.
struct OddSize {
    Size before;
    Size last_write;
    std::size_t writes;
};

TEST_F(WindowBehaviour, TheFoldOnlyShrinksAndStopsBelowTheLimits)
{
    // The first case: heights go 499, 494 and so on down to 29, which is 95 writes. Widths go 495
    // down to 200, which is 60 writes. Each side stops at the first step at or under its limit, so
    // a side may end below it.
    const OddSize cases[] = {
        {{500, 504}, {200, 29}, 155},
        {{180, 505}, {180, 30}, 95}, // already narrower than the strip: the width stays
        {{500, 25}, {200, 25}, 60},  // already lower: the height stays
        {{150, 20}, {150, 20}, 0},
    };
    for (const OddSize& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.first << " x " << c.before.second);
        tk::set_property(ids::主窗口, Property::width, c.before.first);
        tk::set_property(ids::主窗口, Property::height, c.before.second);
        // Recording starts after the two sets, so the sizes the case sets up are not counted.
        record_size_writes();
        tk::testing::key_escape(ids::颜色选择器1);
        EXPECT_EQ(writes_.size(), c.writes);
        EXPECT_EQ(Size(window_int(Property::width), window_int(Property::height)), c.last_write);
        tk::process_events();
        ASSERT_FALSE(tk::testing::window_exists());
        // Each case closes the window, so the fixture is rebuilt to give the next case a fresh
        // one. The window left after the last case is removed by the test framework's own
        // TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(WindowBehaviour, TheCloseButtonEndsAtFullSizeWithoutAFold)
{
    record_size_writes();
    // Both press and release are sent, as in a real click.
    tk::testing::press(ids::关闭, tk::testing::Button::left, 10, 10);
    tk::testing::release(ids::关闭, tk::testing::Button::left, 10, 10);
    EXPECT_TRUE(writes_.empty());
    EXPECT_EQ(window_int(Property::width), 500);
    EXPECT_EQ(window_int(Property::height), 505);
    // The picture is still loaded when the handler returns, unlike the Esc fold.
    EXPECT_GT(tk::image_width(ids::画板1, picture::decoded_picture), 0) << "not released";
    tk::process_events();
    EXPECT_FALSE(tk::testing::window_exists());
}

TEST_F(WindowBehaviour, EscInAnOpenDropDownOnlyClosesTheList)
{
    record_size_writes();
    tk::testing::open_drop_down(ids::颜色选择器1);
    ASSERT_TRUE(tk::testing::drop_down_open(ids::颜色选择器1));
    // The Esc goes to the open list and not to the window, so there is no fold and no close even
    // after the events run.
    tk::testing::key_in_drop_down(ids::颜色选择器1, 3, ListKey::escape);
    EXPECT_FALSE(tk::testing::drop_down_open(ids::颜色选择器1));
    tk::process_events();
    EXPECT_TRUE(tk::testing::window_exists());
    EXPECT_TRUE(writes_.empty());
}

// The label's background colour property, read as a number and cast to a colour.
tk::Colour blank_colour()
{
    return static_cast<tk::Colour>(
        tk::get_property(ids::拼板背景标签, Property::background_colour).number());
}

// Rows of the picker's list: 0 is "透明", 4 is red.
constexpr int transparent_row = 0;
constexpr int red_row = 4;
constexpr tk::Colour marker = tk::rgb(1, 2, 3);

TEST_F(WindowBehaviour, EveryConfirmedColourBecomesTheBlankColourAndACancelNothing)
{
    struct Pick {
        int row;
        ListKey key;
        bool click;
        tk::Colour expected;
    };
    // The second case picks red again, right after the first case chose it. Space confirms it just
    // as Enter does.
    const Pick picks[] = {
        {red_row, ListKey::enter, false, tk::rgb(255, 0, 0)},
        {red_row, ListKey::space, false, tk::rgb(255, 0, 0)}, // the colour already chosen
        {red_row, ListKey::enter, true, tk::rgb(255, 0, 0)},
        {transparent_row, ListKey::enter, false, tk::default_colour},
        {red_row, ListKey::escape, false, marker}, // cancelled: nothing is raised
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(testing::Message() << "row " << pick.row << " click " << pick.click);
        // A colour the picker never offers shows whether the pick wrote the label.
        tk::set_property(ids::拼板背景标签, Property::background_colour, marker);
        tk::testing::open_drop_down(ids::颜色选择器1);
        if (pick.click) {
            tk::testing::click_in_drop_down(ids::颜色选择器1, pick.row);
        } else {
            tk::testing::key_in_drop_down(ids::颜色选择器1, pick.row, pick.key);
        }
        EXPECT_EQ(blank_colour(), pick.expected);
    }
}

TEST_F(WindowBehaviour, TheTransparentEntryPaintsTheEmptyCellInTheFaceColour)
{
    tk::testing::open_drop_down(ids::颜色选择器1);
    tk::testing::key_in_drop_down(ids::颜色选择器1, red_row, ListKey::enter);
    // Reads the grabbed label's pixel at (150, 200) as a 0xRRGGBB number.
    EXPECT_EQ(tk::testing::grab(ids::拼板背景标签).at(150, 200), 0xFF0000u);
    tk::testing::open_drop_down(ids::颜色选择器1);
    tk::testing::key_in_drop_down(ids::颜色选择器1, transparent_row, ListKey::enter);
    // to_qcolor turns default_colour into the palette's button colour, so transparent shows the
    // face colour and not the last colour chosen.
    EXPECT_EQ(tk::testing::grab(ids::拼板背景标签).at(150, 200), tk::testing::button_face_rgb());
}

// The closed picker keeps its colour under every key and wheel turn that would step through
// it; only a choice confirmed in its open list reaches the empty cell.
TEST_F(WindowBehaviour, TheClosedPickerChoosesNothing)
{
    using tk::testing::Key;
    const tk::ControlRef picker = ids::颜色选择器1;
    // Red first, so that every direction and both ends have somewhere else to go.
    tk::testing::open_drop_down(picker);
    tk::testing::key_in_drop_down(picker, red_row, ListKey::enter);
    // The name is used in the failure trace. The action is one key, typed character or wheel turn
    // sent to the closed picker.
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"Up", [&] { tk::testing::key_press(picker, Key::up); }},
        {"Down", [&] { tk::testing::key_press(picker, Key::down); }},
        {"PageUp", [&] { tk::testing::key_press(picker, Key::page_up); }},
        {"PageDown", [&] { tk::testing::key_press(picker, Key::page_down); }},
        {"Home", [&] { tk::testing::key_press(picker, Key::home); }},
        {"End", [&] { tk::testing::key_press(picker, Key::end); }},
        {"typed 黑", [&] { tk::testing::type_key(picker, "黑"); }},
        {"typed 白", [&] { tk::testing::type_key(picker, "白"); }},
        {"wheel up", [&] { tk::testing::turn_wheel(picker, 1); }},
        {"wheel down", [&] { tk::testing::turn_wheel(picker, -1); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Reset before every step, so that a write by any step shows up, even one that writes red.
        tk::set_property(ids::拼板背景标签, Property::background_colour, marker);
        step.act();
        EXPECT_FALSE(tk::testing::drop_down_open(picker));
        EXPECT_EQ(blank_colour(), marker);
        // The picker itself must still hold red and show its name. A step that moved the selection
        // without writing the label would fail here.
        EXPECT_EQ(tk::get_property(picker, Property::current_colour).number(), tk::rgb(255, 0, 0));
        EXPECT_EQ(tk::testing::shown_text(picker), "红色");
    }
    tk::process_events();
    EXPECT_TRUE(tk::testing::window_exists());

    // Ends with a confirmed pick to show the picker still answers after all the ignored steps.
    tk::testing::open_drop_down(picker);
    tk::testing::key_in_drop_down(picker, transparent_row, ListKey::enter);
    EXPECT_EQ(blank_colour(), tk::default_colour);
}

} // namespace
