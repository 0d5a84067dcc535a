// Samples averaged over blocks where they show alike: a picture held reduced before the deep or
// high-dynamic-range step turns it, whose stored curve (PQ, HLG, linear light) may be far from
// the screen's. Built into the photo codecs' module too.
#pragma once

#include "toolkit/imaging/colour/hdr.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace tk {

// How a step shows greys of each 16-bit sample, 0 to 1 in the screen's encoding: averages of
// these are averages of what the screen shows, as the area average of a picture held whole
// takes them. Rising with the sample, if only by a hair where the step shows no difference.
class ShownCurve {
public:
    // From the step's picture of a ramp of greys (3 samples a pixel, 16 bits). Throws
    // std::bad_alloc where the step makes no picture of them, as where memory runs short.
    explicit ShownCurve(const std::function<QImage(const DeepSamples&)>& step);
    [[nodiscard]] double operator()(std::uint16_t sample) const { return shown_[sample]; }
    // The sample whose grey shows closest to `shown`.
    [[nodiscard]] std::uint16_t sample_of(double shown) const;

private:
    std::vector<double> shown_; // one for each 16-bit sample, rising
};

// Rows of 16-bit samples (3 a pixel, or 4 with alpha last) summed into held rows of a reduction,
// each held pixel the average of its block of reduction x reduction stored ones (fewer at the
// far ends): colours where they show alike and weighted by their alpha, alpha as it is, and a
// block with any pixel less than opaque held less than opaque.
class BlockAverage {
public:
    BlockAverage(const ShownCurve& curve, int width, int channels, int reduction);
    // Adds one stored row of words, or of bytes that stand for 257 times their value.
    void add(const std::uint16_t* row);
    void add(const std::uint8_t* row);
    // Writes the held row of the rows added since the last, and starts the next.
    void take_row(std::uint16_t* held);

private:
    template <typename Sample> void add_samples(const Sample* row);

    const ShownCurve& curve_;
    int width_;
    int channels_;
    int reduction_;
    int rows_ = 0;
    std::vector<double> sums_;        // per held pixel: each colour, then alpha
    std::vector<std::uint8_t> clear_; // per held pixel: some pixel was less than opaque
};

} // namespace tk
