// Reads picture files for the asset checks: JPEG marker layout, JPEG and PNG pixels.
#include "tests/assets/picture_reading.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace asset_checks {
namespace {

// Restart markers can appear inside entropy-coded data without ending a scan.
bool is_restart(std::uint8_t code)
{
    return code >= 0xD0 && code <= 0xD7;
}

struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg hands back a pointer to it
    // The return point that decode_into sets and jump_out returns to.
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process, with a jump back into
// decode_into.
[[noreturn]] void jump_out(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

struct Decoder {
    jpeg_decompress_struct info{};
    ErrorManager errors{};

    Decoder()
    {
        // The error manager is installed before jpeg_create_decompress, as libjpeg requires.
        info.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = jump_out;
        jpeg_create_decompress(&info);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    // Frees libjpeg's state whether decoding finished or jumped out.
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

// Everything a longjmp may cross lives in the caller's decoder and image, so no
// destructor is skipped and no local is left indeterminate.
bool decode_into(Decoder& d, std::span<const std::uint8_t> bytes, Image& image)
{
    // setjmp gives 0 when the point is set and nonzero after jump_out. The image may then be
    // partly filled, and decode_jpeg discards it.
    if (setjmp(d.errors.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    // Asks libjpeg to convert to RGB. It has to be set after the header and before starting.
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    image.width = static_cast<int>(d.info.output_width);
    image.height = static_cast<int>(d.info.output_height);
    image.components = d.info.output_components;
    // For example, width 4 with 3 components gives 12 bytes per row.
    const std::size_t stride = static_cast<std::size_t>(image.width) * image.components;
    image.samples.resize(stride * d.info.output_height);
    while (d.info.output_scanline < d.info.output_height) {
        // Each scanline is decoded straight into its place in samples.
        JSAMPROW row = &image.samples[d.info.output_scanline * stride];
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// Frees libpng's state on every path; png_image_free ignores an already freed image.
class PngGuard {
public:
    explicit PngGuard(png_image& image) : image_(image) {}
    PngGuard(const PngGuard&) = delete;
    PngGuard& operator=(const PngGuard&) = delete;
    ~PngGuard() { png_image_free(&image_); }

private:
    png_image& image_;
};

} // namespace

JpegLayout walk_markers(std::span<const std::uint8_t> b)
{
    JpegLayout out;
    // Without the opening FF D8 the layout stays default, so complete is false.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        return out;
    }
    std::size_t i = 2;
    bool first = true;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) {
            return out;
        }
        // Skips repeated FF bytes so that code is the byte after the last one.
        while (i + 1 < b.size() && b[i + 1] == 0xFF) { // fill bytes before a marker
            ++i;
        }
        const std::uint8_t code = b[i + 1];
        i += 2;
        if (code == 0xD9) {
            // Complete only when the end marker is the file's last two bytes; any trailing byte
            // makes it false.
            out.complete = i == b.size();
            return out;
        }
        if (i + 2 > b.size()) {
            return out;
        }
        // A big-endian length that counts its own two bytes; for example, 00 10 gives 16 and a
        // 14-byte body.
        const std::size_t length = static_cast<std::size_t>(b[i] << 8 | b[i + 1]);
        if (length < 2 || i + length > b.size()) {
            return out;
        }
        const auto body = b.subspan(i + 2, length - 2);
        // Only when the first segment is APP0. The 5-byte compare takes in the literal's
        // terminating zero.
        out.jfif = out.jfif || (first && code == 0xE0 && body.size() >= 5 &&
                                std::memcmp(body.data(), "JFIF", 5) == 0);
        first = false;
        const bool frame =
            code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame && body.size() >= 6) {
            // Each frame code is kept. The other fields hold the last frame's values.
            out.frames.push_back(code);
            out.precision = body[0];
            out.height = body[1] << 8 | body[2];
            out.width = body[3] << 8 | body[4];
            out.components = body[5];
        }
        i += length;
        // After the scan header comes entropy-coded data, which has no length field.
        if (code == 0xDA) {
            ++out.scans;
            // Entropy-coded data runs to the first marker that is neither a stuffed
            // zero nor a restart.
            while (i + 1 < b.size() &&
                   !(b[i] == 0xFF && b[i + 1] != 0x00 && !is_restart(b[i + 1]))) {
                ++i;
            }
        }
    }
    return out;
}

Image decode_jpeg(std::span<const std::uint8_t> bytes)
{
    Decoder decoder;
    Image image;
    if (!decode_into(decoder, bytes, image)) {
        return {};
    }
    return image;
}

Image decode_png(std::span<const std::uint8_t> bytes)
{
    // The simplified API needs a zeroed struct with the version set.
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    const PngGuard guard(info);
    if (!png_image_begin_read_from_memory(&info, bytes.data(), bytes.size())) {
        return {};
    }
    // Set between begin and finish so that libpng converts to 4-byte RGBA.
    info.format = PNG_FORMAT_RGBA;
    Image image{static_cast<int>(info.width), static_cast<int>(info.height), 4, {}};
    image.samples.resize(PNG_IMAGE_SIZE(info));
    // Row stride 0 means tightly packed rows, matching PNG_IMAGE_SIZE.
    if (!png_image_finish_read(&info, nullptr, image.samples.data(), 0, nullptr)) {
        return {};
    }
    return image;
}

std::vector<std::uint8_t> read_whole_file(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace asset_checks
