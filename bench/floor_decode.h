// The floor: one plain decode of JPEG or PNG bytes into a full-size 32-bit pixel buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace bench {

enum class Format : std::uint8_t { jpeg, png, other };

// Told by the first bytes, as the program tells it.
Format format_of(std::span<const std::uint8_t> bytes);

struct FloorPixels {
    int width = 0;
    int height = 0;
    // width * height pixels of 4 bytes (B, G, R, and a fourth byte).
    std::unique_ptr<std::uint8_t[]> pixels;
};

// libjpeg-turbo from memory into BGRX, or libpng's simplified reader into BGRA.
// Ends the program with a message when the bytes do not decode.
FloorPixels decode_floor(std::span<const std::uint8_t> bytes);

} // namespace bench
