// A long game of random presses, reshuffles and picture changes: the board, the counter and
// the clock keep their rules at every step, and memory does not grow.
#include "game/progress.h"
#include "picture/intake.h"
#include "tests/ui/window_fixture.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <string>

namespace {

using tk::Property;

constexpr int steps = 100'000;

// The resident set in KiB, as the kernel counts it.
long resident_kib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// A small picture in a format the program reads: a 24-bit BMP of w x h in one colour.
tk::PictureBytes flat_bmp(int w, int h, std::uint8_t shade)
{
    const int stride = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(stride * h), shade);
    const auto put = [&file](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    std::fill_n(file.begin(), 54, std::uint8_t{0});
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return tk::PictureBytes(std::move(file));
}

class Soak : public MainWindowTest {
protected:
    // The tiles stand on the home cells, one tile a cell.
    static bool board_is_a_permutation()
    {
        std::vector<std::pair<int, int>> cells;
        std::vector<std::pair<int, int>> homes;
        for (int i = 1; i <= 12; ++i) {
            cells.emplace_back(tk::get_int(game::tile(i), Property::left),
                               tk::get_int(game::tile(i), Property::top));
            homes.emplace_back(game::home_left(i), game::home_top(i));
        }
        std::ranges::sort(cells);
        std::ranges::sort(homes);
        return cells == homes;
    }
    // A press on the tile reaches it: it is shown, and the finished picture does not lie
    // over the board.
    static bool tile_on_top(tk::ControlRef tile)
    {
        const bool covered = tk::get_int(ids::主图片框, Property::left) == game::home_left(1) &&
                             tk::get_int(ids::主图片框, Property::top) == game::home_top(1);
        return tk::get_int(tile, Property::visible) == 1 && !covered;
    }
};

TEST_F(Soak, HundredThousandStepsKeepEveryRule)
{
    int finishes = 0;
    tk::testing::on_message_box([&finishes](const tk::testing::MessageSeen&) { ++finishes; });
    std::mt19937 random(20261212);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::array<tk::PictureBytes, 3> pictures = {
        flat_bmp(301, 403, 90), tk::PictureBytes(std::vector<std::uint8_t>{1, 2, 3}),
        picture::built_in_picture()};
    long resident_at_warm_up = 0;

    for (int step = 1; step <= steps; ++step) {
        const int action = pick(1, 1000);
        const int count_before = game::move_count;
        const int finishes_before = finishes;
        if (action <= 990) {
            const tk::ControlRef tile = game::tile(pick(1, 12));
            const bool reaches_the_tile = tile_on_top(tile);
            tk::testing::press(tile, tk::testing::Button::left);
            const bool finished = finishes != finishes_before;
            const int expected = !reaches_the_tile ? count_before
                                 : finished        ? 0
                                                   : count_before + game::last_move_accepted;
            ASSERT_EQ(game::move_count, expected) << "step " << step;
        } else if (action <= 995) {
            game::start_new_game();
            ASSERT_EQ(game::move_count, count_before) << "a reshuffle keeps the count";
        } else if (action <= 998) {
            picture::take_picture(pictures[static_cast<std::size_t>(pick(0, 2))]);
        } else {
            tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
        }
        ASSERT_TRUE(board_is_a_permutation()) << "step " << step;
        const auto period = tk::get_property(ids::时钟1, Property::timer_period).number();
        ASSERT_EQ(period, game::move_count > 0 ? 500 : 0) << "step " << step;
        if (step == steps / 10) {
            resident_at_warm_up = resident_kib();
        }
    }
    tk::testing::on_message_box(nullptr);
    const long grown = resident_kib() - resident_at_warm_up;
    RecordProperty("kib_grown_after_warm_up", std::to_string(grown));
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine holds freed memory back on purpose; it checks leaks itself.
    EXPECT_LT(grown, 16 * 1024) << "KiB grown after warm-up";
#endif
    RecordProperty("finishes", finishes);
}

} // namespace
