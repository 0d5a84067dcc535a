// Which monitor's colours the window takes: the one holding most of it, by the server's order.
#include "toolkit/platform/platform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ScreenMonitors, TheMonitorHoldingMostOfTheWindowCounts)
{
    // A primary monitor that the server lists second, left of the first, and one at 200 %.
    const std::vector<QRect> monitors = {
        {1920, 0, 1920, 1080}, {0, 0, 1920, 1080}, {3840, 0, 3840, 2160}};
    const struct {
        const char* what;
        QRect window;
        int monitor;
    } cases[] = {
        {"on the second", {710, 287, 500, 505}, 1},
        {"mostly on the first", {1700, 287, 500, 505}, 0},
        {"mostly on the second", {1500, 287, 500, 505}, 1},
        {"half and half: the first of equals", {1670, 287, 500, 505}, 0},
        {"mostly on the dense one", {3700, 100, 1000, 1010}, 2},
        {"on none", {-900, -900, 500, 505}, 0},
        {"of no size", {100, 100, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tk::monitor_holding_most(monitors, c.window), c.monitor);
    }
    EXPECT_EQ(tk::monitor_holding_most({}, {0, 0, 500, 505}), 0);
}

TEST(ScreenMonitors, EachMonitorHasItsOwnProfileProperty)
{
    EXPECT_EQ(tk::screen_profile_property(0), "_ICC_PROFILE");
    EXPECT_EQ(tk::screen_profile_property(1), "_ICC_PROFILE_1");
    EXPECT_EQ(tk::screen_profile_property(12), "_ICC_PROFILE_12");
}

} // namespace
