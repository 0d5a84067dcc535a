// Bringing pictures to a size: a part whose edges may fall inside its pixels shrunk by the
// average of the area under each new pixel, and a whole picture stretched by Qt's smooth scaling.
#include "toolkit/imaging/imaging.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tk {

namespace {

// For each new pixel along one side: the first source pixel under it, how many lie under it,
// and where their weights (the part of each that lies under it, summing to 1) start.
struct Covers {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::size_t> start;
    std::vector<float> weights;
    int widest = 0;
};

Covers covers(double begin, double length, int new_count, int limit)
{
    Covers result;
    const double step = length / new_count;
    for (int i = 0; i < new_count; ++i) {
        const double low = begin + i * step;
        const double high = low + step;
        const int first = std::clamp(static_cast<int>(std::floor(low)), 0, limit - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(high)) - 1, first, limit - 1);
        result.first.push_back(first);
        result.count.push_back(last - first + 1);
        result.start.push_back(result.weights.size());
        for (int p = first; p <= last; ++p) {
            const double inside = std::min(high, p + 1.0) - std::max(low, static_cast<double>(p));
            result.weights.push_back(static_cast<float>(std::max(inside, 0.0) / step));
        }
        result.widest = std::max(result.widest, last - first + 1);
    }
    return result;
}

constexpr std::size_t channels = 4; // blue, green, red, alpha as QRgb holds them

// One source row shrunk across into channels floats a new pixel.
void shrink_row(const QRgb* line, const Covers& across, float* out)
{
    for (std::size_t x = 0; x < across.first.size(); ++x) {
        const QRgb* pixel = line + across.first[x];
        const float* weight = across.weights.data() + across.start[x];
        float b = 0;
        float g = 0;
        float r = 0;
        float a = 0;
        for (int j = 0; j < across.count[x]; ++j) {
            const QRgb p = pixel[j];
            const float w = weight[j];
            b += w * static_cast<float>(p & 0xFFu);
            g += w * static_cast<float>((p >> 8) & 0xFFu);
            r += w * static_cast<float>((p >> 16) & 0xFFu);
            a += w * static_cast<float>(p >> 24);
        }
        float* to = out + channels * x;
        to[0] = b;
        to[1] = g;
        to[2] = r;
        to[3] = a;
    }
}

unsigned level(float value)
{
    return static_cast<unsigned>(std::clamp(value + 0.5F, 0.0F, 255.0F));
}

} // namespace

QImage average_area(const QImage& picture, QRectF area, QSize size)
{
    if (picture.isNull() || size.isEmpty() || area.isEmpty()) {
        return {};
    }
    const QImage source =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
            ? picture
            : picture.convertToFormat(QImage::Format_ARGB32);
    const Covers across = covers(area.x(), area.width(), size.width(), source.width());
    const Covers down = covers(area.y(), area.height(), size.height(), source.height());
    QImage result(size, source.format());
    if (result.isNull()) {
        return {};
    }
    // Source rows shrunk across, each once: the rows under successive new rows move only
    // down, so a ring as deep as the most rows under one new row holds every row still needed.
    const std::size_t row_floats = channels * static_cast<std::size_t>(size.width());
    const auto depth = static_cast<std::size_t>(down.widest);
    std::vector<float> ring(depth * row_floats);
    std::vector<int> held(depth, -1);
    std::vector<float> sum(row_floats);
    for (int y = 0; y < size.height(); ++y) {
        const auto at = static_cast<std::size_t>(y);
        std::fill(sum.begin(), sum.end(), 0.0F);
        for (int k = 0; k < down.count[at]; ++k) {
            const int row = down.first[at] + k;
            float* shrunk = ring.data() + static_cast<std::size_t>(row) % depth * row_floats;
            if (held[static_cast<std::size_t>(row) % depth] != row) {
                shrink_row(reinterpret_cast<const QRgb*>(source.constScanLine(row)), across,
                           shrunk);
                held[static_cast<std::size_t>(row) % depth] = row;
            }
            const float w = down.weights[down.start[at] + static_cast<std::size_t>(k)];
            for (std::size_t i = 0; i < row_floats; ++i) {
                sum[i] += w * shrunk[i];
            }
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (std::size_t x = 0; x < static_cast<std::size_t>(size.width()); ++x) {
            const float* s = sum.data() + channels * x;
            out[x] = level(s[0]) | (level(s[1]) << 8) | (level(s[2]) << 16) | (level(s[3]) << 24);
        }
    }
    return result;
}

QImage resized(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty()) {
        return {};
    }
    // Qt's smooth scaling averages the area under each pixel when it shrinks.
    return picture.size() == size
               ? picture
               : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace tk
