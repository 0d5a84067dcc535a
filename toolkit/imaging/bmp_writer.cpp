// 24-bit BMP encoding of canvas images.
#include "toolkit/imaging/imaging.h"

#include <array>

namespace tk {

namespace {

// Stores the low 16 bits of value at at, least significant byte first, as every number in the BMP
// headers is stored.
void put16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// The low half goes first and then the high half, so the four bytes come out little-endian.
void put32(std::uint8_t* at, std::uint32_t value)
{
    put16(at, value);
    put16(at + 2, value >> 16);
}

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;

// Rows are padded to whole 32-bit words.
std::size_t row_stride(std::size_t width)
{
    // For example, a width of 5 takes 15 bytes; adding 3 gives 18, and clearing the low two bits
    // gives 16.
    return (width * 3 + 3) & ~std::size_t{3};
}

} // namespace

std::size_t bmp24_size(int width, int height)
{
    // For example, a 5 x 2 image comes to 14 + 40 + 16 * 2 = 86 bytes.
    return file_header_size + info_header_size +
           row_stride(static_cast<std::size_t>(width)) * static_cast<std::size_t>(height);
}

std::vector<std::uint8_t> encode_bmp24(const QImage& image)
{
    // In RGB32 every pixel reads as one QRgb, whatever format the image came in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(rgb.width());
    const auto height = static_cast<std::uint32_t>(rgb.height());
    const auto stride = static_cast<std::uint32_t>(row_stride(width));
    const std::uint32_t offset = file_header_size + info_header_size;
    std::array<std::uint8_t, file_header_size + info_header_size> h{};
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], static_cast<std::uint32_t>(bmp24_size(rgb.width(), rgb.height())));
    put32(&h[10], offset);
    put32(&h[14], info_header_size);
    put32(&h[18], width);
    put32(&h[22], height); // positive: rows stored bottom-up
    put16(&h[26], 1);      // planes
    put16(&h[28], 24);     // bits per pixel
    put32(&h[34], stride * height);
    put32(&h[38], 2835); // 72 dpi in pixels per metre
    put32(&h[42], 2835);
    std::vector<std::uint8_t> file(h.begin(), h.end());
    // Resizing zero-fills the pixel area, so the padding after each row stays zero.
    file.resize(bmp24_size(rgb.width(), rgb.height()));

    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
        // Source row y lands at stored row height - 1 - y, so the top row is written last.
        std::uint8_t* row = file.data() + offset + std::size_t{stride} * (height - 1 - y);
        for (std::size_t x = 0; x < width; ++x, row += 3) {
            // BMP keeps each pixel's bytes in blue, green, red order.
            row[0] = static_cast<std::uint8_t>(qBlue(source[x]));
            row[1] = static_cast<std::uint8_t>(qGreen(source[x]));
            row[2] = static_cast<std::uint8_t>(qRed(source[x]));
        }
    }
    return file;
}

} // namespace tk
