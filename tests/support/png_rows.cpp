// PNGs written a row at a time through libpng.
#include "tests/support/png_rows.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>

namespace support {

namespace {

// Everything that must outlive a longjmp out of libpng.
struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> samples; // one row, as row() gives it
    std::vector<png_byte> stored;       // the same, big-endian as PNG stores them
    std::array<png_byte, 4> cicp{};
    png_unknown_chunk chunk{};

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Frees whichever libpng structs were created, including after a longjmp out of write.
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

// libpng's write callback; its io pointer is w.bytes, set by png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t size)
{
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes.insert(bytes.end(), data, data + size);
}

// Output goes to memory, so there is nothing to flush.
void flush(png_structp) {}

// Each row is made again for each pass of an interlaced picture: libpng picks its pixels.
bool write(Writer& w, const PngShape& shape, const std::function<void(int, std::uint16_t*)>& row)
{
    // libpng longjmps back here on any error, and write then returns false. All state lives in the
    // Writer, outside this frame.
    if (setjmp(png_jmpbuf(w.png)) != 0) { // NOLINT(cert-err52-cpp): libpng reports errors so
        return false;
    }
    png_set_write_fn(w.png, &w.bytes, append, flush);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(shape.width),
                 static_cast<png_uint_32>(shape.height), shape.bits,
                 shape.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(w.png, 9);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE,
                   shape.sub_filter ? PNG_FILTER_SUB : PNG_FILTER_NONE);
    if (shape.code_points) {
        // cICP data: colour primaries and transfer from code_points, matrix 0 for RGB, and 1 for
        // full range.
        w.cicp = {(*shape.code_points)[0], (*shape.code_points)[1], 0, 1};
        std::copy_n("cICP", 5, w.chunk.name);
        w.chunk.data = w.cicp.data();
        w.chunk.size = w.cicp.size();
        w.chunk.location = PNG_HAVE_IHDR; // before the image data
        // Without this, libpng would drop the unknown cICP chunk instead of writing it.
        png_set_keep_unknown_chunks(w.png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_unknown_chunks(w.png, w.info, &w.chunk, 1);
    }
    png_write_info(w.png, w.info);
    // Adam7 gives 7 passes, otherwise 1. The row callback therefore runs height times per pass.
    const int passes = png_set_interlace_handling(w.png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < shape.height; ++y) {
            row(y, w.samples.data());
            for (std::size_t i = 0; i < w.samples.size(); ++i) {
                // 16-bit samples are split high byte first; 8-bit samples keep their low byte.
                if (shape.bits == 16) {
                    w.stored[2 * i] = static_cast<png_byte>(w.samples[i] >> 8);
                    w.stored[2 * i + 1] = static_cast<png_byte>(w.samples[i] & 0xFF);
                } else {
                    w.stored[i] = static_cast<png_byte>(w.samples[i]);
                }
            }
            png_write_row(w.png, w.stored.data());
        }
    }
    png_write_end(w.png, w.info);
    return true;
}

} // namespace

std::vector<std::uint8_t> png_of_rows(const PngShape& shape,
                                      const std::function<void(int, std::uint16_t*)>& row)
{
    Writer w;
    // Three or four samples per pixel; stored holds one or two bytes per sample for 8 or 16 bits.
    const auto samples = static_cast<std::size_t>(shape.width) * (shape.alpha ? 4 : 3);
    w.samples.resize(samples);
    w.stored.resize(samples * static_cast<std::size_t>(shape.bits / 8));
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    // A failure to create either struct, or any libpng error while writing, ends in this
    // exception; Writer's destructor frees what was made.
    if (!w.info || !write(w, shape, row)) {
        throw std::runtime_error("libpng wrote no PNG");
    }
    return std::move(w.bytes);
}

} // namespace support
