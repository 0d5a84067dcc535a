// The read path: devices, sockets, sparse giants, names that are not UTF-8, and a chosen
// file that is gone when it is read again. Regular files, folders, FIFOs, links and locked
// files are covered by the toolkit's own file tests.
#include "tests/support/temp_folder.h"
#include "tests/ui/window_fixture.h"

#include "game/state.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/testing/testing.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using tk::Property;

Bytes bytes_of(const tk::PictureBytes& picture)
{
    return {picture.span().begin(), picture.span().end()};
}

// A read that waits for data that never comes is ended by the alarm, failing the program.
tk::PictureBytes read_within_seconds(const std::string& path, unsigned seconds)
{
    ::alarm(seconds);
    tk::PictureBytes bytes = tk::read_file(path);
    ::alarm(0);
    return bytes;
}

// A listening Unix socket in the folder, closed with the object.
class Socket {
public:
    explicit Socket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 1) == 0;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

// /dev/zero and /dev/urandom never end: a reader that trusts their size of 0 and
// reads to the end fills the memory; /dev/null ends at once.
TEST(HostileReadPath, DevicesSocketsAndImpossibleNamesGiveEmptyBytesPromptly)
{
    const TempFolder folder;
    const Socket socket(folder / "socket");
    ASSERT_TRUE(socket.bound());
    const std::string long_component(300, 'n');
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"endless zeros", "/dev/zero"},
        {"endless random bytes", "/dev/urandom"},
        {"the null device", "/dev/null"},
        {"a listening socket", (folder / "socket").string()},
        {"a name longer than a file system takes", (folder / long_component).string()},
        {"a path longer than PATH_MAX", std::string(5000, '/') + "tmp"},
        {"an empty name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(read_within_seconds(c.path, 5).empty());
    }
}

// A file that claims hundreds of mebibytes but holds no data blocks: the size alone
// must decide, before anything is allocated or read.
TEST(HostileReadPath, SparseFilesPastTheSizeLimitGiveEmptyBytes)
{
    const TempFolder folder;
    const struct {
        const char* what;
        off_t size;
    } cases[] = {
        {"one byte past 256 MiB", (off_t{256} << 20) + 1},
        {"one tebibyte", off_t{1} << 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = folder.write("sparse.bin", {});
        ASSERT_EQ(::truncate(file.c_str(), c.size), 0) << std::strerror(errno);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        ASSERT_EQ(info.st_size, c.size);
        ASSERT_LT(info.st_blocks, 64) << "the file system filled the file";
        EXPECT_TRUE(read_within_seconds(file.string(), 10).empty());
    }
}

// Names are bytes: Latin-1, cut UTF-8 sequences and stray bytes reach the file as they are.
TEST(HostileReadPath, NamesThatAreNotUtf8AreReadByteForByte)
{
    const TempFolder folder;
    const Bytes content{'B', 'M', 0x00, 0xFF, 0x7F, 0x80};
    const char* const names[] = {
        "caf\xE9.bmp",             // Latin-1
        "\xE5\x9B.gif",            // a three-byte sequence cut after two
        "\xFF\xFE\x80\xC0.jpg",    // bytes that never occur in UTF-8
        "two\nlines.bmp",          // a line break
        "-starts-with-a-dash.bmp", // reads like an option
    };
    for (const char* name : names) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(name)));
        const fs::path file = folder.write(name, content);
        EXPECT_EQ(bytes_of(tk::read_file(file.string())), content);
    }
}

// The main window as the program loads it; each file dialog gets the answer in
// dialog_answer, or is cancelled while that is empty.
class HostileIntake : public MainWindowTest {
protected:
    void SetUp() override
    {
        tk::testing::on_message_box(
            [this](const tk::testing::MessageSeen& seen) { boxes.push_back(seen.text); });
        tk::testing::on_file_dialog(
            [this](const tk::testing::DialogSeen&) { return dialog_answer; });
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        tk::testing::on_message_box(nullptr);
        tk::testing::on_file_dialog(nullptr);
    }

    static void press_reference()
    {
        tk::testing::press(ids::参考图片图片框, tk::testing::Button::left);
    }
    static int board_width() { return tk::get_int(ids::画板1, Property::width); }
    // A picture other than the built-in one: the BMP of the piece canvas, 165 x 124.
    static Bytes other_picture() { return bytes_of(tk::canvas_image(ids::画板2)); }

    TempFolder folder;
    std::optional<std::string> dialog_answer;
    std::vector<std::string> boxes;
};

// The dialog confirmed the file; by the time a later cancelled dialog makes the handler
// read it again, it is gone. The empty bytes are dealt as a picture that does not decode.
TEST_F(HostileIntake, ChosenFileRemovedBeforeItIsReadAgainLeavesTheBoardBlank)
{
    const fs::path chosen = folder.write("chosen.bmp", other_picture());
    dialog_answer = chosen.string();
    press_reference();
    ASSERT_EQ(board_width(), 165);
    tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
    ASSERT_EQ(board_width(), 497);

    fs::remove(chosen);
    dialog_answer.reset();
    press_reference();
    EXPECT_EQ(picture::chosen_file_name, chosen.string());
    EXPECT_EQ(board_width(), 0);
    EXPECT_EQ(tk::get_int(ids::画板1, Property::height), 0);
    EXPECT_TRUE(tk::get_property(ids::参考图片图片框, Property::picture).picture().empty());
    const tk::testing::Pixels first =
        tk::testing::decode(tk::get_property(ids::tile_controls[0], Property::picture).picture());
    EXPECT_EQ(first.width, 1);
    EXPECT_EQ(first.height, 1);
    EXPECT_TRUE(boxes.empty());

    // Empty bytes again equal the picture on the board: nothing is dealt anew.
    const tk::PictureBytes tile_before =
        tk::get_property(ids::tile_controls[0], Property::picture).picture();
    press_reference();
    EXPECT_TRUE(tk::get_property(ids::tile_controls[0], Property::picture)
                    .picture()
                    .shares_buffer_with(tile_before));
}

// A name the dialog holds is read with its bytes intact when the dialog is cancelled.
TEST_F(HostileIntake, NameThatIsNotUtf8IsReadAgainAfterACancelledDialog)
{
    const fs::path chosen = folder.write("caf\xE9\xFF.bmp", other_picture());
    tk::set_property(ids::通用对话框1, Property::file_name, chosen.string());
    press_reference();
    EXPECT_EQ(picture::chosen_file_name, chosen.string());
    EXPECT_EQ(board_width(), 165);
    EXPECT_EQ(tk::get_int(ids::画板1, Property::height), 124);
}

} // namespace
