// A PNG's samples as stored, at their full depth, read a row at a time through libpng and
// averaged over blocks as they arrive where the picture is held reduced.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/colour/shown_average.h"
#include "toolkit/imaging/limits.h"

#include <QtGlobal>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

namespace tk {

namespace {

// Everything that must outlive a longjmp out of libpng: the function that calls setjmp holds
// no object of its own, so no destructor is ever skipped.
struct Session {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf jump{};
    std::span<const std::uint8_t> bytes;
    std::size_t read = 0; // of bytes, handed to libpng so far
    const DecodeRequest* request = nullptr;
    int reduction = 1;
    const ShownCurve* curve = nullptr; // where the reduction is above 1
    PngSamples* out = nullptr;
    std::vector<png_byte> row;           // one row as libpng hands it out
    std::optional<BlockAverage> average; // of the rows read, where the picture is held reduced
    std::vector<png_byte> whole;         // an interlaced picture, all of it, before averaging

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void jump_out(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<Session*>(png_get_error_ptr(png))->jump, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep data, png_size_t count)
{
    Session& s = *static_cast<Session*>(png_get_io_ptr(png));
    if (count > s.bytes.size() - s.read) {
        png_error(png, "the file ends early");
    }
    std::memcpy(data, s.bytes.data() + s.read, count);
    s.read += count;
}

// Averages stored rows into held ones, in order; the rows come from read_row(y).
template <typename ReadRow> bool average_rows(Session& s, bool sixteen, const ReadRow& read_row)
{
    PngSamples& out = *s.out;
    const int height = out.stored.height();
    BlockAverage& average = *s.average;
    for (int y = 0; y < height; ++y) {
        if (s.request->stopped()) {
            return false;
        }
        const png_byte* row = read_row(y);
        if (sixteen) {
            average.add(reinterpret_cast<const std::uint16_t*>(row));
        } else {
            average.add(row);
        }
        if ((y + 1) % s.reduction == 0 || y + 1 == height) {
            average.take_row(out.words.data() +
                             static_cast<std::size_t>(y / s.reduction) * out.samples.stride);
        }
    }
    return true;
}

// False where memory runs short.
bool start_average(Session& s, int width, int channels)
{
    try {
        s.average.emplace(*s.curve, width, channels, s.reduction);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool run_reader(Session& s)
{
    if (setjmp(s.jump) != 0) {
        return false;
    }
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, jump_out, ignore_warning);
    if (!s.png) {
        return false;
    }
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        return false;
    }
    png_set_read_fn(s.png, &s, read_bytes);
    // Ancillary chunks are read by walking the file, not by libpng, which would inflate every
    // text chunk (a few kilobytes each may hold megabytes); it keeps tRNS all the same.
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(s.png, s.info);
    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    // Checked before any buffer of the picture's size exists.
    if (!within_limits(width, height)) {
        return false;
    }
    // Palettes and grey levels become RGB, transparency alpha; 16-bit words come in the
    // machine's byte order. No other change: the samples stay as stored.
    png_set_expand(s.png);
    png_set_gray_to_rgb(s.png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_swap(s.png);
#endif
    const bool interlaced = png_get_interlace_type(s.png, s.info) != PNG_INTERLACE_NONE;
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    const bool sixteen = png_get_bit_depth(s.png, s.info) == 16;
    const int channels = png_get_channels(s.png, s.info);
    const std::size_t row_bytes = png_get_rowbytes(s.png, s.info);
    PngSamples& out = *s.out;
    out.stored = QSize(static_cast<int>(width), static_cast<int>(height));
    const int k = s.reduction;
    const int held_width = static_cast<int>((width + k - 1) / k);
    const int held_height = static_cast<int>((height + k - 1) / k);
    const auto held_stride = static_cast<std::size_t>(held_width) * channels;
    out.samples = {nullptr, held_width, held_height, held_stride, channels, 16};
    if ((channels != 3 && channels != 4) ||
        row_bytes != static_cast<std::size_t>(width) * channels * (sixteen ? 2 : 1)) {
        return false;
    }
    const auto held_samples = held_stride * static_cast<std::size_t>(held_height);
    if (k == 1) {
        // Each row straight into the samples: bytes for a file of 8 bits, words for one of 16.
        if (sixteen ? !allocated(out.words, held_samples) : !allocated(out.bytes, held_samples)) {
            return false;
        }
        auto* first = sixteen ? reinterpret_cast<png_bytep>(out.words.data()) : out.bytes.data();
        // An interlaced picture comes in passes over all of its rows.
        for (int pass = 0; pass < passes; ++pass) {
            png_bytep at = first;
            for (png_uint_32 y = 0; y < height; ++y, at += row_bytes) {
                if (s.request->stopped()) {
                    return false;
                }
                png_read_row(s.png, at, nullptr);
            }
        }
    } else if (!interlaced) {
        if (!allocated(out.words, held_samples) || !allocated(s.row, row_bytes) ||
            !start_average(s, static_cast<int>(width), channels) ||
            !average_rows(s, sixteen, [&s](int) {
                png_read_row(s.png, s.row.data(), nullptr);
                return s.row.data();
            })) {
            return false;
        }
    } else {
        // An interlaced picture is read whole before it is averaged.
        if (!allocated(s.whole, row_bytes * height)) {
            return false;
        }
        for (int pass = 0; pass < passes; ++pass) {
            png_bytep at = s.whole.data();
            for (png_uint_32 y = 0; y < height; ++y, at += row_bytes) {
                if (s.request->stopped()) {
                    return false;
                }
                png_read_row(s.png, at, nullptr);
            }
        }
        if (!allocated(out.words, held_samples) ||
            !start_average(s, static_cast<int>(width), channels) ||
            !average_rows(s, sixteen, [&s, row_bytes](int y) {
                return s.whole.data() + row_bytes * static_cast<std::size_t>(y);
            })) {
            return false;
        }
        s.whole = {};
    }
    // What follows the rows (IEND, chunks after the image) is left unread, as libpng's
    // simplified reading leaves it.
    return true;
}

} // namespace

bool read_png_samples(std::span<const std::uint8_t> bytes, int reduction, const ShownCurve* curve,
                      const DecodeRequest& request, PngSamples& out)
{
    Session s;
    s.bytes = bytes;
    s.request = &request;
    s.reduction = curve != nullptr ? std::max(reduction, 1) : 1;
    s.curve = curve;
    s.out = &out;
    if (!run_reader(s)) {
        out.words = {};
        out.bytes = {};
        out.samples = {};
        return false;
    }
    if (!out.words.empty()) {
        out.samples.data = out.words.data();
    } else {
        out.samples.narrow = out.bytes.data();
    }
    return true;
}

} // namespace tk
