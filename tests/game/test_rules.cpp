// The shuffle's seeding and attempts, and the solved check's event processing, watched
// through the toolkit's test support.
#include "tests/game/fixture.h"

#include "game/progress.h"

#include <cstdlib>
#include <vector>

namespace tavelin_test {
namespace {

using tk::testing::RandomUse;
using RulesTest = WindowTest;

constexpr std::size_t attempts = 1000;

// Each shuffle seeds first, then draws one tile of 1 ... 11 for each of its 1000 attempts;
// the re-shuffle button's shuffle too.
TEST_F(RulesTest, EveryShuffleSeedsAnewThenMakesExactly1000Attempts)
{
    start_program();
    std::vector<RandomUse> uses;
    tk::testing::on_random_use([&uses](const RandomUse& use) { uses.push_back(use); });
    game::shuffle_board();
    game::shuffle_board();
    click(ids::重新排列按扭);
    tk::testing::on_random_use(nullptr);

    ASSERT_EQ(uses.size(), 3 * (1 + attempts));
    std::vector<std::vector<int>> drawn(3);
    for (std::size_t shuffle = 0; shuffle < 3; ++shuffle) {
        SCOPED_TRACE(shuffle);
        const std::size_t start = shuffle * (1 + attempts);
        EXPECT_TRUE(uses[start].seeded);
        for (std::size_t k = start + 1; k <= start + attempts; ++k) {
            ASSERT_FALSE(uses[k].seeded) << "use " << k;
            ASSERT_EQ(uses[k].low, 1);
            ASSERT_EQ(uses[k].high, 11);
            drawn[shuffle].push_back(uses[k].drawn);
        }
    }
    // Seeded anew, the shuffles draw different tiles.
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_NE(drawn[1], drawn[2]);
}

// The check lets waiting events run after every tile it finds at home, the last one included,
// and stops at the first tile away from home.
TEST_F(RulesTest, TheSolvedCheckProcessesEventsAfterEveryTileAtHome)
{
    start_program();
    struct Case {
        int away; // the first tile away from home; 0: none
        int processed;
    };
    const Case cases[] = {{1, 0}, {2, 1}, {6, 5}, {10, 9}, {11, 10}, {0, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        arrange_home();
        if (c.away != 0) {
            swap_cells(c.away, 12);
        }
        // A tile that the press does not move, so that the board stays as set.
        const Place blank = place_of(ids::图片框12);
        int still = 1;
        while (std::abs(place_of(ids::tile_controls[still - 1]).left - blank.left) +
                   std::abs(place_of(ids::tile_controls[still - 1]).top - blank.top) ==
               100) {
            ++still;
        }
        int processed = 0;
        tk::testing::on_events_processed([&processed] { ++processed; });
        press_tile(still);
        tk::testing::on_events_processed(nullptr);
        EXPECT_EQ(processed, c.processed);
        // The finished picture of a solved board would cover the next case's presses.
        tk::move_control(ids::主图片框, 314, 388, 100, 100);
    }
}

} // namespace
} // namespace tavelin_test
