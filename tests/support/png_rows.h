// PNGs written a row at a time, at 8 or 16 bits, interlaced or not: small fixtures of deep
// samples, and pictures of 100 megapixels that take a few megabytes at most.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace support {

struct PngShape {
    int width = 0;
    int height = 0;
    int bits = 16; // 8 or 16
    bool alpha = false;
    bool interlaced = false;
    // Each row through PNG's Sub filter alone (rows whose pixels step evenly deflate to almost
    // nothing), else through none.
    bool sub_filter = false;
    // A cICP chunk of these primaries and transfer, full-range RGB.
    std::optional<std::array<std::uint8_t, 2>> code_points;
};

// The PNG whose row y row(y, samples) gives: width x 3 samples (4 with alpha), each of the
// depth's range. Throws std::runtime_error where libpng refuses.
std::vector<std::uint8_t> png_of_rows(const PngShape& shape,
                                      const std::function<void(int, std::uint16_t*)>& row);

} // namespace support
