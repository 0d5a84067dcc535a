// A large picture of high dynamic range is tone mapped through an interpolated lattice: whatever
// the samples' depth, its colours are those that one pixel, mapped exactly, shows.
#include "tests/support/fixtures.h"

#include "toolkit/imaging/colour/hdr.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// More pixels than are mapped one by one.
constexpr int side = 400;

// The picture of one colour, given at 8 bits (as bytes), 10 or 16, with alpha or without.
QImage mapped(std::array<double, 3> colour, int bits, bool alpha, int transfer, int size)
{
    const int channels = alpha ? 4 : 3;
    const auto count = static_cast<std::size_t>(size) * size * channels;
    const std::uint32_t top = (1u << bits) - 1;
    std::vector<std::uint16_t> words(bits > 8 ? count : 0);
    std::vector<std::uint8_t> bytes(bits == 8 ? count : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t c = i % static_cast<std::size_t>(channels);
        const auto sample = static_cast<std::uint16_t>(c == 3 ? top : std::lround(colour[c] * top));
        if (bits > 8) {
            words[i] = sample;
        } else {
            bytes[i] = static_cast<std::uint8_t>(sample);
        }
    }
    tk::HdrDescription high;
    EXPECT_TRUE(tk::h273_hdr(9, transfer, high));
    const auto stride = static_cast<std::size_t>(size) * static_cast<std::size_t>(channels);
    tk::DeepSamples samples{
        bits > 8 ? words.data() : nullptr, size, size, stride, channels, bits > 8 ? bits : 16};
    if (bits == 8) {
        samples.narrow = bytes.data();
    }
    return tk::hdr_to_screen(samples, high, {});
}

TEST(HdrLattice, ALargePictureShowsTheColoursOfOnePixelMappedExactly)
{
    const std::array<std::array<double, 3>, 4> colours{
        {{0.0, 0.8, 1.0}, {0.9, 0.2, 0.1}, {0.55, 0.55, 0.55}, {0.3, 0.6, 0.2}}};
    for (const int transfer : {16, 18}) {
        for (const int bits : {8, 10, 16}) {
            for (const bool alpha : {false, true}) {
                for (const auto& colour : colours) {
                    SCOPED_TRACE(testing::Message() << "transfer " << transfer << ", " << bits
                                                    << " bits, alpha " << alpha << ", " << colour[0]
                                                    << " " << colour[1] << " " << colour[2]);
                    const QImage large = mapped(colour, bits, alpha, transfer, side);
                    const QImage one = mapped(colour, bits, alpha, transfer, 1);
                    ASSERT_EQ(large.size(), QSize(side, side));
                    EXPECT_LE(fixtures::channel_gap(large.pixel(side / 2, side / 2) & 0xFFFFFFu,
                                                    one.pixel(0, 0) & 0xFFFFFFu),
                              5);
                }
            }
        }
    }
}

} // namespace
