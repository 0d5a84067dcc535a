// Modal message boxes, the open-file dialog, deferred window destruction, the exit routine and
// Qt's helper threads.
#include "tests/support/fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"
#include "toolkit/testing/probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;
using tk::Property;
using tk::testing::DialogSeen;
using tk::testing::MessageSeen;
using namespace test_window;

class ToolkitRuntime : public WindowTest {
protected:
    void TearDown() override
    {
        tk::testing::on_message_box(nullptr);
        tk::testing::on_file_dialog(nullptr);
        tk::testing::type_into_file_dialogs(std::nullopt);
        WindowTest::TearDown();
    }
};

TEST_F(ToolkitRuntime, MessageBoxIsModalWithOneOkButtonAndTheIconOfItsFlags)
{
    for (const int flags : {tk::message_warning, tk::message_information}) {
        SCOPED_TRACE(flags);
        std::vector<MessageSeen> boxes;
        tk::testing::on_message_box([&boxes](const MessageSeen& box) { boxes.push_back(box); });
        tk::message_box("恭喜你，拼图完成！", flags, "Tavelin");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "恭喜你，拼图完成！");
        EXPECT_EQ(boxes[0].title, "Tavelin");
        EXPECT_EQ(boxes[0].icon, flags);
        EXPECT_TRUE(boxes[0].modal);
        EXPECT_EQ(boxes[0].buttons, 1);
    }
}

// Confirms a.bmp, cancels, then, with the name box emptied, confirms a PNG typed by
// name although the first type does not list it. Types match names whatever their case.
TEST_F(ToolkitRuntime, FileDialogShowsItsSettingsAndSetsTheNameOnlyOnOk)
{
    const TempFolder folder;
    for (const char* name :
         {"a.bmp", "b.jpg", "c.gif", "d.png", "e.txt", "IMG_0001.JPG", "f.HEIC"}) {
        folder.write(name, fixtures::text("content"));
    }
    tk::set_property(dialog, Property::initial_directory, folder.path().string());
    const std::string chosen = (folder / "a.bmp").string();
    const std::string typed = (folder / "d.png").string();

    std::vector<DialogSeen> openings;
    std::optional<std::string> answer;
    tk::testing::on_file_dialog([&](const DialogSeen& seen_now) {
        openings.push_back(seen_now);
        return answer;
    });
    const auto file_name = [] { return tk::get_property(dialog, Property::file_name).text(); };

    answer = chosen;
    EXPECT_TRUE(tk::open_file_dialog(dialog));
    EXPECT_EQ(file_name(), chosen);
    answer = std::nullopt;
    EXPECT_FALSE(tk::open_file_dialog(dialog));
    EXPECT_EQ(file_name(), chosen);
    tk::set_property(dialog, Property::file_name, "");
    answer = typed;
    EXPECT_TRUE(tk::open_file_dialog(dialog));
    EXPECT_EQ(file_name(), typed);

    ASSERT_EQ(openings.size(), 3u);
    const DialogSeen& first = openings[0];
    EXPECT_EQ(first.title, dialog_title);
    EXPECT_EQ(first.filters,
              (std::vector<std::string>{"图片文件(*.bmp,*.jpg,*.gif)", "所有图片文件"}));
    EXPECT_TRUE(first.widget_based);
    EXPECT_TRUE(first.existing_files_only);
    EXPECT_EQ(fs::path(first.directory), folder.path());
    EXPECT_EQ(first.prefilled_name, "");
    const auto sorted = [](std::vector<std::string> names) {
        std::ranges::sort(names);
        return names;
    };
    EXPECT_EQ(sorted(first.listed),
              (std::vector<std::string>{"IMG_0001.JPG", "a.bmp", "b.jpg", "c.gif"}));
    ASSERT_EQ(first.listed_per_filter.size(), 2u);
    EXPECT_EQ(sorted(first.listed_per_filter[0]), sorted(first.listed));
    EXPECT_EQ(sorted(first.listed_per_filter[1]),
              (std::vector<std::string>{"IMG_0001.JPG", "a.bmp", "b.jpg", "d.png", "f.HEIC"}));
    // The name box may show the name relative to the folder the dialog opens in.
    const std::string& prefilled = openings[1].prefilled_name;
    EXPECT_TRUE(prefilled == chosen || prefilled == "a.bmp") << prefilled;
    EXPECT_EQ(openings[2].prefilled_name, "");
}

// A full path typed slowly into the name box of a dialog that shows another folder: by the last
// letter the dialog has read the file's folder, selects the file in its list and shows its bare
// name in place of the path. Return still opens the file typed.
TEST_F(ToolkitRuntime, FileDialogOpensAFullPathTypedSlowly)
{
    const TempFolder shown;
    const TempFolder elsewhere;
    elsewhere.write("grid.bmp", fixtures::bmp24(fixtures::solid(4, 4, 0x336699)));
    tk::set_property(dialog, Property::initial_directory, shown.path().string());
    const std::string typed = (elsewhere.path() / "grid.bmp").string();
    std::string in_box;
    tk::testing::type_into_file_dialogs(typed, [&in_box](const std::string& s) { in_box = s; });
    EXPECT_TRUE(tk::open_file_dialog(dialog));
    EXPECT_EQ(in_box, "grid.bmp") << "the dialog no longer puts the bare name in the box";
    EXPECT_EQ(tk::get_property(dialog, Property::file_name).text(), typed);
}

// Keys that arrive before the dialog is the active window reach its name box while the box has
// no focus. Then the dialog selects in its list each folder that the text typed so far names,
// here "g", and keeps it selected once the text names the file "g.bmp": Qt only drops such rows
// while the name box has the focus. Return still opens the file typed, by name or full path.
TEST_F(ToolkitRuntime, FileDialogOpensTheFileTypedBeforeTheDialogIsActive)
{
    const TempFolder shown;
    fs::create_directory(shown / "g");
    const auto picture = fixtures::bmp24(fixtures::solid(4, 4, 0x336699));
    const std::string file = shown.write("g.bmp", picture);
    tk::set_property(dialog, Property::initial_directory, shown.path().string());
    for (const std::string& typed : {std::string("g.bmp"), file}) {
        SCOPED_TRACE(typed);
        tk::set_property(dialog, Property::file_name, "");
        tk::testing::type_into_file_dialogs(typed, {},
                                            tk::testing::DialogKeys::before_dialog_active);
        EXPECT_TRUE(tk::open_file_dialog(dialog));
        EXPECT_EQ(tk::get_property(dialog, Property::file_name).text(), file);
    }
}

TEST_F(ToolkitRuntime, DestroyWindowWaitsForPendingEventsAndSendsNoCloseRequest)
{
    tk::destroy_window(window_id + 1); // no such window
    tk::destroy_window(window_id);
    EXPECT_TRUE(tk::testing::window_exists());
    tk::process_events();
    EXPECT_FALSE(tk::testing::window_exists());
    EXPECT_EQ(seen().close_requests, 0);
}

int exits = 0;

TEST_F(ToolkitRuntime, ExitRoutineRunsOnceAfterTheEventLoopEnds)
{
    tk::register_exit_routine([] { ++exits; });
    tk::destroy_window(window_id);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(tk::run_event_loop(), 0);
    EXPECT_FALSE(tk::testing::window_exists());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(tk::run_event_loop(), 0);
    EXPECT_EQ(exits, 1);
}

std::ptrdiff_t threads_now()
{
    const fs::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
}

// Qt stretches a large picture on the threads of its pool: they end with the work, rather than
// idle on for half a minute as Qt's pool lets them by default. (Not in the ThreadSanitizer set:
// Qt, built without it, hands its tasks to those threads where the sanitizer cannot see.)
TEST_F(ToolkitRuntime, QtsHelperThreadsEndWithTheirWork)
{
    tk::testing::grab(box); // whatever threads a first paint starts for good
    const std::ptrdiff_t before = threads_now();
    tk::set_property(box, Property::picture,
                     tk::PictureBytes(fixtures::bmp24(fixtures::four_colour(1600, 1200))));
    ASSERT_EQ(tk::testing::grab(box).width, 40);
    EXPECT_TRUE(wait_until([&] { return threads_now() <= before; }, std::chrono::seconds(2)));
}

} // namespace
