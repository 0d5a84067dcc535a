// The window opens centred on the primary screen, wherever that screen lies on the desktop.
// Run on an off-screen desktop of two screens, the primary one right of the other and lower
// (set up in tests/ui/CMakeLists.txt).
#include "tests/ui/window_fixture.h"

namespace {

using Screens = MainWindowTest;

TEST_F(Screens, TheWindowOpensCentredOnThePrimaryScreen)
{
    // (1024 + (1024 - 500) / 2, 100 + (768 - 505) / 2)
    EXPECT_EQ(tk::get_int(ids::主窗口, tk::Property::left), 1286);
    EXPECT_EQ(tk::get_int(ids::主窗口, tk::Property::top), 231);
}

} // namespace
