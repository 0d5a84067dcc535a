// The main window as built from its layout: 29 controls, places, stacking, tab stops.
#include "tests/game/fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavelin_test {
namespace {

using tk::Kind;

// How a control is expected to appear: yes is visible, hidden is built but invisible, and no_form
// means it has no on-screen form, so parent and visibility checks skip it and it is left out of
// the stacking order.
enum class Shown : std::uint8_t { yes, hidden, no_form };

// One control as laid out; rows must follow the order ui::main_window_controls() returns, because
// the first test pairs entries and rows by index.
struct Row {
    const char* name;
    Kind kind;
    std::uint32_t id;
    std::uint32_t parent; // 0: the window
    int left;
    int top;
    int width;
    int height;
    Shown shown;
};

// Id of 分组框1, and the parent of 参考图片图片框. Its nonzero parent keeps the reference picture out of the
// stacking list and the overlap check.
constexpr std::uint32_t group = 0x16010027;

// Topmost first, as the window stacks them.
// clang-format off
const Row layout[] = {
    {"重新排列按扭", Kind::PicBtn, 0x16010129, 0, 426, 410, 60, 60, Shown::yes},
    {"关闭", Kind::PicBtn, 0x16010123, 0, 465, 0, 30, 30, Shown::yes},
    {"控制时钟", Kind::Timer, 0x16010106, 0, 847, 325, 38, 35, Shown::no_form},
    {"编辑框1", Kind::EditBox, 0x16010107, 0, 802, 300, 361, 16, Shown::yes},
    {"标签1", Kind::Label, 0x16010108, 0, 768, 296, 32, 24, Shown::yes},
    {"背景色标签", Kind::Label, 0x160100B0, 0, 877, 176, 80, 24, Shown::yes},
    {"颜色选择器1", Kind::ColorPicker, 0x160100AF, 0, 962, 176, 96, 24, Shown::yes},
    {"参考图片图片框", Kind::PicBox, 0x16010028, group, 8, 19, 147, 149, Shown::yes},
    {"分组框1", Kind::GroupBox, group, 0, 320, 96, 166, 176, Shown::yes},
    {"主图片框", Kind::PicBox, 0x16010026, 0, 314, 388, 100, 100, Shown::yes},
    {"提示标签", Kind::Label, 0x16010025, 0, 14, 59, 472, 24, Shown::yes},
    {"时钟1", Kind::Timer, 0x16010024, 0, 947, 99, 24, 24, Shown::no_form},
    {"画板2", Kind::DrawPanel, 0x1601001A, 0, 924, 247, 44, 41, Shown::hidden},
    {"通用对话框1", Kind::CommonDlg, 0x16010013, 0, 949, 43, 24, 24, Shown::no_form},
    {"图片框8", Kind::PicBox, 0x16010010, 0, 114, 288, 100, 100, Shown::yes},
    {"图片框7", Kind::PicBox, 0x16010012, 0, 14, 288, 100, 100, Shown::yes},
    {"图片框5", Kind::PicBox, 0x1601000D, 0, 114, 188, 100, 100, Shown::yes},
    {"图片框6", Kind::PicBox, 0x1601000E, 0, 214, 188, 100, 100, Shown::yes},
    {"图片框4", Kind::PicBox, 0x1601000F, 0, 14, 188, 100, 100, Shown::yes},
    {"图片框3", Kind::PicBox, 0x1601000C, 0, 214, 88, 100, 100, Shown::yes},
    {"图片框2", Kind::PicBox, 0x1601000B, 0, 114, 88, 100, 100, Shown::yes},
    {"图片框1", Kind::PicBox, 0x1601000A, 0, 14, 88, 100, 100, Shown::yes},
    {"画板1", Kind::DrawPanel, 0x16010007, 0, 871, 243, 41, 45, Shown::hidden},
    {"标签2", Kind::Label, 0x1601007B, 0, 965, 138, 181, 24, Shown::yes},
    {"图片框12", Kind::PicBox, 0x16010011, 0, 214, 388, 100, 100, Shown::yes},
    {"图片框11", Kind::PicBox, 0x1601009F, 0, 114, 388, 100, 100, Shown::yes},
    {"图片框10", Kind::PicBox, 0x1601009E, 0, 14, 388, 100, 100, Shown::yes},
    {"图片框9", Kind::PicBox, 0x1601009D, 0, 214, 288, 100, 100, Shown::yes},
    {"拼板背景标签", Kind::Label, 0x160100D1, 0, 984, 248, 40, 32, Shown::yes},
};
// clang-format on

ControlRef ref(const Row& row)
{
    // Every control in the table belongs to the main window, so only the control id varies.
    return {ids::main_window_id, row.id};
}

using LayoutTest = WindowTest;

TEST_F(LayoutTest, EveryControlIsBuiltAsLaidOut)
{
    // The table's size is asserted before the loop, so layout[i] stays in range for every entry.
    const auto entries = ui::main_window_controls();
    ASSERT_EQ(entries.size(), std::size(layout));
    load_layout_only();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Row& row = layout[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(entries[i].name), row.name);
        EXPECT_EQ(entries[i].kind, row.kind);
        EXPECT_EQ(entries[i].id, row.id);
        EXPECT_EQ(entries[i].parent, row.parent);
        EXPECT_EQ(tk::get_int(ref(row), Property::left), row.left);
        EXPECT_EQ(tk::get_int(ref(row), Property::top), row.top);
        EXPECT_EQ(tk::get_int(ref(row), Property::width), row.width);
        EXPECT_EQ(tk::get_int(ref(row), Property::height), row.height);
        // Timers and the common dialog have no widget, so there is no parent or visible flag to
        // read.
        if (row.shown != Shown::no_form) {
            EXPECT_EQ(tk::testing::parent_id(ref(row)), row.parent);
            EXPECT_EQ(tk::get_int(ref(row), Property::visible), row.shown == Shown::yes ? 1 : 0);
        }
        // Only 编辑框1 and 颜色选择器1 must take focus by Tab; every other control must not.
        EXPECT_EQ(tk::testing::has_focus_policy_tab(ref(row)),
                  row.id == ids::编辑框1.control || row.id == ids::颜色选择器1.control);
    }
}

// The window's direct children with a form stack in table order; the group box
// holds the reference picture, so it is not among them.
TEST_F(LayoutTest, WindowChildrenStackInTableOrder)
{
    // Only the layout is loaded, so the stacking order is the one the build gives, before any game
    // code runs.
    load_layout_only();
    std::vector<ControlRef> expected;
    for (const Row& row : layout) {
        // Filtering the table keeps its topmost-first order. Here 参考图片图片框 (parent group) and the
        // three no_form controls drop out, leaving 25 controls.
        if (row.parent == 0 && row.shown != Shown::no_form) {
            expected.push_back(ref(row));
        }
    }
    EXPECT_EQ(tk::testing::stacking_order(), expected);
}

struct Box {
    int left;
    int top;
    int right;
    int bottom;
};

// Right and bottom are exclusive edges. For example, 主图片框 at (314, 388), sized 100 x 100, gives a
// box from 314 to 414 and from 388 to 488.
Box box_of(ControlRef control)
{
    const int left = tk::get_int(control, Property::left);
    const int top = tk::get_int(control, Property::top);
    return {left, top, left + tk::get_int(control, Property::width),
            top + tk::get_int(control, Property::height)};
}

// Far-right controls never show in the 500 x 505 client area; the rest lie
// inside it without overlapping one another.
TEST_F(LayoutTest, OnlyTheBoardSideControlsLieInTheClientArea)
{
    load_layout_only();
    // Only the window's width and height matter here, since the client bounds are taken as right
    // minus left and bottom minus top.
    const Box client = box_of(ids::主窗口);
    std::vector<std::pair<const char*, Box>> seen;
    for (const Row& row : layout) {
        SCOPED_TRACE(row.name);
        const Box box = box_of(ref(row));
        // 768 is the smallest left edge among the far-right controls (标签1). They must start at or
        // beyond the client width of 500.
        if (row.left >= 768) {
            EXPECT_GE(box.left, client.right - client.left);
            continue;
        }
        // Each remaining control must end inside the client area. For example, 重新排列按扭 ends at 426
        // + 60 = 486 across and 410 + 60 = 470 down, within 500 x 505.
        EXPECT_LE(box.right, client.right - client.left);
        EXPECT_LE(box.bottom, client.bottom - client.top);
        // The reference picture's place is relative to its group box, so only direct children of
        // the window are compared.
        if (row.parent == 0) {
            seen.emplace_back(row.name, box);
        }
    }
    for (std::size_t a = 0; a < seen.size(); ++a) {
        for (std::size_t b = a + 1; b < seen.size(); ++b) {
            const Box& p = seen[a].second;
            const Box& q = seen[b].second;
            // Because edges are exclusive, tiles that merely touch count as apart. 图片框1 ends at
            // 114, exactly where 图片框2 begins.
            const bool apart =
                p.right <= q.left || q.right <= p.left || p.bottom <= q.top || q.bottom <= p.top;
            EXPECT_TRUE(apart) << seen[a].first << " overlaps " << seen[b].first;
        }
    }
}

// The 500 x 505 size checked here is the client area that the previous test measures against.
TEST_F(LayoutTest, ProgramOpensAFramelessTitledWindow)
{
    start_program();
    EXPECT_TRUE(tk::testing::window_exists());
    EXPECT_TRUE(tk::testing::window_is_visible());
    EXPECT_TRUE(tk::testing::window_is_frameless());
    EXPECT_EQ(tk::testing::window_title(), "Tavelin");
    EXPECT_EQ(tk::get_int(ids::主窗口, Property::width), 500);
    EXPECT_EQ(tk::get_int(ids::主窗口, Property::height), 505);
    EXPECT_TRUE(boxes.empty());
}

// Every text of the layout as the window and its file dialog show it.
TEST_F(LayoutTest, EveryTextReadsAsLaidOut)
{
    start_program();
    // A left press opens the file dialog; with no answer given it is cancelled, and the fixture
    // records what it showed in dialogs.
    tk::testing::press(ids::参考图片图片框, tk::testing::Button::left);
    tk::testing::release(ids::参考图片图片框, tk::testing::Button::left);
    ASSERT_EQ(dialogs.size(), 1U);
    const tk::testing::DialogSeen& dialog = dialogs[0];
    ASSERT_EQ(dialog.filters.size(), 2U);
    // The first filter is rebuilt as its description, a bar, and its patterns joined by
    // semicolons, so it can be compared as one string with the layout's filter text.
    std::string filter = dialog.filters[0] + "|";
    for (std::size_t i = 0; i < dialog.patterns.size(); ++i) {
        filter += (i > 0 ? ";" : "") + dialog.patterns[i];
    }
    struct Text {
        const char* what;
        std::string shown;
        const char* expected;
    };
    using tk::testing::shown_text;
    // clang-format off
    const Text texts[] = {
        {"window title", tk::testing::window_title(), "Tavelin"},
        {"分组框1", shown_text(ids::分组框1), "对照图-点击下面可更换图片"},
        {"标签1", shown_text(ids::标签1), "网址:"},
        {"背景色标签", shown_text(ids::背景色标签), "空白块颜色："},
        {"提示标签", shown_text(ids::提示标签), "Tavelin带给你童年的回忆！"},
        {"标签2", shown_text(ids::标签2), "点击参考图片可以自己选择图片"},
        {"拼板背景标签", shown_text(ids::拼板背景标签), ""},
        {"编辑框1", shown_text(ids::编辑框1), "http://tavelin.example.org/gg/tavelin.txt"},
        {"颜色选择器1", shown_text(ids::颜色选择器1), "透明"},
        {"通用对话框1 title", dialog.title, "找用于拼图的图片文件"},
        {"通用对话框1 filter", filter, "图片文件(*.bmp,*.jpg,*.gif)|*.bmp;*.gif;*.jpg"},
        {"通用对话框1 second type", dialog.filters[1], "所有图片文件"},
    };
    // clang-format on
    for (const Text& text : texts) {
        // A failing text is reported by the name of the control or dialog part it belongs to.
        EXPECT_EQ(text.shown, text.expected) << text.what;
    }
}

} // namespace
} // namespace tavelin_test
