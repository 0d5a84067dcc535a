// Samples averaged where they show alike, through the curve a step shows greys by.
#include "toolkit/imaging/colour/shown_average.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace tk {

namespace {

// Greys of the ramp the step shows: enough that the curve between them is nearly straight.
constexpr std::size_t ramp_points = 4096;
constexpr std::uint32_t top = 65535;
// The most alpha a block with any pixel less than opaque is held at: at 8 bits, where the steps
// show it, still 254 of 255, so that the picture is never taken for opaque.
constexpr std::uint32_t most_translucent = 254 * 257 + 127;

} // namespace

ShownCurve::ShownCurve(const std::function<QImage(const DeepSamples&)>& step)
    : shown_(std::size_t{top} + 1)
{
    std::vector<std::uint16_t> ramp(std::size_t{3} * ramp_points);
    for (std::size_t i = 0; i < ramp_points; ++i) {
        std::fill_n(ramp.begin() + static_cast<std::ptrdiff_t>(3 * i), 3,
                    static_cast<std::uint16_t>(i * top / (ramp_points - 1)));
    }
    const QImage shown = step({ramp.data(), ramp_points, 1, ramp.size(), 3, 16})
                             .convertToFormat(QImage::Format_RGB32);
    // Without it the blocks would be averaged in the file's curve, far from what shows.
    if (shown.width() != static_cast<int>(ramp_points)) {
        throw std::bad_alloc();
    }
    // The step shows levels of 8 bits: each run of greys that show one level stands for it at its
    // middle, and the curve runs straight between those.
    std::vector<std::pair<double, double>> middles; // (ramp point, shown)
    int highest = -1;
    std::size_t run = 0;
    for (std::size_t i = 0; i <= ramp_points; ++i) {
        int level = 0;
        if (i < ramp_points) {
            const QRgb pixel = shown.pixel(static_cast<int>(i), 0);
            level = qRed(pixel) + qGreen(pixel) + qBlue(pixel);
        }
        if (i == ramp_points || level > highest) {
            if (highest >= 0) {
                middles.emplace_back((static_cast<double>(run) + static_cast<double>(i - 1)) / 2,
                                     highest / 765.0);
            }
            highest = level;
            run = i;
        }
    }
    std::size_t next = 0;
    for (std::uint32_t sample = 0; sample <= top; ++sample) {
        const double at = static_cast<double>(sample) * (ramp_points - 1) / top;
        while (next < middles.size() && middles[next].first < at) {
            ++next;
        }
        double value = 0;
        if (next == 0) {
            value = middles.front().second;
        } else if (next == middles.size()) {
            value = middles.back().second;
        } else {
            const auto& [x0, y0] = middles[next - 1];
            const auto& [x1, y1] = middles[next];
            value = y0 + (y1 - y0) * (at - x0) / (x1 - x0);
        }
        // Rising, however little, where the step shows no difference: every sample has its own
        // value, so a block of one sample averages back to it.
        shown_[sample] = value + sample * 1e-9;
    }
}

std::uint16_t ShownCurve::sample_of(double shown) const
{
    const auto above = std::lower_bound(shown_.begin(), shown_.end(), shown);
    if (above == shown_.begin()) {
        return 0;
    }
    if (above == shown_.end()) {
        return static_cast<std::uint16_t>(top);
    }
    const auto at = above - shown_.begin();
    return static_cast<std::uint16_t>(shown - *(above - 1) < *above - shown ? at - 1 : at);
}

BlockAverage::BlockAverage(const ShownCurve& curve, int width, int channels, int reduction)
    : curve_(curve), width_(width), channels_(channels), reduction_(reduction),
      sums_(static_cast<std::size_t>((width + reduction - 1) / reduction) *
            static_cast<std::size_t>(channels)),
      clear_(static_cast<std::size_t>((width + reduction - 1) / reduction))
{
}

template <typename Sample> void BlockAverage::add_samples(const Sample* row)
{
    const std::uint32_t widen = sizeof(Sample) == 1 ? 257 : 1;
    const auto channels = static_cast<std::size_t>(channels_);
    double* sum = sums_.data();
    std::uint8_t* clear = clear_.data();
    for (int start = 0; start < width_; start += reduction_, sum += channels, ++clear) {
        const int end = std::min(start + reduction_, width_);
        const Sample* p = row + static_cast<std::size_t>(start) * channels;
        for (int x = start; x < end; ++x, p += channels) {
            if (channels == 4) {
                const std::uint32_t alpha = p[3] * widen;
                const double weight = alpha / double{top};
                for (std::size_t c = 0; c < 3; ++c) {
                    sum[c] += curve_(static_cast<std::uint16_t>(p[c] * widen)) * weight;
                }
                sum[3] += weight;
                *clear |= alpha < top ? 1 : 0;
            } else {
                for (std::size_t c = 0; c < 3; ++c) {
                    sum[c] += curve_(static_cast<std::uint16_t>(p[c] * widen));
                }
            }
        }
    }
    ++rows_;
}

void BlockAverage::add(const std::uint16_t* row)
{
    add_samples(row);
}

void BlockAverage::add(const std::uint8_t* row)
{
    add_samples(row);
}

void BlockAverage::take_row(std::uint16_t* held)
{
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t held_width = clear_.size();
    for (std::size_t x = 0; x < held_width; ++x) {
        const double* sum = sums_.data() + x * channels;
        std::uint16_t* pixel = held + x * channels;
        const int across = std::min(reduction_, width_ - static_cast<int>(x) * reduction_);
        const double count = static_cast<double>(across) * rows_;
        // Colours weighted by alpha come back by the alpha's sum; a clear block has none.
        const double weights = channels == 4 ? sum[3] : count;
        for (std::size_t c = 0; c < 3; ++c) {
            pixel[c] = weights > 0 ? curve_.sample_of(sum[c] / weights) : 0;
        }
        if (channels == 4) {
            const double alpha = std::round(sum[3] / count * top);
            pixel[3] = static_cast<std::uint16_t>(
                std::min(alpha, clear_[x] != 0 ? double{most_translucent} : double{top}));
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0.0);
    std::fill(clear_.begin(), clear_.end(), std::uint8_t{0});
    rows_ = 0;
}

} // namespace tk
