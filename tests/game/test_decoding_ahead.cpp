// Pictures decoded while the player chooses them: rows chosen in the real file dialog, files
// dragged over the window, and the busy pointer of a long deal.
#include "tests/game/fixture.h"
#include "tests/game/pictures.h"
#include "tests/support/fixtures.h"
#include "tests/support/png_rows.h"

#include "picture/intake.h"

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace tavelin_test {
namespace {

using std::chrono::milliseconds;

class DecodingAheadTest : public WindowTest {
protected:
    void TearDown() override
    {
        tk::testing::pick_in_file_dialogs(nullptr);
        WindowTest::TearDown();
    }
    void press_reference() { tk::testing::press(ids::参考图片图片框, tk::testing::Button::left); }

    TempFolder folder;
    const Pixels first = pattern(90, 120);
    const Pixels second = pattern(120, 160);
};

// Each way through the dialog: what is dealt, and whether the decode made while the player
// chose was taken. A file rewritten after it was chosen is dealt as it is now.
TEST_F(DecodingAheadTest, TheDialogsChoiceIsDealtFromItsDecodeAheadWhenItsBytesAreTheSame)
{
    start_program();
    // The dialog lists BMP, JPEG and GIF files by name; the content decides.
    const std::string png = folder.write("png.jpg", png_file(first));
    const std::string webp = folder.write("webp.jpg", tk::PictureBytes(fixtures::webp(second)));
    const std::string bmp = folder.write("first.bmp", bmp_file(first));
    const std::string rewritten = folder.write("rewritten.jpg", png_file(first));
    struct Case {
        const char* name;
        tk::testing::DialogPicks picks;
        const Pixels& shown;
        std::uint64_t taken;
    };
    const std::vector<Case> cases = {
        {"chosen, then opened", {{png}, milliseconds{300}, {}, true}, first, 1},
        {"chosen and opened at once", {{webp}, milliseconds{0}, {}, true}, second, 1},
        {"superseded by another", {{webp, png}, milliseconds{150}, {}, true}, first, 1},
        {"rewritten before the Open",
         {{rewritten},
          milliseconds{300},
          [&] { folder.write("rewritten.jpg", png_file(second)); },
          true},
         second,
         0},
        {"decoded by Qt's reader, here", {{bmp}, milliseconds{300}, {}, true}, first, 0},
        // A cancel deals the file last confirmed again, as ever: the BMP, not the choice.
        {"cancelled", {{webp}, milliseconds{300}, {}, false}, first, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
        const std::uint64_t taken = tk::testing::decodes_taken_ahead();
        tk::testing::pick_in_file_dialogs([&c] { return c.picks; });
        press_reference();
        EXPECT_TRUE(dealt(c.shown, c.shown.width / 3, c.shown.height / 4));
        EXPECT_EQ(tk::testing::decodes_taken_ahead() - taken, c.taken);
    }
    EXPECT_TRUE(boxes.empty());
}

// A file held over the window is decoded while the drag goes on; one taken away again is
// never dealt, and what was decoded of it serves no later deal.
TEST_F(DecodingAheadTest, AFileDraggedOverTheWindowIsDecodedBeforeItIsLetGo)
{
    start_program();
    const std::string held = folder.write("held.png", png_file(first));
    const std::string away = folder.write("away.png", png_file(second));
    const std::uint64_t taken = tk::testing::decodes_taken_ahead();
    ASSERT_TRUE(tk::testing::drop_on_window({held}, milliseconds{300}));
    EXPECT_TRUE(dealt(first, 30, 30));
    EXPECT_EQ(tk::testing::decodes_taken_ahead() - taken, 1U);

    tk::testing::drag_over_window({away}, milliseconds{300});
    EXPECT_TRUE(dealt(first, 30, 30));
    picture::take_picture(tk::read_file(away));
    EXPECT_TRUE(dealt(second, 40, 40));
    EXPECT_EQ(tk::testing::decodes_taken_ahead() - taken, 1U);
}

// The worker ends with the window, even while it decodes a choice the dialog dropped.
TEST_F(DecodingAheadTest, TheWindowClosesWhileAChoiceIsStillDecoding)
{
    start_program();
    const std::string big =
        folder.write("big.jpg", tk::PictureBytes(fixtures::webp_lossy(pattern(3000, 2000))));
    tk::testing::pick_in_file_dialogs([&big] {
        return tk::testing::DialogPicks{{big}, milliseconds{0}, {}, false};
    });
    press_reference();
    tk::testing::destroy_window_now();
    EXPECT_FALSE(tk::testing::window_exists());
}

// The pointer shows busy once a deal has waited long enough to notice, however small the file;
// a quick deal leaves it alone.
TEST_F(DecodingAheadTest, ThePointerShowsBusyWhileALongDecodeRuns)
{
    start_program();
    // 64 megapixels of one BT.2020 PQ colour in a 16-bit PNG of under a megabyte: reading its
    // rows takes a while.
    constexpr int side = 8000;
    const tk::PictureBytes slow(support::png_of_rows(
        {side, side, 16, false, false, false, std::array<std::uint8_t, 2>{9, 16}},
        [](int, std::uint16_t* row) {
            for (int x = 0; x < side; ++x, row += 3) {
                row[0] = 0;
                row[1] = 38000;
                row[2] = 0;
            }
        }));
    tk::testing::set_decode_threads(1);
    ASSERT_LT(slow.size(), std::size_t{1} << 20);
    picture::take_picture(slow);
    EXPECT_TRUE(tk::testing::pointer_shows_busy());
    tk::process_events();
    EXPECT_FALSE(tk::testing::pointer_shows_busy());

    picture::take_picture(png_file(first));
    EXPECT_FALSE(tk::testing::pointer_shows_busy());
    tk::testing::set_decode_threads(0);
}

} // namespace
} // namespace tavelin_test
