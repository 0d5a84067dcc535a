// What the window takes of what a clipboard or a drag offers: which picture type, which files.
#include "toolkit/platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Types = std::vector<std::string>;

// Each case lists the types in the order they are offered. The expected type shows that the pick
// follows a ranking of picture types, not the offer's order. An empty string means no picture type
// was found.
TEST(OfferedTypes, TheBestPictureTypeIsTaken)
{
    // what names the case for SCOPED_TRACE, offered is the type list as given, and taken is the
    // exact string expected back, spelled as it was offered.
    const struct {
        const char* what;
        Types offered;
        std::string taken;
    } cases[] = {
        {"Qt's copied image: lossless PNG before its JPEG and its own name",
         {"application/x-qt-image", "image/bmp", "image/jpeg", "image/png", "TARGETS"},
         "image/png"},
        {"a GIF keeps its animation", {"image/png", "image/gif", "text/html"}, "image/gif"},
        {"a photo format's own bytes before JPEG", {"image/jpeg", "image/heic"}, "image/heic"},
        {"types compare without case", {"IMAGE/PNG"}, "IMAGE/PNG"},
        {"Qt's own name alone", {"application/x-qt-image"}, "application/x-qt-image"},
        {"text and files only", {"UTF8_STRING", "text/uri-list"}, ""},
        {"nothing", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tk::best_picture_type(c.offered), c.taken);
    }
}

// When both file list types are offered, the URI list wins even though it comes last; the other
// list type is taken only on its own. Text counts when a plain-text type appears, with or without
// a charset parameter, and a URI list alone is not text.
TEST(OfferedTypes, CopiedFilesAndTextAreKnownByTheirTypes)
{
    EXPECT_EQ(tk::file_list_type({"TARGETS", "x-special/gnome-copied-files", "text/uri-list"}),
              "text/uri-list");
    EXPECT_EQ(tk::file_list_type({"x-special/gnome-copied-files"}), "x-special/gnome-copied-files");
    EXPECT_EQ(tk::file_list_type({"UTF8_STRING"}), "");
    EXPECT_TRUE(tk::offers_text({"TARGETS", "UTF8_STRING"}));
    EXPECT_TRUE(tk::offers_text({"text/plain;charset=utf-8"}));
    EXPECT_FALSE(tk::offers_text({"image/png", "text/uri-list"}));
}

// The expected paths show how the list is read. Percent escapes are decoded (%20 becomes a space),
// and comment lines and CR are dropped. A leading action word is skipped. Only file addresses with
// no host or with localhost give a path, so http addresses, other hosts and bare paths yield
// nothing.
TEST(OfferedTypes, OnlyLocalFilesAreTakenFromAList)
{
    const struct {
        const char* what;
        std::string list;
        std::vector<std::string> files;
    } cases[] = {
        {"a file manager's list, with a comment and CRLF",
         "# copied\r\nfile:///home/a/cat%20one.jpg\r\nfile:///home/a/dog.png\r\n",
         {"/home/a/cat one.jpg", "/home/a/dog.png"}},
        {"GNOME's list opens with the action", "copy\nfile:///tmp/x.png", {"/tmp/x.png"}},
        {"this machine by name", "file://localhost/tmp/x.png", {"/tmp/x.png"}},
        {"remote addresses and other hosts",
         "http://example.org/a.png\nfile://far/tmp/b.png\n",
         {}},
        {"not an address at all", "cut\n/tmp/x.png\n\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tk::local_files(c.list), c.files);
    }
}

} // namespace
