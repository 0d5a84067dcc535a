// Test pictures made in memory: pixel patterns, BMP, PNG and two-frame GIF files.
#pragma once

#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavelin_test {

using tk::testing::Pixels;

// Every pixel a different colour from its neighbours, so that a piece cut one
// pixel off, or scaled, never matches.
Pixels pattern(int width, int height);
Pixels crop(const Pixels& whole, int x, int y, int width, int height);
bool same_pixels(const Pixels& a, const Pixels& b);
// True when every pixel has this colour (0x00RRGGBB) and there is at least one.
bool flat(const Pixels& pixels, std::uint32_t rgb);
// What tile k (1 ... 12) shows, as the pixels of its picture.
Pixels tile_picture(int k);
// True when each tile k holds piece k of the picture, cut into pieces of w x h.
bool dealt(const Pixels& whole, int w, int h);

tk::PictureBytes bmp_file(const Pixels& pixels);
tk::PictureBytes png_file(const Pixels& pixels);
// A looping GIF whose two frames are each one flat colour, 50 ms apiece.
tk::PictureBytes two_frame_gif(int width, int height, std::uint32_t first, std::uint32_t second);

// A folder of its own for the picture files of one test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    // Writes the bytes to a file of this name and gives its full path.
    std::string write(const std::string& name, const tk::PictureBytes& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace tavelin_test
