// PNGs whose samples the deep and high-dynamic-range steps read, held reduced: each held pixel
// the average of its block of stored ones, placed where the picture's turn puts it.
#include "tests/support/fixtures.h"
#include "tests/support/png_rows.h"
#include "tests/toolkit/imaging/held_reduced.h"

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

// A step that shows each sample's grey as the square root of its share of the top: a curve far
// from a straight one, so that averages of what shows differ from averages of the samples.
QImage square_roots(const tk::DeepSamples& samples)
{
    QImage shown(samples.width, samples.height, QImage::Format_RGB32);
    for (int y = 0; y < samples.height; ++y) {
        for (int x = 0; x < samples.width; ++x) {
            const std::uint16_t* p = samples.data + samples.stride * static_cast<std::size_t>(y) +
                                     static_cast<std::size_t>(x * samples.channels);
            const auto level = [](std::uint16_t v) {
                return static_cast<int>(std::lround(255 * std::sqrt(v / 65535.0)));
            };
            shown.setPixel(x, y, qRgb(level(p[0]), level(p[1]), level(p[2])));
        }
    }
    return shown;
}

// What the held pixel (x, y) stands for: the mean of what its block's colours show (weighted by
// alpha), then its alpha, of 16 bits; the alpha of a block with any pixel less than opaque is
// less than opaque.
std::array<double, 4> block_average(const std::vector<std::uint16_t>& samples, const Shape& shape,
                                    const tk::ShownCurve& curve, int k, int x, int y)
{
    const int channels = shape.alpha ? 4 : 3;
    const int widen = shape.bits == 8 ? 257 : 1;
    std::array<double, 4> sums{};
    double weights = 0;
    int count = 0;
    bool clear = false;
    for (int sy = y * k; sy < std::min(height, (y + 1) * k); ++sy) {
        for (int sx = x * k; sx < std::min(width, (x + 1) * k); ++sx) {
            const std::size_t at = (std::size_t{width} * sy + sx) * channels;
            const double weight = shape.alpha ? samples[at + 3] * widen / 65535.0 : 1;
            for (std::size_t c = 0; c < 3; ++c) {
                sums[c] += curve(static_cast<std::uint16_t>(samples[at + c] * widen)) * weight;
            }
            weights += weight;
            clear = clear || weight < 1;
            ++count;
        }
    }
    for (std::size_t c = 0; c < 3; ++c) {
        sums[c] = weights > 0 ? sums[c] / weights : 0;
    }
    // Held reduced, less than opaque at 8 bits too.
    sums[3] =
        std::min(std::round(weights / count * 65535), clear && k > 1 ? 254 * 257 + 127.0 : 65535.0);
    return sums;
}

TEST(PngSamples, EachHeldPixelShowsTheAverageOfWhatItsBlockShows)
{
    const tk::ShownCurve curve(square_roots);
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
                    ASSERT_TRUE(tk::read_png_samples(png, k, &curve, {}, read));
                    EXPECT_EQ(read.stored, QSize(width, height));
                    const tk::DeepSamples& held = read.samples;
                    ASSERT_EQ(held.width, (width + k - 1) / k);
                    ASSERT_EQ(held.height, (height + k - 1) / k);
                    ASSERT_EQ(held.channels, alpha ? 4 : 3);
                    const auto sample = [&held](int x, int y, int c) {
                        const std::size_t at = held.stride * static_cast<std::size_t>(y) +
                                               static_cast<std::size_t>(x * held.channels + c);
                        return static_cast<std::uint16_t>(held.data ? held.data[at]
                                                                    : held.narrow[at] * 257);
                    };
                    int far = 0;
                    for (int y = 0; y < held.height; ++y) {
                        for (int x = 0; x < held.width; ++x) {
                            const std::array<double, 4> expected =
                                block_average(samples, shape, curve, k, x, y);
                            // A pixel that shows nothing has no colour to check.
                            const int colours = alpha && expected[3] == 0 ? 0 : 3;
                            for (int c = 0; c < colours; ++c) {
                                // As near as the curve's steps of one level allow.
                                far += std::abs(curve(sample(x, y, c)) - expected[c]) >
                                       (k == 1 ? 1e-6 : 0.6 / 255);
                            }
                            far += alpha && std::abs(sample(x, y, 3) - expected[3]) > 0.5;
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
            // 203 / 67 and 157 / 52 leave 3: no larger reduction has 67 x 52 pixels.
            held_reduced::expect_placed_as_whole(
                file, turned ? QSize(height, width) : QSize(width, height),
                turned ? QSize(52, 67) : QSize(67, 52), 1);
        }
    }
}

// A checker of single pixels, black and a grey, shows as bright held reduced as the whole picture
// does averaged over the same blocks, whatever the curve its samples are stored in: PQ and HLG
// (far from the screen's curve), linear light, and sRGB's curve, where little changes.
TEST(PngHeldReduced, AFineCheckerShowsAsBrightAsTheWholePictureAveraged)
{
    const struct {
        std::array<std::uint8_t, 2> code_points;
        std::uint16_t level;
    } checkers[] = {
        {{9, 16}, 38058}, {{9, 16}, 65535}, {{9, 18}, 48000}, {{1, 8}, 32768}, {{12, 13}, 40000}};
    constexpr int across = 240;
    constexpr int down = 320;
    for (const auto& checker : checkers) {
        SCOPED_TRACE(testing::Message() << "cICP " << int{checker.code_points[0]} << "/"
                                        << int{checker.code_points[1]} << ", " << checker.level);
        const fixtures::Bytes png = support::png_of_rows(
            {across, down, 16, false, false, false, checker.code_points},
            [&checker](int y, std::uint16_t* row) {
                for (int x = 0; x < across; ++x) {
                    std::fill_n(row + 3 * x, 3, (x + y) % 2 == 0 ? checker.level : 0);
                }
            });
        const tk::ReducedImage whole = tk::decode_reduced(png, {});
        const tk::ReducedImage held = tk::decode_reduced(png, held_reduced::at(QSize(60, 80)));
        ASSERT_EQ(held.reduction, 4);
        ASSERT_EQ(whole.image.size(), QSize(across, down));
        int far = 0;
        for (int y = 0; y < held.image.height(); ++y) {
            for (int x = 0; x < held.image.width(); ++x) {
                double sum = 0;
                for (int sy = 4 * y; sy < 4 * y + 4; ++sy) {
                    for (int sx = 4 * x; sx < 4 * x + 4; ++sx) {
                        sum += qGreen(whole.image.pixel(sx, sy));
                    }
                }
                far += std::abs(qGreen(held.image.pixel(x, y)) - sum / 16) > 3;
            }
        }
        EXPECT_EQ(far, 0);
    }
}

// One clear pixel among 160,000 opaque ones: held in one pixel, the picture is still one with
// a clear part, never taken for opaque (a canvas paints its colour under such a picture).
TEST(PngHeldReduced, APictureWithAClearPixelIsHeldTranslucent)
{
    constexpr int side = 400;
    const fixtures::Bytes png = support::png_of_rows(
        {side, side, 16, true, false, false, std::array<std::uint8_t, 2>{9, 16}},
        [](int y, std::uint16_t* row) {
            for (int x = 0; x < side; ++x, row += 4) {
                row[0] = row[1] = row[2] = 30000;
                row[3] = x == 7 && y == 9 ? 0 : 65535;
            }
        });
    const tk::ReducedImage held = tk::decode_reduced(png, held_reduced::at(QSize(1, 1)));
    ASSERT_EQ(held.reduction, side);
    ASSERT_EQ(held.image.size(), QSize(1, 1));
    EXPECT_TRUE(held.image.hasAlphaChannel());
    EXPECT_LT(qAlpha(held.image.pixel(0, 0)), 255);
}

} // namespace
