// Writing an image as a 24-bit uncompressed BMP file.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace tk {

// A bottom-up BITMAPINFOHEADER file with 4-byte aligned rows; alpha is dropped.
std::vector<std::uint8_t> encode_bmp24(const QImage& image);

} // namespace tk
