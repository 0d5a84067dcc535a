// An AVIF frame converted a strip of rows at a time on the decoding threads: whole, turned into
// pixels as it comes, or averaged over blocks.
#include "toolkit/imaging/codecs/avif_rows.h"

#include "toolkit/imaging/codecs/yuv_rows.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/threads.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>

namespace tk {

namespace {

// The frame's rows [first, first + rows) as an image of their own, over the frame's planes; first
// even, so that a chroma row of 4:2:0 starts with it.
avifImage rows_of(const avifImage& frame, std::uint32_t first, std::uint32_t rows)
{
    avifImage view = frame;
    view.height = rows;
    view.imageOwnsYUVPlanes = AVIF_FALSE;
    view.imageOwnsAlphaPlane = AVIF_FALSE;
    const std::uint32_t chroma_shift = frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 ? 1 : 0;
    for (int plane = 0; plane < 3; ++plane) {
        if (view.yuvPlanes[plane] != nullptr) {
            view.yuvPlanes[plane] +=
                std::size_t{view.yuvRowBytes[plane]} * (plane == 0 ? first : first >> chroma_shift);
        }
    }
    if (view.alphaPlane != nullptr) {
        view.alphaPlane += std::size_t{view.alphaRowBytes} * first;
    }
    return view;
}

// The rows of the view in 16-bit RGB, or RGBA for 4 channels, into rgb.
bool convert(const avifImage& view, int channels, std::uint16_t* rgb)
{
    avifRGBImage out{};
    avifRGBImageSetDefaults(&out, &view);
    // Each chroma sample stands for the pixels it covers, as libheif, which decodes the other
    // formats of this kind, takes it.
    out.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
    out.format = channels == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    out.depth = 16;
    out.pixels = reinterpret_cast<std::uint8_t*>(rgb);
    out.rowBytes = static_cast<std::uint32_t>(2 * channels) * view.width;
    return avifImageYUVToRGB(&view, &out) == AVIF_RESULT_OK;
}

} // namespace

// The opaque frame held reduced: its rows converted to 16-bit RGB a strip at a time, on the
// decoding threads, and each block of pixels averaged where it shows alike through the step.
// Empty where memory runs short or libavif fails.
std::vector<std::uint16_t> averaged_rows(const avifImage& frame, const ShownCurve& curve,
                                         int reduction, int threads)
{
    const auto k = static_cast<std::uint32_t>(reduction);
    const std::uint32_t held_width = (frame.width + k - 1) / k;
    const std::uint32_t held_height = (frame.height + k - 1) / k;
    // Strips of whole blocks that start on even rows: one block, or two where it is odd.
    const std::uint32_t blocks = k % 2 == 0 ? 1 : 2;
    const std::uint32_t strips = (held_height + blocks - 1) / blocks;
    std::vector<std::uint16_t> held;
    if (!allocated(held, std::size_t{3} * held_width * held_height)) {
        return {};
    }
    std::atomic<bool> failed = false;
    try {
        in_bands(static_cast<int>(strips), std::int64_t{frame.width} * frame.height, threads,
                 [&](int first, int end) {
                     // A band may get no strip, and a strip is no taller than the frame.
                     if (first >= end) {
                         return;
                     }
                     std::vector<std::uint16_t> rgb(std::size_t{3} * frame.width *
                                                    std::min(blocks * k, frame.height));
                     BlockAverage average(curve, static_cast<int>(frame.width), 3, reduction);
                     for (auto strip = static_cast<std::uint32_t>(first);
                          strip < static_cast<std::uint32_t>(end) && !failed; ++strip) {
                         const std::uint32_t top_row = strip * blocks * k;
                         const std::uint32_t rows = std::min(blocks * k, frame.height - top_row);
                         if (!convert(rows_of(frame, top_row, rows), 3, rgb.data())) {
                             failed = true;
                             return;
                         }
                         for (std::uint32_t row = 0; row < rows; ++row) {
                             average.add(rgb.data() + std::size_t{3} * frame.width * row);
                             if ((row + 1) % k == 0 || row + 1 == rows) {
                                 const std::uint32_t held_row = (top_row + row) / k;
                                 average.take_row(held.data() +
                                                  std::size_t{3} * held_width * held_row);
                             }
                         }
                     }
                 });
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (failed) {
        return {};
    }
    return held;
}

QImage turned_rows(const avifImage& frame, int threads, const RowTurn& turn)
{
    QImage image(static_cast<int>(frame.width), static_cast<int>(frame.height),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    std::uint8_t* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    // Strips that start on even rows, so that a chroma row of 4:2:0 starts with each, and whose
    // samples stay in the cache between their conversion and their turn.
    constexpr std::uint32_t strip = 16;
    const std::size_t row = std::size_t{3} * frame.width;
    const std::optional<YuvRows> yuv =
        YuvRows::takes(frame) ? std::optional<YuvRows>(frame) : std::nullopt;
    std::atomic<bool> failed = false;
    try {
        in_bands(static_cast<int>((frame.height + strip - 1) / strip),
                 std::int64_t{frame.width} * frame.height, threads, [&](int first, int end) {
                     if (first >= end) {
                         return;
                     }
                     // A row at a time where the frame is one that YuvRows takes.
                     std::vector<std::uint16_t> rgb(row *
                                                    (yuv ? 1 : std::min(strip, frame.height)));
                     std::vector<std::uint16_t> chroma;
                     for (auto at = static_cast<std::uint32_t>(first);
                          at < static_cast<std::uint32_t>(end) && !failed; ++at) {
                         const std::uint32_t top = at * strip;
                         const std::uint32_t rows = std::min(strip, frame.height - top);
                         if (!yuv && !convert(rows_of(frame, top, rows), 3, rgb.data())) {
                             failed = true;
                             return;
                         }
                         for (std::uint32_t y = 0; y < rows; ++y) {
                             auto* out = reinterpret_cast<QRgb*>(bits + stride * (top + y));
                             std::fill_n(out, frame.width, 0xFF000000u);
                             if (yuv) {
                                 yuv->row(frame, top + y, rgb.data(), chroma);
                             }
                             turn(rgb.data() + (yuv ? 0 : row * y), out, frame.width);
                         }
                     }
                 });
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (failed) {
        return {};
    }
    return image;
}

std::vector<std::uint16_t> converted_rows(const avifImage& frame, int channels, int threads)
{
    std::vector<std::uint16_t> rgb;
    const std::size_t row = static_cast<std::size_t>(channels) * frame.width;
    if (!allocated(rgb, row * frame.height)) {
        return {};
    }
    // Strips of rows that start on even rows, so that a chroma row of 4:2:0 starts with each.
    constexpr std::uint32_t strip = 64;
    std::atomic<bool> failed = false;
    try {
        in_bands(static_cast<int>((frame.height + strip - 1) / strip),
                 std::int64_t{frame.width} * frame.height, threads, [&](int first, int end) {
                     const std::uint32_t top = static_cast<std::uint32_t>(first) * strip;
                     const std::uint32_t rows =
                         std::min(static_cast<std::uint32_t>(end) * strip, frame.height) - top;
                     if (!convert(rows_of(frame, top, rows), channels, rgb.data() + row * top)) {
                         failed = true;
                     }
                 });
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (failed) {
        return {};
    }
    return rgb;
}

} // namespace tk
