// The move rule and the shuffle: only direct neighbours of the blank slide into it.
#include "tests/game/fixture.h"

#include "game/board.h"
#include "game/moves.h"
#include "game/progress.h"

#include <algorithm>
#include <optional>
#include <set>

namespace tavelin_test {
namespace {

struct MoveCase {
    const char* what;
    int tile;
    std::optional<Place> blank_after; // none: nothing moves
};

// The blank sits in the middle of the second row, where it has four neighbours;
// tile 5 has taken its home in the bottom-right corner. A tile that moves takes
// the blank's cell (114, 188).
// clang-format off
const MoveCase move_cases[] = {
    {"left neighbour", 4, Place{14, 188}},
    {"neighbour above", 2, Place{114, 88}},
    {"right neighbour", 6, Place{214, 188}},
    {"neighbour below", 8, Place{114, 288}},
    {"diagonal above left", 1, {}},
    {"diagonal below right", 9, {}},
    {"two cells below", 11, {}},
    {"far away", 5, {}},
    {"the blank itself", 12, {}},
};
// clang-format on

class MoveRuleTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        load_layout_only();
        game::set_up_board();
    }
    void blank_in_the_middle()
    {
        arrange_home();
        swap_cells(12, 5);
    }
};

TEST_F(MoveRuleTest, OnlyADirectNeighbourSwapsCellsWithTheBlank)
{
    const Place blank_cell{114, 188};
    for (const MoveCase& c : move_cases) {
        for (const int before : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", accepted before " + std::to_string(before));
            blank_in_the_middle();
            std::array<Place, 12> expected = board();
            if (c.blank_after) {
                expected.at(static_cast<std::size_t>(c.tile - 1)) = blank_cell;
                expected.at(11) = *c.blank_after;
            }
            game::last_move_accepted = before;
            game::try_move_tile(ids::tile_controls[c.tile - 1]);
            EXPECT_EQ(game::last_move_accepted, c.blank_after ? 1 : 0);
            EXPECT_EQ(board(), expected);
        }
    }
}

TEST_F(MoveRuleTest, ASecondCallMovesTheTileBack)
{
    for (const MoveCase& c : move_cases) {
        if (!c.blank_after) {
            continue;
        }
        SCOPED_TRACE(c.what);
        blank_in_the_middle();
        const std::array<Place, 12> start = board();
        game::try_move_tile(ids::tile_controls[c.tile - 1]);
        game::try_move_tile(ids::tile_controls[c.tile - 1]);
        EXPECT_EQ(game::last_move_accepted, 1);
        EXPECT_EQ(board(), start);
    }
}

// Cell index 0 ... 11 of a place on the board laid out from (14, 88).
int cell_of(const Place& place)
{
    return (place.top - 88) / 100 * 3 + (place.left - 14) / 100;
}

// Each move swaps the blank with a neighbour: one transposition, and one step of
// the blank. So a reachable board has a permutation whose parity equals that of
// the blank's distance from its home cell.
bool solvable(const std::array<Place, 12>& places)
{
    std::array<int, 12> tile_in_cell{};
    for (std::size_t i = 0; i < 12; ++i) {
        tile_in_cell.at(static_cast<std::size_t>(cell_of(places.at(i)))) = static_cast<int>(i);
    }
    int transpositions = 0;
    std::array<bool, 12> visited{};
    for (int start = 0; start < 12; ++start) {
        int length = 0;
        for (int at = start; !visited.at(static_cast<std::size_t>(at));
             at = tile_in_cell.at(static_cast<std::size_t>(at))) {
            visited.at(static_cast<std::size_t>(at)) = true;
            ++length;
        }
        transpositions += std::max(0, length - 1);
    }
    const int blank = cell_of(places[11]);
    const int distance = (3 - blank / 3) + (2 - blank % 3);
    return transpositions % 2 == distance % 2;
}

TEST(Solvability, TellsReachableBoardsFromSwappedOnes)
{
    std::array<Place, 12> places = solved_board();
    EXPECT_TRUE(solvable(places));
    std::swap(places[10], places[11]); // one legal slide of tile 11
    EXPECT_TRUE(solvable(places));
    std::swap(places[0], places[1]); // two tiles swapped by hand
    EXPECT_FALSE(solvable(places));
}

using ShuffleTest = WindowTest;

// Shuffles keep the tiles on the grid and the board solvable, scramble it, and
// are not counted: no moves, no clock, no new status line.
TEST_F(ShuffleTest, ManyShufflesGiveSolvableUncountedBoards)
{
    start_program();
    std::set<std::array<int, 12>> boards_seen;
    std::set<int> blank_cells;
    std::array<bool, 11> tile_left_home{};
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        game::start_new_game();
        const std::array<Place, 12> places = board();
        std::array<Place, 12> row_by_row = places;
        std::sort(row_by_row.begin(), row_by_row.end(), [](const Place& a, const Place& b) {
            return a.top != b.top ? a.top < b.top : a.left < b.left;
        });
        ASSERT_EQ(row_by_row, solved_board());
        ASSERT_TRUE(solvable(places));
        std::array<int, 12> arrangement{};
        for (std::size_t i = 0; i < 12; ++i) {
            arrangement.at(i) = cell_of(places.at(i));
            if (i < 11 && places.at(i) != solved_board().at(i)) {
                tile_left_home.at(i) = true;
            }
        }
        boards_seen.insert(arrangement);
        blank_cells.insert(cell_of(places[11]));
    }
    EXPECT_GT(boards_seen.size(), 190U);
    EXPECT_EQ(blank_cells.size(), 12U);
    EXPECT_EQ(std::count(tile_left_home.begin(), tile_left_home.end(), true), 11);
    EXPECT_EQ(game::move_count, 0);
    EXPECT_EQ(tk::get_int(ids::时钟1, Property::timer_period), 0);
    EXPECT_EQ(tk::get_property(ids::提示标签, Property::caption).text(),
              "Tavelin带给你童年的回忆！");
    EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace tavelin_test
