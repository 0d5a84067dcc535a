// Test fixture: the main window loaded as the program loads it, with its boxes recorded.
#pragma once

#include "game/state.h"
#include "ids/controls.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavelin_test {

using tk::ControlRef;
using tk::Property;

struct Place {
    int left = 0;
    int top = 0;
    friend bool operator==(const Place&, const Place&) = default;
};
std::ostream& operator<<(std::ostream& out, const Place& place);

Place place_of(ControlRef control);
// The places of tiles 1 ... 12, in tile order.
std::array<Place, 12> board();
// The home cell of tile i (1 ... 12) as the layout lays it out.
Place layout_home(int i);
// The places of a solved board, in tile order.
std::array<Place, 12> solved_board();

// Every message box is recorded and closed with OK; every file dialog gets the
// answer in dialog_answer (cancelled while it is empty).
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program's start-up: tables, then the window with its created event.
    void start_program();
    // The window as laid out, without its created event: no board, no picture.
    void load_layout_only();
    // Moves tiles 1 ... 12 to their home cells, without counting anything.
    void arrange_home();
    // Swaps the cells of two tiles, outside the move rule.
    void swap_cells(int a, int b);
    // A tile (1 ... 11) directly next to the blank.
    int tile_next_to_blank();
    // A press with the left button on tile i, as the player makes it.
    void press_tile(int i);
    void click(ControlRef button);

    std::vector<tk::testing::MessageSeen> boxes;
    std::vector<tk::testing::DialogSeen> dialogs;
    std::optional<std::string> dialog_answer;
};

} // namespace tavelin_test
