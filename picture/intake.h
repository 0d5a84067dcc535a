// Picture intake: taking a picture, showing it whole, cutting and dealing it.
#pragma once

#include "toolkit/toolkit.h"

#include <string>

namespace picture {

// The decoded current picture, used to measure it; 0 = none.
inline tk::ImageHandle decoded_picture = 0;
// The file name last confirmed in the dialog; empty until then.
inline std::string chosen_file_name;
// The bytes last handed to take_picture, and those last accepted (on the board).
inline tk::PictureBytes current_picture_bytes;
inline tk::PictureBytes last_picture_bytes;

// Frees the file name and the picture bytes kept.
void release_globals();

// The picture compiled into the program, dealt at start.
const tk::PictureBytes& built_in_picture();

// Deals the picture unless it is byte for byte the one on the board. The bytes
// stay the caller's.
void take_picture(const tk::PictureBytes& bytes);
void cut_picture();
void cut_pieces();
// The reference picture's left press: a file dialog, then the chosen file.
void handle_reference_press();
// A file dropped on the window: taken as if confirmed in the dialog.
void handle_picture_drop();
// A picture pasted, or dropped as data: dealt as a dropped file's bytes.
void handle_picture_data();
// The reference picture's right release: the built-in picture again.
void handle_reference_release();

} // namespace picture
