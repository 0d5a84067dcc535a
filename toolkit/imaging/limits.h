// The largest picture the program decodes, the largest colour profile it reads, and buffers
// that give way when memory runs short, shared by every decoder and the photo codecs' module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tk {

inline constexpr std::int64_t max_picture_pixels = 100'000'000;
inline constexpr std::int64_t max_picture_side = 32768;
// ICC profiles of cameras, phones and screens take a few kilobytes; print profiles, up to 2 MiB.
inline constexpr std::size_t max_profile_bytes = std::size_t{4} << 20;

// True when a picture of this size may be decoded (both sides >= 1).
inline bool within_limits(std::int64_t width, std::int64_t height)
{
    // Each side is bounded first, so the product cannot overflow.
    return width >= 1 && height >= 1 && width <= max_picture_side && height <= max_picture_side &&
           width * height <= max_picture_pixels;
}

// The vector sized to hold count samples; false where memory runs short, which a decode then
// answers with no picture.
template <typename Sample> bool allocated(std::vector<Sample>& samples, std::size_t count)
{
    try {
        samples.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace tk
