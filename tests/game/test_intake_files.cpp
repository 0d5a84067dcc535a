// Picture intake from files: the dialog, the built-in picture restored, PNG and GIF content.
#include "tests/game/fixture.h"
#include "tests/game/pictures.h"

#include "picture/intake.h"

#include <chrono>
#include <thread>

namespace tavelin_test {
namespace {

class IntakeFileTest : public WindowTest {
protected:
    void press_reference() { tk::testing::press(ids::参考图片图片框, tk::testing::Button::left); }
    void release_reference()
    {
        tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
    }

    TempFolder folder;
};

TEST_F(IntakeFileTest, DialogCancelledBeforeAnyChoiceChangesNothing)
{
    start_program();
    const std::array<Place, 12> before = board();
    const tk::PictureBytes first_tile = tk::get_property(ids::图片框1, Property::picture).picture();
    press_reference();
    ASSERT_EQ(dialogs.size(), 1U);
    EXPECT_EQ(dialogs[0].directory, tk::run_directory());
    EXPECT_TRUE(picture::chosen_file_name.empty());
    EXPECT_EQ(board(), before);
    EXPECT_TRUE(
        tk::get_property(ids::图片框1, Property::picture).picture().shares_buffer_with(first_tile));
}

// A right-button release brings the built-in picture back; a dialog cancelled
// later reads the file last chosen again, which is then no longer on the board.
TEST_F(IntakeFileTest, CancelAfterTheBuiltInPictureCameBackDealsTheChosenFileAgain)
{
    start_program();
    const Pixels chosen = pattern(90, 120);
    const std::string path = folder.write("chosen.bmp", bmp_file(chosen));
    const Pixels built_in = tk::testing::decode(picture::built_in_picture());

    dialog_answer = path;
    press_reference();
    EXPECT_EQ(picture::chosen_file_name, path);
    EXPECT_TRUE(dealt(chosen, 30, 30));

    release_reference();
    EXPECT_TRUE(dealt(built_in, 165, 124));
    EXPECT_TRUE(picture::last_picture_bytes == picture::built_in_picture());

    dialog_answer.reset();
    press_reference();
    ASSERT_EQ(dialogs.size(), 2U);
    EXPECT_NE(dialogs[1].prefilled_name.find("chosen.bmp"), std::string::npos);
    EXPECT_EQ(picture::chosen_file_name, path);
    EXPECT_TRUE(dealt(chosen, 30, 30));
    EXPECT_EQ(tk::get_int(ids::画板1, Property::width), 90);
    EXPECT_TRUE(boxes.empty());
}

// The dialog lists BMP, JPEG and GIF files, but the content decides: PNG bytes
// in a file named .jpg are dealt like any picture.
TEST_F(IntakeFileTest, PngContentInAFileNamedJpgIsDealt)
{
    start_program();
    const Pixels chosen = pattern(30, 40);
    dialog_answer = folder.write("really_a_png.jpg", png_file(chosen));
    press_reference();
    EXPECT_EQ(tk::get_int(ids::画板1, Property::width), 30);
    EXPECT_EQ(tk::get_int(ids::画板1, Property::height), 40);
    EXPECT_TRUE(dealt(chosen, 10, 10));
    EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 0);
}

// A dropped file is read and dealt as a file confirmed in the dialog: it becomes the
// dialog's file name, so a dialog cancelled later deals it again; equal bytes change
// nothing; undecodable ones give flat tiles.
TEST_F(IntakeFileTest, DroppedFileIsTakenAsIfConfirmedInTheDialog)
{
    start_program();
    const Pixels dropped = pattern(60, 80);
    const std::string path = folder.write("dropped.bmp", bmp_file(dropped));
    const std::string copy = folder.write("copy.bmp", bmp_file(dropped));
    const std::string text = folder.write(
        "notes.txt", tk::PictureBytes(reinterpret_cast<const std::uint8_t*>("notes"), 5));

    ASSERT_TRUE(tk::testing::drop_on_window({path}));
    EXPECT_EQ(picture::chosen_file_name, path);
    EXPECT_TRUE(dealt(dropped, 20, 20));

    const std::array<Place, 12> shuffled = board();
    ASSERT_TRUE(tk::testing::drop_on_window({copy}));
    EXPECT_EQ(board(), shuffled) << "equal bytes dealt again";

    release_reference();
    dialog_answer.reset();
    press_reference();
    EXPECT_EQ(picture::chosen_file_name, copy);
    EXPECT_TRUE(dealt(dropped, 20, 20));

    ASSERT_TRUE(tk::testing::drop_on_window({text}));
    EXPECT_EQ(tk::get_int(ids::画板1, Property::width), 0);
    EXPECT_TRUE(tk::get_property(ids::参考图片图片框, Property::picture).picture().empty());
    EXPECT_TRUE(boxes.empty());
}

// Only a single local file may drop; a folder, two files or a remote address may not.
TEST_F(IntakeFileTest, DropsOtherThanOneLocalFileAreRefused)
{
    start_program();
    const std::string path = folder.write("one.bmp", bmp_file(pattern(30, 40)));
    const std::string parent = std::filesystem::path(path).parent_path().string();
    const std::vector<std::vector<std::string>> refused = {
        {path, path}, {parent}, {"url:http://tavelin.example.org/one.bmp"}, {}};
    for (const auto& items : refused) {
        SCOPED_TRACE(items.empty() ? std::string("nothing") : items.front());
        EXPECT_FALSE(tk::testing::drop_on_window(items));
        EXPECT_TRUE(picture::last_picture_bytes == picture::built_in_picture());
    }
}

// The reference picture plays a GIF's frames; the tiles get pieces of the first.
TEST_F(IntakeFileTest, TwoFrameGifPlaysInTheReferencePicture)
{
    constexpr std::uint32_t red = 0xFF0000;
    constexpr std::uint32_t blue = 0x0000FF;
    start_program();
    dialog_answer = folder.write("two_frames.gif", two_frame_gif(30, 40, red, blue));
    press_reference();
    EXPECT_TRUE(dealt(Pixels{30, 40, std::vector<std::uint32_t>(30 * 40, red)}, 10, 10));
    EXPECT_TRUE(flat(tk::testing::grab(ids::参考图片图片框), red));

    bool second_frame_shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!second_frame_shown && std::chrono::steady_clock::now() < deadline) {
        tk::process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        second_frame_shown = flat(tk::testing::grab(ids::参考图片图片框), blue);
    }
    EXPECT_TRUE(second_frame_shown);
}

} // namespace
} // namespace tavelin_test
