// The floor: one plain decode of a picture's bytes by its format's own library into a
// full-size 32-bit pixel buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace bench {

enum class Format : std::uint8_t { jpeg, png, heic, avif, webp, jxl, other };

// Told by the first bytes, as the program tells it; HEIC from AVIF by the file's brand.
Format format_of(std::span<const std::uint8_t> bytes);

// "JPEG", "HEIC" and so on, and the library that decodes it for the floor.
const char* format_name(Format format);
const char* floor_library(Format format);

struct FloorPixels {
    int width = 0;
    int height = 0;
    // height rows of stride bytes, each row width pixels of 4 bytes in the order that the
    // library writes at least cost: B, G, R and a fourth byte for JPEG, PNG and WebP; R, G, B
    // and A for HEIF and JPEG XL, which write no other order of 8-bit samples.
    std::size_t stride = 0;
    std::shared_ptr<std::uint8_t> pixels;
};

// Each on one thread: libjpeg-turbo from memory into BGRX; libpng's simplified reader into
// BGRA; a HEIC's primary image by libheif, its tiles one at a time, as interleaved RGBA in its
// own buffer; an AVIF's by libavif with one thread of dav1d's into RGBA; libwebp's
// WebPDecodeBGRAInto; libjxl without a parallel runner into RGBA. The picture as stored: an
// Exif orientation is not applied.
// Ends the program with a message when the bytes do not decode.
FloorPixels decode_floor(std::span<const std::uint8_t> bytes);
// A JPEG at libjpeg's smallest scale, 1/8, where it decodes each block's average alone: the
// least that any decode of the file costs, since every block is still read.
FloorPixels decode_jpeg_eighth(std::span<const std::uint8_t> bytes);

} // namespace bench
