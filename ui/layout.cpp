// The main window's layout table: every control with its place and settings.
#include "ui/layout.h"

#include "assets/assets.h"
#include "game/progress.h"
#include "ids/controls.h"
#include "picture/intake.h"
#include "toolkit/toolkit.h"
#include "ui/program.h"
#include "ui/window_behaviour.h"

namespace ui {

namespace {

using namespace ids;
using tk::ControlEntry;
using tk::ControlRef;
using tk::DisplayMode;
using tk::HAlign;
using tk::Kind;
using tk::rgb;

// Shared by the reference picture box and its group box, so the box's back colour matches the
// frame around it.
constexpr tk::Colour group_brown = rgb(128, 102, 85);

// Width and height of each tile. The tile rows step by it: lefts 14, 114 and 214, and tops 88,
// 188, 288 and 388.
constexpr int tile_size = 100;
// The board that the tiles fill, and where the finished picture is shown whole.
constexpr int tiles_across = 3;
// Four rows of three make a board of 3 × 100 by 4 × 100, that is 300 × 400. The window passes this
// as picture_width and picture_height.
constexpr int tiles_down = 4;

// A tile: a 100 x 100 picture box showing its piece stretched.
constexpr ControlEntry tile(const char* name, ControlRef ref, int left, int top)
{
    // Sets a stretched, animated 100 × 100 picture box and sets no event handler. 图片框12 is written
    // out in full in the table instead, because it also carries game::handle_tile_press. Any tile
    // row that must react to a press has to be written out the same way.
    return {.name = name,
            .kind = Kind::PicBox,
            .id = ref.control,
            .left = left,
            .top = top,
            .width = tile_size,
            .height = tile_size,
            .display_mode = DisplayMode::stretched,
            .play_animation = true};
}

// Sets only the place, width, caption and alignment, with a fixed height of 24. Text colour, back
// colour and edge keep whatever ControlEntry gives unnamed fields. 标签1 uses it at width 32,
// aligned left, and 背景色标签 at width 80, aligned right.
constexpr ControlEntry black_label(const char* name, ControlRef ref, int left, int top, int width,
                                   const char* caption, HAlign align)
{
    // The 24-pixel height matches the other labels in the table, such as 提示标签 and 标签2, so captions
    // on one line sit at the same size.
    return {.name = name,
            .kind = Kind::Label,
            .id = ref.control,
            .left = left,
            .top = top,
            .width = width,
            .height = 24,
            .text = caption,
            .h_align = align};
}

// Rows in stacking order: each lies directly below the row before it that has
// the same parent.
// clang-format off
const ControlEntry controls[] = {
    {.name = "重新排列按扭", .kind = Kind::PicBtn, .id = 重新排列按扭.control,
     .left = 426, .top = 410, .width = 60, .height = 60, .pointer = tk::Pointer::hand,
     .normal_picture = {assets::reshuffle_normal, assets::reshuffle_normal_2x},
     .hover_picture = {assets::reshuffle_hover, assets::reshuffle_hover_2x},
     .pressed_picture = {assets::reshuffle_pressed, assets::reshuffle_pressed_2x},
     .on_click = game::start_new_game},
    {.name = "关闭", .kind = Kind::PicBtn, .id = 关闭.control,
     .left = 465, .top = 0, .width = 30, .height = 30,
     .normal_picture = {assets::close_normal, assets::close_normal_2x},
     .hover_picture = {assets::close_active, assets::close_active_2x},
     .pressed_picture = {assets::close_active, assets::close_active_2x},
     .on_click = handle_close_button},
    {.name = "控制时钟", .kind = Kind::Timer, .id = 控制时钟.control,
     .left = 847, .top = 325, .width = 38, .height = 35},
    {.name = "编辑框1", .kind = Kind::EditBox, .id = 编辑框1.control,
     .left = 802, .top = 300, .width = 361, .height = 16, .tab_stop = true,
     .text = "http://tavelin.example.org/gg/tavelin.txt", .back_colour = rgb(255, 255, 255)},
    black_label("标签1", 标签1, 768, 296, 32, "网址:", HAlign::left),
    black_label("背景色标签", 背景色标签, 877, 176, 80, "空白块颜色：", HAlign::right),
    {.name = "颜色选择器1", .kind = Kind::ColorPicker, .id = 颜色选择器1.control,
     .left = 962, .top = 176, .width = 96, .height = 24, .tab_stop = true,
     .on_colour_chosen = handle_blank_colour_pick},
    {.name = "参考图片图片框", .kind = Kind::PicBox, .id = 参考图片图片框.control,
     .parent = 分组框1.control, .left = 8, .top = 19, .width = 147, .height = 149,
     .back_colour = group_brown, .display_mode = DisplayMode::stretched,
     .play_animation = true, .on_left_press = picture::handle_reference_press,
     .on_right_release = picture::handle_reference_release},
    {.name = "分组框1", .kind = Kind::GroupBox, .id = 分组框1.control,
     .left = 320, .top = 96, .width = 166, .height = 176,
     .text = "对照图-点击下面可更换图片", .back_colour = group_brown},
    {.name = "主图片框", .kind = Kind::PicBox, .id = 主图片框.control,
     .left = 314, .top = 388, .width = 100, .height = 100,
     .display_mode = DisplayMode::stretched, .play_animation = true},
    {.name = "提示标签", .kind = Kind::Label, .id = 提示标签.control,
     .left = 14, .top = 59, .width = 472, .height = 24, .text = "Tavelin带给你童年的回忆！",
     .text_colour = rgb(192, 96, 0), .back_colour = rgb(255, 255, 255),
     .edge = tk::Edge::thin_sunken, .h_align = HAlign::centre},
    {.name = "时钟1", .kind = Kind::Timer, .id = 时钟1.control,
     .left = 947, .top = 99, .width = 24, .height = 24, .on_tick = game::refresh_status},
    {.name = "画板2", .kind = Kind::DrawPanel, .id = 画板2.control,
     .left = 924, .top = 247, .width = 44, .height = 41, .shown = false,
     .display_mode = DisplayMode::tiled},
    {.name = "通用对话框1", .kind = Kind::CommonDlg, .id = 通用对话框1.control,
     .left = 949, .top = 43, .width = 24, .height = 24, .text = "找用于拼图的图片文件",
     .filter = "图片文件(*.bmp,*.jpg,*.gif)|*.bmp;*.gif;*.jpg|"
               "所有图片文件|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.gif;*.ico;*.cur;*.pcx;"
               "*.heic;*.heif;*.hif;*.avif;*.avifs;*.webp;*.jxl"},
    tile("图片框8", 图片框8, 114, 288),
    tile("图片框7", 图片框7, 14, 288),
    tile("图片框5", 图片框5, 114, 188),
    tile("图片框6", 图片框6, 214, 188),
    tile("图片框4", 图片框4, 14, 188),
    tile("图片框3", 图片框3, 214, 88),
    tile("图片框2", 图片框2, 114, 88),
    tile("图片框1", 图片框1, 14, 88),
    {.name = "画板1", .kind = Kind::DrawPanel, .id = 画板1.control,
     .left = 871, .top = 243, .width = 41, .height = 45, .shown = false,
     .display_mode = DisplayMode::centred_fit},
    {.name = "标签2", .kind = Kind::Label, .id = 标签2.control,
     .left = 965, .top = 138, .width = 181, .height = 24, .text = "点击参考图片可以自己选择图片",
     .text_colour = rgb(255, 80, 128), .h_align = HAlign::centre,
     .effect = tk::TextEffect::raised},
    {.name = "图片框12", .kind = Kind::PicBox, .id = 图片框12.control,
     .left = 214, .top = 388, .width = 100, .height = 100,
     .display_mode = DisplayMode::stretched, .play_animation = true,
     .on_left_press = game::handle_tile_press},
    tile("图片框11", 图片框11, 114, 388),
    tile("图片框10", 图片框10, 14, 388),
    tile("图片框9", 图片框9, 214, 288),
    {.name = "拼板背景标签", .kind = Kind::Label, .id = 拼板背景标签.control,
     .left = 984, .top = 248, .width = 40, .height = 32},
};
// clang-format on

// Its stored left and top are not used: the window opens centred.
const tk::WindowLayout window{
    .id = main_window_id,
    .self_control = 主窗口.control,
    .title = "Tavelin",
    .width = 500,
    .height = 505,
    .background_picture = {assets::window_background, assets::window_background_2x},
    .icon = {assets::app_icon},
    .on_created = handle_window_created,
    .first_picture = assets::built_in_picture,
    .on_close_request = handle_close_request,
    .on_file_drop = picture::handle_picture_drop,
    .on_picture_data = picture::handle_picture_data,
    // The board, where the tiles and the finished picture lie.
    .picture_width = tiles_across * tile_size,
    .picture_height = tiles_down * tile_size};

} // namespace

// The span's length comes from the array itself, so adding or removing a row in controls changes
// what callers see with no edit here.
std::span<const tk::ControlEntry> main_window_controls()
{
    // The span points into a namespace-scope array with static storage. It therefore stays valid
    // for the whole run and may be kept by callers.
    return controls;
}

// Gives read access to the same static window object that load_main_window passes to the toolkit.
// Its picture size and handlers are what the window was built with.
const tk::WindowLayout& main_window_layout()
{
    // The returned reference stays valid for the program's life, because window has static
    // storage.
    return window;
}

// main calls this after the global tables exist and the exit routine is registered. The created
// event it raises reaches handle_window_created, which sets up the board and takes the built-in
// picture, so those tables must be ready first.
void load_main_window()
{
    // Passes the same two tables the accessors expose, so queries made later see exactly the rows
    // the window was loaded from. 参考图片图片框 names 分组框1 as its parent. Its place, 8 and 19, and its
    // size, 147 × 149, fit inside the group's 166 × 176.
    tk::load_window(window, controls);
}

} // namespace ui
