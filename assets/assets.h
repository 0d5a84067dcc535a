// The pictures compiled into the program, as encoded file bytes.
#pragma once

#include <cstdint>
#include <span>

namespace assets {

// A 497 x 497 baseline JPEG: the picture dealt at start and on a right-button
// release on the reference picture.
extern const std::span<const std::uint8_t> built_in_picture;

// A 495 x 531 baseline JPEG tiled over the window from its top-left corner: a brown
// vignette with the title "Tavelin" in green, centred on x 250 above y 59.
extern const std::span<const std::uint8_t> window_background;

// The re-shuffle button's faces, 60 x 60, each with the caption 随机排列 on two lines:
// normal, a baseline JPEG, light grey on dark brown;
extern const std::span<const std::uint8_t> reshuffle_normal;
// hover, an 8-bit RGBA PNG with every pixel opaque, white on a lighter grey-brown;
extern const std::span<const std::uint8_t> reshuffle_hover;
// pressed, a baseline JPEG, black on grey.
extern const std::span<const std::uint8_t> reshuffle_pressed;

// The close button's faces, 30 x 30 baseline JPEGs: a white cross on dark brown, and
// a dark cross on brown for hover and pressed.
extern const std::span<const std::uint8_t> close_normal;
extern const std::span<const std::uint8_t> close_active;

// The same six skin pictures drawn at twice their size (990 x 1062, 120 x 120, 60 x 60), in
// the same formats, for screens that scale by more than 100 %.
extern const std::span<const std::uint8_t> window_background_2x;
extern const std::span<const std::uint8_t> reshuffle_normal_2x;
extern const std::span<const std::uint8_t> reshuffle_hover_2x;
extern const std::span<const std::uint8_t> reshuffle_pressed_2x;
extern const std::span<const std::uint8_t> close_normal_2x;
extern const std::span<const std::uint8_t> close_active_2x;

// An icon file holding one 64 x 64 image, 24-bit colour with a 1-bit AND mask: a 3 x 3
// grid of coloured squares numbered 1 to 9, with 拼 in place of the 5.
extern const std::span<const std::uint8_t> app_icon;

} // namespace assets
