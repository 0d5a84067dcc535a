// Clock, random numbers, the program's folder, moving controls and event redirection.
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using tk::Property;
using namespace test_window;

// (later - earlier) + 5.787037037037037e-6, truncated toward zero: whole differences
// stay as they are when not negative, while -1 s reads 0 and -2 s reads -1.
TEST(ToolkitClock, SecondsBetweenTruncatesTowardZero)
{
    // Each stamp is built from a single number. 4600 - 1000 = 3600 checks an hour, and 999 and 998
    // against 1000 check the negative side.
    const struct {
        std::int64_t later, earlier, expected;
    } cases[] = {
        {1000, 1000, 0},    {1001, 1000, 1}, {1060, 1000, 60},
        {4600, 1000, 3600}, {999, 1000, 0},  {998, 1000, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.later << " - " << c.earlier);
        EXPECT_EQ(tk::seconds_between({c.later}, {c.earlier}), c.expected);
    }
}

TEST(ToolkitClock, TwoReadingsInARowAreAtMostASecondApart)
{
    // Two reads are taken back to back. The upper bound of 1 lets the pair straddle a second
    // boundary, and the lower bound of 0 rules out a second reading earlier than the first.
    const tk::TimeStamp first = tk::current_time();
    const tk::TimeStamp second = tk::current_time();
    EXPECT_EQ(tk::seconds_between(first, first), 0);
    const std::int64_t apart = tk::seconds_between(second, first);
    EXPECT_GE(apart, 0);
    EXPECT_LE(apart, 1);
}

TEST(ToolkitRandom, DrawsCoverBothEndsAndNeverLeaveTheRange)
{
    // With 5000 draws per range, missing an end of even the 7-value range is vanishingly unlikely.
    // The map is ordered, so begin and rbegin give the smallest and largest values drawn. A size
    // of high - low + 1 means every value in between came up, and {5, 5} checks a one-value range.
    tk::seed_random();
    const struct {
        int low, high;
    } ranges[] = {{1, 6}, {-3, 3}, {0, 1}, {5, 5}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.low << " ... " << r.high);
        std::map<int, int> counts;
        for (int i = 0; i < 5000; ++i) {
            ++counts[tk::random_int(r.low, r.high)];
        }
        EXPECT_EQ(counts.begin()->first, r.low);
        EXPECT_EQ(counts.rbegin()->first, r.high);
        EXPECT_EQ(counts.size(), static_cast<std::size_t>(r.high - r.low + 1));
    }
}

// Calls this close together mostly fall in one millisecond tick.
TEST(ToolkitRandom, SeedingTwiceInARowGivesDifferentSequences)
{
    const auto draw = [] {
        tk::seed_random();
        std::vector<int> drawn;
        for (int i = 0; i < 6; ++i) {
            drawn.push_back(tk::random_int(0, 1'000'000));
        }
        return drawn;
    };
    // Five pairs of seed-then-draw are run, and each pair is compared as a whole six-number
    // sequence, so one equal draw by chance does not fail the test.
    for (int pair = 0; pair < 5; ++pair) {
        const std::vector<int> first = draw();
        EXPECT_NE(first, draw());
    }
}

TEST(ToolkitFolders, RunDirectoryIsTheProgramFolderWithoutTrailingSeparator)
{
    // The folder is compared as a path against the parent of the resolved /proc/self/exe link, so
    // it must be the real folder with links resolved. The back() check rules out a trailing slash
    // separately.
    const std::string folder = tk::run_directory();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(std::filesystem::path(folder),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

using ToolkitServices = WindowTest;

TEST_F(ToolkitServices, MoveControlSetsPlaceAndSizeAtOnce)
{
    const struct {
        const char* what;
        tk::ControlRef control;
    } cases[] = {{"PicBox", box}, {"Label", label}, {"Timer, no form", timer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second move shows that left may go negative, while width and height are clamped to 0
        // ... 32627 as single property writes are. The timer has no form yet keeps all four
        // values.
        tk::move_control(c.control, 11, 12, 13, 14);
        EXPECT_EQ(tk::get_int(c.control, Property::left), 11);
        EXPECT_EQ(tk::get_int(c.control, Property::top), 12);
        EXPECT_EQ(tk::get_int(c.control, Property::width), 13);
        EXPECT_EQ(tk::get_int(c.control, Property::height), 14);
        tk::move_control(c.control, -4, 5, -1, 40000);
        EXPECT_EQ(tk::get_int(c.control, Property::left), -4);
        EXPECT_EQ(tk::get_int(c.control, Property::width), 0);
        EXPECT_EQ(tk::get_int(c.control, Property::height), 32627);
    }
}

TEST_F(ToolkitServices, RedirectedPressRunsTheTargetsHandlerWithTheSourceNamed)
{
    // A plain press comes first: the handler records box, and once the press is done event_source
    // reads as an empty reference.
    tk::testing::press(box, tk::testing::Button::left);
    ASSERT_EQ(seen().box_presses.size(), 1u);
    EXPECT_EQ(seen().box_presses[0], box);
    EXPECT_EQ(tk::event_source(), tk::ControlRef{}); // outside any handler

    // After the redirect, a press on other_box runs box's handler instead of its own, and the
    // second entry names other_box, the control actually pressed.
    tk::redirect_events(other_box, box);
    tk::testing::press(other_box, tk::testing::Button::left);
    EXPECT_TRUE(seen().other_box_presses.empty());
    ASSERT_EQ(seen().box_presses.size(), 2u);
    EXPECT_EQ(seen().box_presses[1], other_box);
}

// Were the redirect to a label taken, the press would run the label's handler: none.
TEST_F(ToolkitServices, RedirectBetweenKindsIsRefused)
{
    // Box to label crosses kinds, so other_box keeps its own handler for the press.
    tk::redirect_events(other_box, label);
    tk::testing::press(other_box, tk::testing::Button::left);
    ASSERT_EQ(seen().other_box_presses.size(), 1u);
    EXPECT_EQ(seen().other_box_presses[0], other_box);
}

} // namespace
