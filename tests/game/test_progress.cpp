// Game progress: counting moves, the clock, the status line, the finish and the warning.
#include "tests/game/fixture.h"

#include "game/board.h"
#include "game/moves.h"
#include "game/progress.h"
#include "picture/intake.h"

#include <chrono>
#include <thread>

namespace tavelin_test {
namespace {

// The caption before any accepted move; the tests compare against it to show that a press, a
// finish or the warning left the status line unwritten.
const std::string greeting = "Tavelin带给你童年的回忆！";

std::string caption()
{
    return tk::get_property(ids::提示标签, Property::caption).text();
}

// Reads 0 while the clock is stopped and 500 once the first accepted move has started it.
int clock_period()
{
    return tk::get_int(ids::时钟1, Property::timer_period);
}

// Only whole seconds are set back, so a start time of now minus 10 makes the status line read 10
// seconds, or 11 if a second turns over first.
tk::TimeStamp seconds_ago(std::int64_t seconds)
{
    return {tk::current_time().seconds - seconds};
}

// A status line read at a whole second that may have ticked over once while the
// handler ran: the later text is allowed only if the clock moved meanwhile.
void expect_status(const std::string& seen, const std::string& exact, const std::string& later,
                   bool clock_moved)
{
    // With before at second 100 and after at 101, both "0分0秒" and "0分1秒" are accepted; with both
    // at 100, only the first is.
    if (clock_moved) {
        EXPECT_TRUE(seen == exact || seen == later) << seen;
    } else {
        EXPECT_EQ(seen, exact);
    }
}

class ProgressTest : public WindowTest {
protected:
    // The program started, then the board put two slides away from solved: the
    // blank below tile 5, tile 8 right of it, tile 9 in the bottom-right corner.
    // Pressing 8 and then 9 solves it.
    void start_two_slides_from_solved()
    {
        start_program();
        arrange_home();
        // Moved through game::try_move_tile rather than press_tile, so the setup leaves move_count
        // at 0 and the caption at the greeting, as the first test checks.
        game::try_move_tile(ids::图片框9);
        game::try_move_tile(ids::图片框8);
        // The board starts at {14, 88} in 100-pixel cells, so {114, 288} is the second column of
        // the third row, the cell under tile 5's home at {114, 188}.
        ASSERT_EQ(place_of(ids::图片框12), (Place{114, 288}));
    }
};

TEST_F(ProgressTest, FirstAcceptedMoveStartsTheClockAndTheCount)
{
    start_two_slides_from_solved();
    // Tile 1 is not beside the blank and 12 is the blank itself, so neither press moves a tile,
    // counts, or starts the clock.
    press_tile(1);
    press_tile(12);
    EXPECT_EQ(caption(), greeting);
    EXPECT_EQ(game::move_count, 0);
    EXPECT_EQ(clock_period(), 0);

    // The start time must fall between these two readings, taken on either side of the first
    // accepted move.
    const tk::TimeStamp before = tk::current_time();
    press_tile(8);
    const tk::TimeStamp after = tk::current_time();
    EXPECT_EQ(game::move_count, 1);
    EXPECT_EQ(clock_period(), 500);
    EXPECT_TRUE(tk::testing::timer_active(ids::时钟1));
    EXPECT_GE(game::start_time.seconds, before.seconds);
    EXPECT_LE(game::start_time.seconds, after.seconds);
    expect_status(caption(), "您用了：0分0秒 移动1次", "您用了：0分1秒 移动1次",
                  before.seconds != after.seconds);

    // A press that moves nothing leaves the count at 1.
    press_tile(1);
    EXPECT_EQ(game::move_count, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgressTest, StatusLineShowsMinutesSecondsAndMoves)
{
    start_program();
    struct Case {
        std::int64_t elapsed;
        int moves;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, "您用了：0分0秒 移动1次"},
        {59, 2, "您用了：0分59秒 移动2次"},
        {60, 3, "您用了：1分0秒 移动3次"},
        {65, 23, "您用了：1分5秒 移动23次"},
        {3725, 1000, "您用了：62分5秒 移动1000次"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The count and start time are set directly, so refresh_status formats them alone; 3725
        // seconds reads as 62 minutes and 5 seconds, with no hours.
        game::move_count = c.moves;
        // Repeated until no second boundary falls inside, so the time is exact.
        tk::TimeStamp start;
        do {
            start = tk::current_time();
            game::start_time = {start.seconds - c.elapsed};
            game::refresh_status();
        } while (tk::current_time().seconds != start.seconds);
        EXPECT_EQ(caption(), c.text);
    }
    // With a count of 0 or -1 the caption keeps the last case's text, so refresh_status writes
    // nothing for these counts.
    for (const int idle : {0, -1}) {
        game::move_count = idle;
        game::start_time = seconds_ago(10);
        game::refresh_status();
        EXPECT_EQ(caption(), "您用了：62分5秒 移动1000次");
    }
}

TEST_F(ProgressTest, AcceptedPressWritesTimeAndMovesOfARunningGame)
{
    start_two_slides_from_solved();
    game::move_count = 22;
    const tk::TimeStamp before = tk::current_time();
    // A running game's start time must survive the 23rd move; only the count goes up.
    game::start_time = {before.seconds - 65};
    press_tile(8);
    const tk::TimeStamp after = tk::current_time();
    EXPECT_EQ(game::move_count, 23);
    EXPECT_EQ(game::start_time.seconds, before.seconds - 65);
    expect_status(caption(), "您用了：1分5秒 移动23次", "您用了：1分6秒 移动23次",
                  before.seconds != after.seconds);
}

TEST_F(ProgressTest, ClockTicksRefreshTheStatusLine)
{
    start_two_slides_from_solved();
    press_tile(8);
    // Only a clock tick can rewrite the caption here, so the loop pumps events for up to 3 seconds
    // until it reads 10 or 11 seconds.
    game::start_time = seconds_ago(10);
    const std::string ten = "您用了：0分10秒 移动1次";
    const std::string eleven = "您用了：0分11秒 移动1次";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (caption() != ten && caption() != eleven && std::chrono::steady_clock::now() < deadline) {
        tk::process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(caption() == ten || caption() == eleven) << caption();
}

// The -1 defaults differ from every value the checks expect, so a snapshot that was never taken
// fails them.
struct FinishSeen {
    tk::testing::MessageSeen box;
    int clock_period = -1;
    int move_count = -1;
    int blank_visible = -1;
    Place cover{};
    int cover_width = 0;
    int cover_height = 0;
    tk::testing::Pixels cover_picture;
    std::string caption;
};

class FinishTest : public ProgressTest {
protected:
    // The state of the game while the congratulation is open.
    void watch_the_finish()
    {
        // The snapshot is taken while the box is open, so it shows the state the finish sets
        // before the box returns, and the box is kept in boxes for counting.
        tk::testing::on_message_box([this](const tk::testing::MessageSeen& box) {
            boxes.push_back(box);
            finish = {
                box,
                clock_period(),
                game::move_count,
                tk::get_int(ids::图片框12, Property::visible),
                place_of(ids::主图片框),
                tk::get_int(ids::主图片框, Property::width),
                tk::get_int(ids::主图片框, Property::height),
                tk::testing::decode(tk::get_property(ids::主图片框, Property::picture).picture()),
                caption()};
        });
    }
    FinishSeen finish;
};

TEST_F(FinishTest, SolvingStopsTheClockShowsThePictureAndCongratulates)
{
    start_two_slides_from_solved();
    watch_the_finish();
    press_tile(8);
    // Kept so that the time after the finish can be shown unchanged.
    const tk::TimeStamp started = game::start_time;
    EXPECT_TRUE(boxes.empty());
    press_tile(9);

    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(finish.box.title, "恭喜");
    EXPECT_EQ(finish.box.icon, tk::message_information);
    EXPECT_EQ(finish.box.text, "成功！" + finish.caption);
    EXPECT_TRUE(finish.caption.ends_with("秒 移动2次")) << finish.caption;
    EXPECT_EQ(finish.clock_period, 0);
    // The count is already 0 while the box is open, yet the caption still reads 2 moves.
    EXPECT_EQ(finish.move_count, 0);
    EXPECT_EQ(finish.blank_visible, 1);
    // The cover at the board's corner, 300 x 400, lies over all 3 x 4 cells and shows the whole
    // 497 x 497 built-in picture.
    EXPECT_EQ(finish.cover, (Place{14, 88}));
    EXPECT_EQ(finish.cover_width, 300);
    EXPECT_EQ(finish.cover_height, 400);
    const tk::testing::Pixels whole = tk::testing::decode(picture::built_in_picture());
    EXPECT_EQ(finish.cover_picture.width, 497);
    EXPECT_EQ(finish.cover_picture.height, 497);
    EXPECT_TRUE(finish.cover_picture.rgb == whole.rgb);

    EXPECT_FALSE(tk::testing::timer_active(ids::时钟1));
    EXPECT_EQ(game::start_time.seconds, started.seconds);
    EXPECT_EQ(caption(), finish.caption);
}

// After a finish the next game counts from 1 with a new start time, once the
// re-shuffle button has put the spare piece back beside the board.
TEST_F(FinishTest, NextGameCountsAfreshAfterAFinish)
{
    start_two_slides_from_solved();
    press_tile(8);
    game::start_time = seconds_ago(100);
    press_tile(9);
    ASSERT_EQ(boxes.size(), 1U);

    // The re-shuffle puts the cover back at {314, 388}, 100 wide, beside the board, and hides the
    // blank.
    click(ids::重新排列按扭);
    EXPECT_EQ(place_of(ids::主图片框), (Place{314, 388}));
    EXPECT_EQ(tk::get_int(ids::主图片框, Property::width), 100);
    EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 0);
    EXPECT_EQ(game::move_count, 0);
    const tk::TimeStamp before = tk::current_time();
    // The shuffle leaves the board unknown, so a tile beside the blank is looked up rather than
    // named.
    press_tile(tile_next_to_blank());
    EXPECT_EQ(game::move_count, 1);
    EXPECT_GE(game::start_time.seconds, before.seconds);
    EXPECT_EQ(clock_period(), 500);
    EXPECT_TRUE(caption().ends_with("秒 移动1次")) << caption();
}

TEST_F(FinishTest, ReshuffleDuringAGameKeepsTheCountAndTheClock)
{
    start_two_slides_from_solved();
    press_tile(8);
    // Tile 8 slides into the blank and then back, two accepted moves.
    press_tile(8);
    // Set after the presses so that the next status line reads a known 30 seconds.
    game::start_time = seconds_ago(30);
    const tk::TimeStamp started = game::start_time;
    const std::string status = caption();

    click(ids::重新排列按扭);
    EXPECT_EQ(game::move_count, 2);
    EXPECT_EQ(game::start_time.seconds, started.seconds);
    EXPECT_EQ(clock_period(), 500);
    EXPECT_EQ(caption(), status);

    const tk::TimeStamp before = tk::current_time();
    press_tile(tile_next_to_blank());
    expect_status(caption(), "您用了：0分30秒 移动3次", "您用了：0分31秒 移动3次",
                  tk::current_time().seconds != before.seconds);
    EXPECT_TRUE(boxes.empty());
}

// A press that moves nothing still runs the solved check: on a board that is
// already solved it finishes the game, idle or running.
TEST_F(FinishTest, PressThatMovesNothingOnASolvedBoardFinishes)
{
    start_program();
    for (const int moves : {0, 5}) {
        SCOPED_TRACE(moves);
        boxes.clear();
        game::move_count = moves;
        // Each case sets the count, clock, start time and caption by hand, making the game idle (0
        // moves) or running (5 moves).
        tk::set_property(ids::时钟1, Property::timer_period, moves > 0 ? 500 : 0);
        game::start_time = tk::current_time();
        tk::set_property(ids::提示标签, Property::caption, greeting);
        // The picture of the last finish lies over the board and would take the press.
        tk::move_control(ids::主图片框, 314, 388, 100, 100);
        arrange_home();
        // On a solved board the blank is in the bottom-right cell, which tile 1 does not touch, so
        // the press moves nothing.
        press_tile(1);
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].title, "恭喜");
        // An idle game's caption was never rewritten, so the message carries the greeting; a
        // running one's was rewritten with 5 moves.
        if (moves == 0) {
            EXPECT_EQ(boxes[0].text, "成功！" + greeting);
        } else {
            EXPECT_EQ(boxes[0].text, "成功！" + caption());
            EXPECT_TRUE(caption().ends_with("秒 移动5次")) << caption();
        }
        EXPECT_EQ(game::move_count, 0);
        EXPECT_EQ(clock_period(), 0);
        EXPECT_EQ(board(), solved_board());
    }
}

TEST_F(FinishTest, NewGameWithoutAPictureWarnsAndChangesNothing)
{
    // Only the layout is loaded, so there is no picture to cut into tiles.
    load_layout_only();
    game::set_up_board();
    click(ids::重新排列按扭);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "请选择图片");
    EXPECT_EQ(boxes[0].title, "没有图片就不能玩耍了。。。");
    EXPECT_EQ(boxes[0].icon, tk::message_warning);
    // The warning leaves the blank shown, the cover empty and in its place, and the board solved.
    EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 1);
    EXPECT_TRUE(tk::get_property(ids::主图片框, Property::picture).picture().empty());
    EXPECT_EQ(place_of(ids::主图片框), (Place{314, 388}));
    EXPECT_EQ(board(), solved_board());
    EXPECT_EQ(caption(), greeting);
}

} // namespace
} // namespace tavelin_test
