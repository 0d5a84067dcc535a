// Writers of the newer photo formats, each through its own library's encoder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace bench {

enum class HeifCodec : std::uint8_t { hevc, av1 };

// Each takes width * height 8-bit RGB triples, row after row, encodes them at the encoder's
// ordinary settings and writes the file; it ends the program with a message on failure.

// HEIC through libheif's x265 encoder or AVIF through its aom encoder, quality 90.
void write_heif(std::span<const std::uint8_t> rgb, int width, int height, HeifCodec codec,
                const std::string& path);
// A grid HEIC as phones write big photos: tiles of 512 x 512 through libheif's x265 encoder,
// quality 90, laid out by a grid item.
void write_heif_grid(std::span<const std::uint8_t> rgb, int width, int height,
                     const std::string& path);
// AVIF of 10 bits in 4:2:0 through libavif, about as lossy as the above: the same numbers as
// BT.2020 PQ (transfer 16) or as BT.709 with sRGB's curve (transfer 13).
void write_avif_deep(std::span<const std::uint8_t> rgb, int width, int height, int transfer,
                     const std::string& path);
// Lossy WebP through libwebp, quality 90.
void write_webp(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path);
// JPEG XL through libjxl at its defaults (lossy, distance 1, effort 7).
void write_jxl(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path);

} // namespace bench
