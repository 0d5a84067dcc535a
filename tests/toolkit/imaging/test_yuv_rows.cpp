// An AVIF frame's YCbCr rows made into 16-bit RGB on wide vectors: the colours libavif makes of
// the same samples, for every depth, subsampling, range and matrix they are made for.
#include "toolkit/imaging/codecs/yuv_rows.h"

#include <gtest/gtest.h>

#include <avif/avif.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using Frame = std::unique_ptr<avifImage, decltype(&avifImageDestroy)>;

// A frame of random samples within its depth, but for two above it in each plane, of a size whose
// chroma has a half sample at the far side and the foot.
Frame frame_of(std::uint32_t depth, avifPixelFormat format, avifRange range,
               avifMatrixCoefficients matrix)
{
    // 37 by 9 is odd both ways. In 4:2:0 the chroma planes are 19 by 5, and in 4:2:2 they are 19
    // by 9. So the last chroma column, and in 4:2:0 also the last chroma row, covers one luma
    // sample instead of two.
    Frame frame(avifImageCreate(37, 9, depth, format), avifImageDestroy);
    frame->yuvRange = range;
    frame->matrixCoefficients = matrix;
    // A failed allocation gives back an empty frame, which the test's ASSERT_TRUE stops at.
    if (avifImageAllocatePlanes(frame.get(), AVIF_PLANES_YUV) != AVIF_RESULT_OK) {
        return {nullptr, avifImageDestroy};
    }
    // The seed takes only depth and format, so every range and matrix of one depth and format sees
    // the same samples, and every run sees the same ones as the last. At 10 bits the seed is 1000
    // plus the format's value.
    std::mt19937 random(depth * 100 + static_cast<std::uint32_t>(format));
    std::uniform_int_distribution<int> sample(0, (1 << depth) - 1);
    for (int plane = 0; plane < 3; ++plane) {
        // A 4:2:0 chroma plane has half the luma rows, rounded up: (9 + 1) / 2 = 5.
        const std::uint32_t rows = plane == 0 || format != AVIF_PIXEL_FORMAT_YUV420 ? 9 : 5;
        for (std::uint32_t y = 0; y < rows; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(
                frame->yuvPlanes[plane] + std::size_t{frame->yuvRowBytes[plane]} * y);
            // rowBytes / 2 samples fill the whole stride, padding included, not just the plane's
            // width.
            std::generate(row, row + frame->yuvRowBytes[plane] / 2,
                          [&] { return static_cast<std::uint16_t>(sample(random)); });
        }
        // Samples above the depth's top, which a decoder may give for a hostile file, count as
        // the top.
        auto* first = reinterpret_cast<std::uint16_t*>(frame->yuvPlanes[plane]);
        // The first sample is the largest a 16-bit sample can hold. At 10 bits the second is 1024,
        // one past the top of 1023.
        first[0] = 65535;
        first[1] = static_cast<std::uint16_t>(1u << depth);
    }
    return frame;
}

// Two depths, three subsamplings, two ranges and three matrices make 36 frames. Each is checked
// row by row against libavif's whole-frame conversion.
TEST(YuvRows, MakeTheColoursLibavifMakesOfTheSameSamples)
{
    for (const std::uint32_t depth : {10u, 12u}) {
        for (const avifPixelFormat format :
             {AVIF_PIXEL_FORMAT_YUV420, AVIF_PIXEL_FORMAT_YUV422, AVIF_PIXEL_FORMAT_YUV444}) {
            for (const avifRange range : {AVIF_RANGE_FULL, AVIF_RANGE_LIMITED}) {
                for (const avifMatrixCoefficients matrix :
                     {AVIF_MATRIX_COEFFICIENTS_BT709, AVIF_MATRIX_COEFFICIENTS_BT470BG,
                      AVIF_MATRIX_COEFFICIENTS_BT2020_NCL}) {
                    SCOPED_TRACE(testing::Message()
                                 << depth << " bits, format " << format << ", range " << range
                                 << ", matrix " << matrix);
                    const Frame frame = frame_of(depth, format, range, matrix);
                    ASSERT_TRUE(frame);
                    ASSERT_TRUE(tk::YuvRows::takes(*frame));
                    avifRGBImage rgb{};
                    avifRGBImageSetDefaults(&rgb, frame.get());
                    // Nearest upsampling gives each luma sample its chroma sample unblended, and
                    // the rows are held to that rule.
                    rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
                    rgb.format = AVIF_RGB_FORMAT_RGB;
                    rgb.depth = 16;
                    std::vector<std::uint16_t> wanted(std::size_t{3} * 37 * 9);
                    rgb.pixels = reinterpret_cast<std::uint8_t*>(wanted.data());
                    // Three channels of two bytes over 37 pixels make 222 bytes per row with no
                    // padding, so row y starts at sample 3 * 37 * y.
                    rgb.rowBytes = 3 * 2 * 37;
                    ASSERT_EQ(avifImageYUVToRGB(frame.get(), &rgb), AVIF_RESULT_OK);
                    const tk::YuvRows rows(*frame);
                    int largest_gap = 0;
                    // Holds one row of 37 RGB pixels and is reused for every y. The chroma vector
                    // starts empty, and the same vector goes to each row call.
                    std::vector<std::uint16_t> made(std::size_t{3} * 37);
                    std::vector<std::uint16_t> chroma;
                    for (std::uint32_t y = 0; y < 9; ++y) {
                        rows.row(*frame, y, made.data(), chroma);
                        for (std::size_t i = 0; i < made.size(); ++i) {
                            // The uint16 operands are promoted to int before the subtraction. A
                            // made sample below the wanted one therefore gives a negative
                            // difference, which std::abs turns round.
                            largest_gap =
                                std::max(largest_gap, std::abs(made[i] - wanted[3 * 37 * y + i]));
                        }
                    }
                    // Within one step of 65535: libavif sums in float in another order.
                    EXPECT_LE(largest_gap, 1);
                }
            }
        }
    }
}

// Each frame here differs from the accepted ones in depth, subsampling or matrix: 8 bits,
// monochrome, or the identity, BT.601, YCgCo or constant-luminance BT.2020 matrix. takes must
// refuse every one, and the planes are allocated but never filled.
TEST(YuvRows, LeaveToLibavifTheFramesTheyAreNotMadeFor)
{
    const struct {
        std::uint32_t depth;
        avifPixelFormat format;
        avifMatrixCoefficients matrix;
    } others[] = {
        {8, AVIF_PIXEL_FORMAT_YUV420, AVIF_MATRIX_COEFFICIENTS_BT709},
        {10, AVIF_PIXEL_FORMAT_YUV400, AVIF_MATRIX_COEFFICIENTS_BT709},
        {10, AVIF_PIXEL_FORMAT_YUV420, AVIF_MATRIX_COEFFICIENTS_IDENTITY},
        {10, AVIF_PIXEL_FORMAT_YUV420, AVIF_MATRIX_COEFFICIENTS_BT601},
        {12, AVIF_PIXEL_FORMAT_YUV444, AVIF_MATRIX_COEFFICIENTS_YCGCO},
        {10, AVIF_PIXEL_FORMAT_YUV420, AVIF_MATRIX_COEFFICIENTS_BT2020_CL},
    };
    for (const auto& other : others) {
        const Frame frame(avifImageCreate(4, 4, other.depth, other.format), avifImageDestroy);
        frame->matrixCoefficients = other.matrix;
        ASSERT_EQ(avifImageAllocatePlanes(frame.get(), AVIF_PLANES_YUV), AVIF_RESULT_OK);
        EXPECT_FALSE(tk::YuvRows::takes(*frame))
            << other.depth << " " << other.format << " " << other.matrix;
    }
}

} // namespace
