// Reads picture files for the asset checks: JPEG marker layout, JPEG and PNG pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace asset_checks {

// What a walk over the marker segments of a JPEG file finds.
struct JpegLayout {
    bool complete = false;   // SOI first, EOI last, every segment inside the file
    bool jfif = false;       // the first segment is APP0 with the "JFIF" identifier
    std::vector<int> frames; // SOFn marker codes, in file order
    int precision = 0;
    int height = 0;
    int width = 0;
    int components = 0;
    int scans = 0;
};

JpegLayout walk_markers(std::span<const std::uint8_t> bytes);

struct Image {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<std::uint8_t> samples; // rows top to bottom, components interleaved

    int at(int x, int y, int c) const
    {
        return samples[(static_cast<std::size_t>(y) * width + x) * components + c];
    }
    // Rec. 601 luma of an RGB pixel, 0..255.
    double luma(int x, int y) const
    {
        return 0.299 * at(x, y, 0) + 0.587 * at(x, y, 1) + 0.114 * at(x, y, 2);
    }
};

// RGB pixels through libjpeg; an empty image when the bytes do not decode.
Image decode_jpeg(std::span<const std::uint8_t> bytes);

// RGBA pixels through libpng's simplified interface; an empty image when the bytes do not
// decode.
Image decode_png(std::span<const std::uint8_t> bytes);

// The whole file, or nothing when it cannot be read.
std::vector<std::uint8_t> read_whole_file(const char* path);

} // namespace asset_checks
