// The floor decoders: what any program must spend to turn the file into pixels.
#include "bench/floor_decode.h"

#include <algorithm>
#include <array>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>
#include <iostream>

#include <jpeglib.h>
#include <png.h>

namespace bench {

namespace {

[[noreturn]] void fail(const char* what)
{
    std::cerr << "floor decode: " << what << "\n";
    std::exit(1);
}

[[noreturn]] void jpeg_failed(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    fail(message);
}

// A buffer whose pages are first touched by the decoder, as a fresh image's are.
std::unique_ptr<std::uint8_t[]> pixel_buffer(int width, int height)
{
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
}

FloorPixels decode_jpeg(std::span<const std::uint8_t> bytes)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_failed;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    FloorPixels out;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.pixels = pixel_buffer(out.width, out.height);
    const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.pixels.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

FloorPixels decode_png(std::span<const std::uint8_t> bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        fail(image.message);
    }
    image.format = PNG_FORMAT_BGRA;
    FloorPixels out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = pixel_buffer(out.width, out.height);
    if (!png_image_finish_read(&image, nullptr, out.pixels.get(), 0, nullptr)) {
        fail(image.message);
    }
    return out;
}

} // namespace

Format format_of(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto starts_with = [bytes](std::span<const std::uint8_t> prefix) {
        return bytes.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    if (starts_with(jpeg)) {
        return Format::jpeg;
    }
    if (starts_with(png)) {
        return Format::png;
    }
    return Format::other;
}

FloorPixels decode_floor(std::span<const std::uint8_t> bytes)
{
    switch (format_of(bytes)) {
    case Format::jpeg:
        return decode_jpeg(bytes);
    case Format::png:
        return decode_png(bytes);
    case Format::other:
        break;
    }
    fail("neither JPEG nor PNG");
}

} // namespace bench
