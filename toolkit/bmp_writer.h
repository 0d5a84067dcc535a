// Writing an image as a 24-bit uncompressed BMP file.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {

// The size of the file that encode_bmp24 writes for an image of that size.
std::size_t bmp24_size(int width, int height);
// A bottom-up BITMAPINFOHEADER file with 4-byte aligned rows; alpha is dropped.
std::vector<std::uint8_t> encode_bmp24(const QImage& image);

} // namespace tk
