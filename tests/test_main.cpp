// Test entry: starts the toolkit runtime (offscreen unless a display is asked for).
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    tk::start_runtime();
    return RUN_ALL_TESTS();
}
