// YCbCr to RGB a row at a time, written for the compiler to vectorise.
#include "toolkit/imaging/codecs/yuv_rows.h"

#include <algorithm>
#include <cstddef>

namespace tk {

namespace {

// GCC's cost model at -O2 declines to vectorise these rows, which clang does as they are.
#if !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("vect-cost-model=dynamic", "no-trapping-math")
#endif

// The pixels of a row, a chroma sample each. Samples above the depth's top count as the top, as
// libavif takes them.
[[gnu::always_inline]] inline void rgb_row(const std::uint16_t* __restrict luma,
                                           const std::uint16_t* __restrict cb,
                                           const std::uint16_t* __restrict cr, std::size_t width,
                                           const YuvRows::Terms& t, std::uint16_t* __restrict rgb)
{
    // Selects, not branches, so that the loop is vectorised.
    const auto word = [](float v) {
        v = v > 0.0f ? v : 0.0f;
        v = v < 1.0f ? v : 1.0f;
        // Within 0 to 1 a half added rounds, as libavif rounds; lround would not vectorise.
        // NOLINTNEXTLINE(bugprone-incorrect-roundings)
        return static_cast<std::uint16_t>(0.5f + v * 65535.0f);
    };
    const auto sample = [top = t.top](std::uint16_t s) {
        return static_cast<float>(s < top ? s : top);
    };
    for (std::size_t x = 0; x < width; ++x) {
        const float y = (sample(luma[x]) - t.luma_bias) * t.luma_scale;
        const float u = (sample(cb[x]) - t.chroma_bias) * t.chroma_scale;
        const float v = (sample(cr[x]) - t.chroma_bias) * t.chroma_scale;
        rgb[3 * x] = word(y + t.red_cr * v);
        rgb[3 * x + 1] = word(y - t.green_cb * u - t.green_cr * v);
        rgb[3 * x + 2] = word(y + t.blue_cb * u);
    }
}

// Each of count chroma samples twice, as the two pixels that it covers.
[[gnu::always_inline]] inline void doubled(const std::uint16_t* __restrict samples,
                                           std::size_t count, std::uint16_t* __restrict out)
{
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = samples[i];
        out[2 * i + 1] = samples[i];
    }
}

// A row to convert: its chroma is spread out into `chroma` first where it is subsampled, `half`
// samples across (else 0).
struct RowArguments {
    const std::uint16_t* luma;
    const std::uint16_t* cb;
    const std::uint16_t* cr;
    std::size_t width;
    std::size_t half;
    std::uint16_t* chroma;
    std::uint16_t* rgb;
};

[[gnu::always_inline]] inline void converted(const RowArguments& a, const YuvRows::Terms& t)
{
    const std::uint16_t* cb = a.cb;
    const std::uint16_t* cr = a.cr;
    if (a.half > 0) {
        doubled(a.cb, a.half, a.chroma);
        doubled(a.cr, a.half, a.chroma + 2 * a.half);
        cb = a.chroma;
        cr = a.chroma + 2 * a.half;
    }
    rgb_row(a.luma, cb, cr, a.width, t, a.rgb);
}

// The row on AVX2's vectors for processors that have them and on those every x86-64 has. Chosen
// by hand, not by the compiler's function clones: their resolver runs while the loader relocates
// the program, before ThreadSanitizer's runtime has started.
__attribute__((target("avx2"))) void converted_avx2(const RowArguments& a, const YuvRows::Terms& t)
{
    converted(a, t);
}

void converted_plain(const RowArguments& a, const YuvRows::Terms& t)
{
    converted(a, t);
}

#if !defined(__clang__)
#pragma GCC pop_options
#endif

// The luma weights of red and blue that a matrix's code point names; none (0) for another.
struct Weights {
    float red = 0;
    float blue = 0;
};

Weights weights_of(avifMatrixCoefficients matrix)
{
    switch (matrix) {
    case AVIF_MATRIX_COEFFICIENTS_BT709:
        return {0.2126f, 0.0722f};
    case AVIF_MATRIX_COEFFICIENTS_BT470BG:
        return {0.299f, 0.114f};
    case AVIF_MATRIX_COEFFICIENTS_BT2020_NCL:
        return {0.2627f, 0.0593f};
    default:
        return {};
    }
}

} // namespace

bool YuvRows::takes(const avifImage& frame)
{
    return (frame.depth == 10 || frame.depth == 12) &&
           (frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 ||
            frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV422 ||
            frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV444) &&
           (frame.yuvRange == AVIF_RANGE_FULL || frame.yuvRange == AVIF_RANGE_LIMITED) &&
           weights_of(frame.matrixCoefficients).red > 0 &&
           std::all_of(frame.yuvPlanes, frame.yuvPlanes + 3,
                       [](const std::uint8_t* plane) { return plane != nullptr; });
}

YuvRows::YuvRows(const avifImage& frame)
{
    const Weights w = weights_of(frame.matrixCoefficients);
    const float green = 1 - w.red - w.blue;
    const auto top = static_cast<float>((1u << frame.depth) - 1);
    const auto step = static_cast<float>(1u << (frame.depth - 8)); // one level of 8 bits
    const bool full = frame.yuvRange == AVIF_RANGE_FULL;
    terms_.top = static_cast<std::uint16_t>(top);
    terms_.luma_bias = full ? 0 : 16 * step;
    terms_.luma_scale = 1 / (full ? top : 219 * step);
    terms_.chroma_bias = 128 * step;
    terms_.chroma_scale = 1 / (full ? top : 224 * step);
    terms_.red_cr = 2 * (1 - w.red);
    terms_.blue_cb = 2 * (1 - w.blue);
    terms_.green_cb = 2 * w.blue * (1 - w.blue) / green;
    terms_.green_cr = 2 * w.red * (1 - w.red) / green;
}

void YuvRows::row(const avifImage& frame, std::uint32_t y, std::uint16_t* rgb,
                  std::vector<std::uint16_t>& chroma) const
{
    const std::uint32_t chroma_y = frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV420 ? y / 2 : y;
    const auto plane = [&frame](int channel, std::uint32_t row) {
        return reinterpret_cast<const std::uint16_t*>(
            frame.yuvPlanes[channel] + std::size_t{frame.yuvRowBytes[channel]} * row);
    };
    // Half as many chroma samples across where subsampled, the last for one pixel where the
    // width is odd.
    const std::size_t half =
        frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV444 ? 0 : (std::size_t{frame.width} + 1) / 2;
    chroma.resize(4 * half);
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    (avx2 ? converted_avx2
          : converted_plain)({plane(AVIF_CHAN_Y, y), plane(AVIF_CHAN_U, chroma_y),
                              plane(AVIF_CHAN_V, chroma_y), frame.width, half, chroma.data(), rgb},
                             terms_);
}

} // namespace tk
