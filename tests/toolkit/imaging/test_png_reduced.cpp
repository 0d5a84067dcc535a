// PNGs whose samples the deep and high-dynamic-range steps read, held reduced: each held pixel
// the average of its block of stored ones, placed where the picture's turn puts it.
#include "tests/support/fixtures.h"
#include "tests/support/png_rows.h"

#include "toolkit/imaging/formats/formats.h"
#include "toolkit/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int width = 203;
constexpr int height = 157;

struct Shape {
    int bits;
    bool alpha;
    bool interlaced;
};

// Samples of every value the depth has, alpha 0 included, so that each block differs.
std::vector<std::uint16_t> noise(const Shape& shape)
{
    const int channels = shape.alpha ? 4 : 3;
    std::vector<std::uint16_t> samples(std::size_t{width} * height * channels);
    std::uint32_t state = 2024;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t top = (1u << shape.bits) - 1;
        // Now and then a clear pixel, which lends its block no colour.
        const bool clear = shape.alpha && i % 4 == 3 && state >> 28 == 0;
        samples[i] = static_cast<std::uint16_t>(clear ? 0 : (state >> 8) % (top + 1));
    }
    return samples;
}

fixtures::Bytes png_of(const Shape& shape, const std::vector<std::uint16_t>& samples,
                       std::array<std::uint8_t, 2> code_points)
{
    const std::size_t row = std::size_t{width} * (shape.alpha ? 4 : 3);
    return support::png_of_rows(
        {width, height, shape.bits, shape.alpha, shape.interlaced, false, code_points},
        [&](int y, std::uint16_t* out) {
            std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(row * y), row, out);
        });
}

// The held sample (x, y, c), of 16 bits, as the block of stored samples it stands for averages
// them: colours weighted by alpha.
double block_average(const std::vector<std::uint16_t>& samples, const Shape& shape, int k, int x,
                     int y, int c)
{
    const int channels = shape.alpha ? 4 : 3;
    const double widen = shape.bits == 8 ? 257 : 1;
    double sum = 0;
    double weights = 0;
    for (int sy = y * k; sy < std::min(height, (y + 1) * k); ++sy) {
        for (int sx = x * k; sx < std::min(width, (x + 1) * k); ++sx) {
            const std::size_t at = (std::size_t{width} * sy + sx) * channels;
            const double weight = shape.alpha && c < 3 ? samples[at + 3] * widen : 1;
            sum += samples[at + c] * widen * weight;
            weights += weight;
        }
    }
    return weights == 0 ? 0 : sum / weights;
}

TEST(PngSamples, EachHeldPixelIsTheAverageOfItsBlock)
{
    for (const int bits : {8, 16}) {
        for (const bool alpha : {false, true}) {
            for (const bool interlaced : {false, true}) {
                const Shape shape{bits, alpha, interlaced};
                const std::vector<std::uint16_t> samples = noise(shape);
                const fixtures::Bytes png = png_of(shape, samples, {9, 16});
                for (const int k : {1, 3}) {
                    SCOPED_TRACE(testing::Message()
                                 << bits << " bits, alpha " << alpha << ", interlaced "
                                 << interlaced << ", 1/" << k);
                    tk::PngSamples read;
                    ASSERT_TRUE(tk::read_png_samples(png, k, {}, read));
                    EXPECT_EQ(read.stored, QSize(width, height));
                    const tk::DeepSamples& held = read.samples;
                    ASSERT_EQ(held.width, (width + k - 1) / k);
                    ASSERT_EQ(held.height, (height + k - 1) / k);
                    ASSERT_EQ(held.channels, alpha ? 4 : 3);
                    const auto sample = [&held](int x, int y, int c) {
                        const std::size_t at = held.stride * static_cast<std::size_t>(y) +
                                               static_cast<std::size_t>(x * held.channels + c);
                        return held.data ? static_cast<double>(held.data[at])
                                         : held.narrow[at] * 257.0;
                    };
                    int far = 0;
                    for (int y = 0; y < held.height; ++y) {
                        for (int x = 0; x < held.width; ++x) {
                            // A pixel that shows nothing has no colour to check.
                            const int shown = alpha && sample(x, y, 3) == 0 ? 0 : held.channels;
                            for (int c = 0; c < held.channels; ++c) {
                                const double expected = block_average(samples, shape, k, x, y, c);
                                far += (c < shown || c == 3) &&
                                       std::abs(sample(x, y, c) - expected) > 0.5 + 1e-9;
                            }
                        }
                    }
                    EXPECT_EQ(far, 0);
                }
            }
        }
    }
}

// Blocks of 3 x 3 that each lie within one of four flat quarters: the held pixels show the
// quarters' colours as the whole picture does, wherever the turn puts the picture's short blocks.
TEST(PngHeldReduced, ADeepPictureIsHeldAtTheLargestReductionThatCoversAndIsPlacedAsTurned)
{
    constexpr int across = 99; // multiples of 3, the reduction
    constexpr int down = 78;
    const auto quarters = [](int bits) {
        const std::uint16_t top = bits == 16 ? 65535 : 255;
        std::vector<std::uint16_t> samples;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int quarter = (x < across ? 0 : 1) + (y < down ? 0 : 2);
                const std::uint16_t level = static_cast<std::uint16_t>(top / 4 * (quarter + 1));
                samples.insert(samples.end(), {level, static_cast<std::uint16_t>(top - level),
                                               static_cast<std::uint16_t>(top / 2)});
            }
        }
        return samples;
    };
    const struct {
        int bits;
        bool interlaced;
        std::array<std::uint8_t, 2> code_points;
    } files[] = {{16, false, {12, 13}}, {8, true, {9, 16}}, {16, false, {9, 18}}};
    for (const auto& f : files) {
        const fixtures::Bytes png =
            png_of({f.bits, false, f.interlaced}, quarters(f.bits), f.code_points);
        for (const int orientation : {1, 3, 6, 7}) {
            SCOPED_TRACE(testing::Message()
                         << f.bits << " bits, cICP " << int{f.code_points[0]} << "/"
                         << int{f.code_points[1]} << ", orientation " << orientation);
            const fixtures::Bytes file =
                orientation == 1 ? png : fixtures::with_exif_orientation(png, orientation);
            const bool turned = orientation >= 5;
            const QSize natural = turned ? QSize(height, width) : QSize(width, height);
            const tk::ReducedImage whole = tk::decode_reduced(file, {});
            ASSERT_EQ(whole.image.size(), natural);
            // 203 / 67 and 157 / 52 leave 3: no larger reduction has 67 x 52 pixels.
            const QSize cover = turned ? QSize(52, 67) : QSize(67, 52);
            const tk::ReducedImage held = tk::decode_reduced(file, {cover, {}, 1});
            ASSERT_EQ(held.reduction, 3);
            EXPECT_EQ(held.natural, natural);
            EXPECT_FALSE(held.colours); // in the screen's colours already
            const QImage shown = held.image.convertToFormat(QImage::Format_RGB32);
            const QImage all = whole.image.convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), QSize((natural.width() + 2) / 3, (natural.height() + 2) / 3));
            int far = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    // The natural pixel at the middle of the held one's block.
                    const int nx = std::clamp(3 * x + 1 - held.offset.x(), 0, natural.width() - 1);
                    const int ny = std::clamp(3 * y + 1 - held.offset.y(), 0, natural.height() - 1);
                    far += fixtures::channel_gap(shown.pixel(x, y) & 0xFFFFFFu,
                                                 all.pixel(nx, ny) & 0xFFFFFFu) > 1;
                }
            }
            EXPECT_EQ(far, 0);
        }
    }
}

} // namespace
