// A fixture that opens the main window as the program does and closes it after each test.
#pragma once

#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/testing/probes.h"
#include "ui/layout.h"
#include "ui/program.h"

#include <gtest/gtest.h>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game::create_global_tables();
        ui::load_main_window();
    }
    void TearDown() override
    {
        tk::testing::on_window_size_write(nullptr);
        tk::testing::on_message_box_button(nullptr);
        if (tk::testing::window_exists()) {
            tk::testing::destroy_window_now();
        }
        tk::unload_image(picture::decoded_picture);
        picture::decoded_picture = 0;
        ui::release_globals();
    }
};
