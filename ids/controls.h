// The main window's control ids: the names that the layout, the game and the intake share.
#pragma once

#include "toolkit/layout_shape.h"

namespace ids {

using tk::ControlRef;

// Every control below pairs this window id with its own number.
inline constexpr std::uint32_t main_window_id = 0x52010001;

// The window read as a control of itself (its own width and height).
inline constexpr ControlRef 主窗口{main_window_id, 0x06010000};

inline constexpr ControlRef 重新排列按扭{main_window_id, 0x16010129};
inline constexpr ControlRef 关闭{main_window_id, 0x16010123};
inline constexpr ControlRef 控制时钟{main_window_id, 0x16010106};
inline constexpr ControlRef 编辑框1{main_window_id, 0x16010107};
inline constexpr ControlRef 标签1{main_window_id, 0x16010108};
inline constexpr ControlRef 背景色标签{main_window_id, 0x160100B0};
inline constexpr ControlRef 颜色选择器1{main_window_id, 0x160100AF};
// Shows the whole picture taken from 画板1 by cut_picture.
inline constexpr ControlRef 参考图片图片框{main_window_id, 0x16010028};
inline constexpr ControlRef 分组框1{main_window_id, 0x16010027};
// In play it shows the spare piece at the slot right of the board. At the finish it shows the
// whole picture laid over the board.
inline constexpr ControlRef 主图片框{main_window_id, 0x16010026};
inline constexpr ControlRef 提示标签{main_window_id, 0x16010025};
// The game clock: its period is 500 ms while a game runs and 0 after the finish.
inline constexpr ControlRef 时钟1{main_window_id, 0x16010024};
// Sized to one piece. Each cut is copied here before it is given to a tile.
inline constexpr ControlRef 画板2{main_window_id, 0x1601001A};
// Its file name holds the last file confirmed or dropped, which intake reads again after each
// dialog.
inline constexpr ControlRef 通用对话框1{main_window_id, 0x16010013};
inline constexpr ControlRef 图片框8{main_window_id, 0x16010010};
inline constexpr ControlRef 图片框7{main_window_id, 0x16010012};
inline constexpr ControlRef 图片框5{main_window_id, 0x1601000D};
inline constexpr ControlRef 图片框6{main_window_id, 0x1601000E};
inline constexpr ControlRef 图片框4{main_window_id, 0x1601000F};
inline constexpr ControlRef 图片框3{main_window_id, 0x1601000C};
inline constexpr ControlRef 图片框2{main_window_id, 0x1601000B};
// Tile 1. Its size sets the tile size, and its position anchors the backdrop and the spare slot.
inline constexpr ControlRef 图片框1{main_window_id, 0x1601000A};
inline constexpr ControlRef 画板1{main_window_id, 0x16010007};
inline constexpr ControlRef 标签2{main_window_id, 0x1601007B};
// Tile 12, the blank. It is hidden while playing and shown at the finish.
inline constexpr ControlRef 图片框12{main_window_id, 0x16010011};
inline constexpr ControlRef 图片框11{main_window_id, 0x1601009F};
inline constexpr ControlRef 图片框10{main_window_id, 0x1601009E};
inline constexpr ControlRef 图片框9{main_window_id, 0x1601009D};
// The backdrop that set_up_board stretches under the whole board.
inline constexpr ControlRef 拼板背景标签{main_window_id, 0x160100D1};

// The tiles in board order: tile i is 图片框i.
inline constexpr ControlRef tile_controls[] = {图片框1, 图片框2,  图片框3,  图片框4,
                                               图片框5, 图片框6,  图片框7,  图片框8,
                                               图片框9, 图片框10, 图片框11, 图片框12};

} // namespace ids
