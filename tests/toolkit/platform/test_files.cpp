// Reading whole files: regular files exactly, everything else as empty bytes, promptly.
#include "tests/support/fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Copies the span into a vector so EXPECT_EQ can compare it with a Bytes and print both.
Bytes bytes_of(const tk::PictureBytes& picture)
{
    return {picture.span().begin(), picture.span().end()};
}

// Every byte value and far more than one read's worth.
Bytes long_content()
{
    // Because 7 is odd, i * 7 alone runs through all 256 values in every block of 256 bytes. The i
    // / 256 term moves each block on by one: byte 0 is 0 and byte 256 is 1793 mod 256 = 1. A block
    // read twice or out of place therefore shows.
    Bytes content(300'000);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    return content;
}

TEST(ToolkitReadFile, GivesARegularFileWholeAndEmptyBytesForAnythingElse)
{
    const TempFolder folder;
    const Bytes content = long_content();
    const Bytes picture = fixtures::bmp24(fixtures::four_colour(5, 3));
    // Each case makes its path only when the loop calls make. A link's target is written first,
    // and the dangling link's target is never written.
    const struct {
        const char* what;
        std::function<fs::path()> make;
        Bytes expected;
    } cases[] = {
        {"regular file", [&] { return folder.write("plain.bin", content); }, content},
        {"name in Chinese", [&] { return folder.write("图片.bmp", picture); }, picture},
        {"link to a picture",
         [&] {
             fs::create_symlink(folder.write("target.bmp", picture), folder / "link.bmp");
             return folder / "link.bmp";
         },
         picture},
        {"empty file", [&] { return folder.write("empty.bin", {}); }, {}},
        {"missing file", [&] { return folder / "missing.bmp"; }, {}},
        {"folder",
         [&] {
             fs::create_directory(folder / "sub");
             return folder / "sub";
         },
         {}},
        {"dangling link",
         [&] {
             fs::create_symlink(folder / "gone.bmp", folder / "dangling.bmp");
             return folder / "dangling.bmp";
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bytes_of(tk::read_file(c.make().string())), c.expected);
    }
}

// Nothing ever writes into the FIFO: a reader that waits for a writer or for data
// never returns, and the alarm then ends the test program.
TEST(ToolkitReadFile, FifoGivesEmptyBytesWithoutWaiting)
{
    const TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(5);
    // The read sits between arming and cancelling the alarm. It has five seconds before SIGALRM's
    // default action ends the process.
    const tk::PictureBytes bytes = tk::read_file(fifo.string());
    ::alarm(0);
    EXPECT_TRUE(bytes.empty());
}

TEST(ToolkitReadFile, FileWithoutReadPermissionGivesEmptyBytes)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    const TempFolder folder;
    const fs::path file = folder.write("locked.bmp", fixtures::bmp24(fixtures::solid(2, 2, 0)));
    // With every permission bit cleared, opening for reading fails for anyone but root, hence the
    // skip above.
    fs::permissions(file, fs::perms::none);
    EXPECT_TRUE(tk::read_file(file.string()).empty());
}

using ToolkitFileContent = test_window::WindowTest;

// Each name carries another format's extension, or none. Whatever the name, the format must come
// from the bytes, and decode must give back exactly the drawn pixels.
TEST_F(ToolkitFileContent, TheBytesTellTheFormatNotTheName)
{
    const TempFolder folder;
    const fixtures::Pixels picture = fixtures::four_colour(5, 3);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"png-content.jpg", fixtures::png(picture, fixtures::Png::rgb)},
        {"bmp-content.gif", fixtures::bmp24(picture)},
        {"gif-content.png", fixtures::gif({picture})},
        {"pcx-content", fixtures::pcx24(picture)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tk::PictureBytes bytes = tk::read_file(folder.write(c.name, c.bytes).string());
        const tk::ImageHandle handle = tk::load_image(bytes);
        // 0 is the handle load_image gives when it fails.
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(tk::image_width(test_window::plain_canvas, handle), 5);
        EXPECT_EQ(tk::testing::decode(bytes).rgb, picture.rgb);
        // Each handle is unloaded before the next case loads its own.
        tk::unload_image(handle);
    }
}

} // namespace
