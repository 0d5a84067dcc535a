// Deep samples at their full precision, and PQ and HLG pictures tone mapped to an sRGB screen.
#include "toolkit/pictures/colour/hdr.h"

#include "toolkit/pictures/colour/transform.h"
#include "toolkit/pictures/cpu.h"
#include "toolkit/pictures/limits.h"
#include "toolkit/pictures/threads.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace tk {

namespace {

using Matrix = std::array<double, 9>;

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix c{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            for (std::size_t k = 0; k < 3; ++k) {
                c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
            }
        }
    }
    return c;
}

Matrix inverse(const Matrix& m)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double d = det != 0 ? 1 / det : 0;
    return {(m[4] * m[8] - m[5] * m[7]) * d, (m[2] * m[7] - m[1] * m[8]) * d,
            (m[1] * m[5] - m[2] * m[4]) * d, (m[5] * m[6] - m[3] * m[8]) * d,
            (m[0] * m[8] - m[2] * m[6]) * d, (m[2] * m[3] - m[0] * m[5]) * d,
            (m[3] * m[7] - m[4] * m[6]) * d, (m[1] * m[6] - m[0] * m[7]) * d,
            (m[0] * m[4] - m[1] * m[3]) * d};
}

// Linear RGB of these primaries to CIE XYZ, white of luminance 1.
Matrix rgb_to_xyz(const std::array<double, 8>& xy)
{
    const auto column = [](double x, double y) {
        return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y};
    };
    const auto r = column(xy[2], xy[3]);
    const auto g = column(xy[4], xy[5]);
    const auto b = column(xy[6], xy[7]);
    const Matrix primaries{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    const auto w = column(xy[0], xy[1]);
    const Matrix inv = inverse(primaries);
    std::array<double, 3> s{};
    for (std::size_t i = 0; i < 3; ++i) {
        s[i] = inv[3 * i] * w[0] + inv[3 * i + 1] * w[1] + inv[3 * i + 2] * w[2];
    }
    return {r[0] * s[0], g[0] * s[1], b[0] * s[2], r[1] * s[0], g[1] * s[1],
            b[1] * s[2], r[2] * s[0], g[2] * s[1], b[2] * s[2]};
}

constexpr std::array<double, 8> srgb_xy{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

// Light in cd/m² that a PQ sample (0 to 1) stands for (SMPTE ST 2084).
double pq_to_nits(double sample)
{
    constexpr double m1 = 2610.0 / 16384;
    constexpr double m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096;
    constexpr double c2 = 2413.0 / 4096 * 32;
    constexpr double c3 = 2392.0 / 4096 * 32;
    const double e = std::pow(sample, 1 / m2);
    return 10000 * std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1 / m1);
}

// Scene light (0 to 1) that an HLG sample stands for (ITU-R BT.2100).
double hlg_to_scene(double sample)
{
    constexpr double a = 0.17883277;
    constexpr double b = 1 - 4 * a;
    const double c = 0.5 - a * std::log(4 * a);
    return sample <= 0.5 ? sample * sample / 3 : (std::exp((sample - c) / a) + b) / 12;
}

// The tone curve, on light relative to diffuse white: up to 90 % of it light stays as it is;
// above, a logarithmic shoulder, as steep as the line where they meet, brings the peak to the
// screen's white. Diffuse white of a picture that peaks at 1000 cd/m² lands at 0.934 (L* 97),
// and the light above it keeps distinct steps to the peak even at 8 bits.
class HighlightCurve {
public:
    explicit HighlightCurve(double peak) : peak_(peak)
    {
        if (peak_ <= 1) {
            return;
        }
        // The shoulder's scale c solves c ln(1 + (peak - knee) / c) = 1 - knee; the left side
        // grows with c.
        double low = 1e-9;
        double high = 1;
        for (int i = 0; i < 60; ++i) {
            const double c = (low + high) / 2;
            (c * std::log1p((peak_ - knee) / c) < 1 - knee ? low : high) = c;
        }
        scale_ = high;
    }
    [[nodiscard]] double operator()(double x) const
    {
        if (x <= knee || scale_ == 0) {
            return std::min(x, 1.0);
        }
        return std::min(knee + scale_ * std::log1p((std::min(x, peak_) - knee) / scale_), 1.0);
    }

private:
    static constexpr double knee = 0.9;
    double peak_;
    double scale_ = 0;
};

// CIELAB under D65 of linear sRGB light, and back: where a colour beyond the gamut loses
// chroma at its own lightness and hue.
std::array<double, 3> lab_of(const std::array<double, 3>& rgb)
{
    const auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.9505;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.0890;
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::array<double, 3> rgb_of(const std::array<double, 3>& lab)
{
    const auto f = [](double t) { return t > 6.0 / 29 ? t * t * t : (116 * t - 16) * 27 / 24389; };
    const double fy = (lab[0] + 16) / 116;
    const double x = 0.9505 * f(fy + lab[1] / 500);
    const double y = f(fy);
    const double z = 1.0890 * f(fy - lab[2] / 200);
    return {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
            0.0557 * x - 0.2040 * y + 1.0570 * z};
}

bool in_gamut(const std::array<double, 3>& rgb)
{
    constexpr double slack = 1e-6;
    return std::ranges::all_of(rgb, [](double v) { return v >= -slack && v <= 1 + slack; });
}

// The colour brought into sRGB's gamut: its lightness clipped to the screen's range, then its
// chroma reduced, at its own hue, as far as it must be.
std::array<double, 3> into_gamut(const std::array<double, 3>& rgb)
{
    if (in_gamut(rgb)) {
        return rgb;
    }
    std::array<double, 3> lab = lab_of(rgb);
    lab[0] = std::clamp(lab[0], 0.0, 100.0);
    double low = 0;
    double high = 1;
    for (int i = 0; i < 12; ++i) {
        const double keep = (low + high) / 2;
        (in_gamut(rgb_of({lab[0], lab[1] * keep, lab[2] * keep})) ? low : high) = keep;
    }
    return rgb_of({lab[0], lab[1] * low, lab[2] * low});
}

std::uint8_t srgb_encoded(double linear)
{
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// sRGB's encoding of linear light, looked up: fine enough that no 8-bit value is missed.
class SrgbEncoder {
public:
    SrgbEncoder() : table_(steps + 1)
    {
        for (int i = 0; i <= steps; ++i) {
            table_[static_cast<std::size_t>(i)] = srgb_encoded(static_cast<double>(i) / steps);
        }
    }
    [[nodiscard]] std::uint8_t operator()(double linear) const
    {
        // Written so that NaN, which no light is, comes out black.
        const double within = linear > 0 ? std::min(linear, 1.0) : 0.0;
        return table_[static_cast<std::size_t>(std::lround(within * steps))];
    }

private:
    static constexpr int steps = 1 << 16;
    std::vector<std::uint8_t> table_;
};

QImage make_image(const DeepSamples& samples)
{
    if (samples.data == nullptr || !within_limits(samples.width, samples.height) ||
        samples.bits < 9 || samples.bits > 16 || (samples.channels != 3 && samples.channels != 4)) {
        return {};
    }
    return {samples.width, samples.height,
            samples.channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32};
}

// The image's rows turned in bands on the decoding threads, each band by turn(first, end, out)
// where out is the band's first row; a null image where memory ran short on the way.
template <typename Turn> QImage turned_in_bands(QImage image, const Turn& turn)
{
    std::uint8_t* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    try {
        in_bands(image.height(), std::int64_t{image.width()} * image.height(),
                 [&](int first, int end) {
                     turn(first, end, bits + stride * static_cast<std::size_t>(first), stride);
                 });
    } catch (const std::bad_alloc&) {
        return {};
    }
    return image;
}

} // namespace

bool h273_hdr(int primaries, int transfer, HdrDescription& description)
{
    const RgbPrimaries colours = h273_colours(primaries, 1);
    if (!(colours.gamma > 0) || (transfer != 16 && transfer != 18)) {
        return false;
    }
    description.transfer = transfer == 16 ? HdrTransfer::pq : HdrTransfer::hlg;
    description.xy = colours.xy;
    return true;
}

QImage deep_to_screen(const DeepSamples& samples, const ColourDescription& description)
{
    QImage image = make_image(samples);
    if (image.isNull()) {
        return image;
    }
    clear_vector_registers();
    const auto top = static_cast<double>((1 << samples.bits) - 1);
    const bool alpha = samples.channels == 4;
    const Transform transform =
        description.empty()
            ? nullptr
            : transform_to_screen(description, Stored::rgb, alpha ? TYPE_RGBA_16 : TYPE_RGB_16);
    // A row's numbers rounded to 8 bits, then turned again from all their bits where the
    // description counts; alpha stays as rounded.
    const auto convert_row = [&](const std::uint16_t* in, QRgb* out,
                                 std::vector<std::uint16_t>& wide) {
        for (int x = 0; x < samples.width; ++x) {
            const std::uint16_t* p = in + static_cast<std::ptrdiff_t>(x) * samples.channels;
            const auto level = [&](int c) {
                return static_cast<int>(
                    std::lround(std::min(static_cast<double>(p[c]), top) * 255 / top));
            };
            out[x] = qRgba(level(0), level(1), level(2), alpha ? level(3) : 255);
            for (int c = 0; c < samples.channels; ++c) {
                wide[static_cast<std::size_t>(x) * static_cast<std::size_t>(samples.channels) +
                     static_cast<std::size_t>(c)] =
                    static_cast<std::uint16_t>(
                        std::lround(std::min(static_cast<double>(p[c]), top) * 65535 / top));
            }
        }
        if (transform) {
            cmsDoTransform(transform.get(), wide.data(), out,
                           static_cast<cmsUInt32Number>(samples.width));
        }
    };
    const auto turn = [&](int first, int end, std::uint8_t* row, std::size_t stride) {
        std::vector<std::uint16_t> wide(static_cast<std::size_t>(samples.width) * 4);
        for (int y = first; y < end; ++y, row += stride) {
            convert_row(samples.data + static_cast<std::size_t>(y) * samples.stride,
                        reinterpret_cast<QRgb*>(row), wide);
        }
    };
    image = turned_in_bands(std::move(image), turn);
    if (!transform && !image.isNull()) {
        to_screen(image, {}); // rounded sRGB numbers, for a screen of other colours
    }
    return image;
}

QImage hdr_to_screen(const DeepSamples& samples, const HdrDescription& description)
{
    QImage image = make_image(samples);
    if (image.isNull()) {
        return image;
    }
    clear_vector_registers();
    const int top = (1 << samples.bits) - 1;
    // Each sample's light relative to diffuse white, looked up once per possible sample.
    std::vector<double> light;
    try {
        light.resize(static_cast<std::size_t>(top) + 1);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int v = 0; v <= top; ++v) {
        const double sample = static_cast<double>(v) / top;
        light[static_cast<std::size_t>(v)] = description.transfer == HdrTransfer::pq
                                                 ? pq_to_nits(sample) / diffuse_white_nits
                                                 : hlg_to_scene(sample);
    }
    // Primaries that are no chromaticities of real colours describe nothing, as the colour
    // step takes them: the picture's are then taken as sRGB's.
    const std::array<double, 8>& xy =
        real_chromaticities(description.xy) ? description.xy : srgb_xy;
    // HLG's light is the scene's: its display (at the nominal 1000 cd/m², system gamma 1.2)
    // makes it brighter where the scene is bright.
    const Matrix to_xyz = rgb_to_xyz(xy);
    const double peak = description.transfer == HdrTransfer::hlg ? 1000.0 : description.peak_nits;
    const HighlightCurve curve(std::clamp(peak, diffuse_white_nits, 10000.0) / diffuse_white_nits);
    const Matrix into_srgb = multiply(inverse(rgb_to_xyz(srgb_xy)), to_xyz);
    const bool alpha = samples.channels == 4;
    const auto shown = [&](const std::uint16_t* p, const SrgbEncoder& encode) {
        std::array<double, 3> c{};
        for (std::size_t i = 0; i < 3; ++i) {
            c[i] = light[std::min<std::size_t>(p[i], light.size() - 1)];
        }
        if (description.transfer == HdrTransfer::hlg) {
            const double scene_y = to_xyz[3] * c[0] + to_xyz[4] * c[1] + to_xyz[5] * c[2];
            const double gain = 1000.0 / diffuse_white_nits * std::pow(scene_y, 0.2);
            for (double& v : c) {
                v *= gain;
            }
        }
        // The tone curve on the largest channel, the others scaled alike.
        const double largest = std::max({c[0], c[1], c[2]});
        const double scale = largest > 0 ? curve(largest) / largest : 0;
        std::array<double, 3> s{};
        for (std::size_t i = 0; i < 3; ++i) {
            s[i] = scale * (into_srgb[3 * i] * c[0] + into_srgb[3 * i + 1] * c[1] +
                            into_srgb[3 * i + 2] * c[2]);
        }
        const std::array<double, 3> within = into_gamut(s);
        return qRgb(encode(within[0]), encode(within[1]), encode(within[2]));
    };
    const auto turn = [&](int first, int end, std::uint8_t* row, std::size_t stride) {
        const SrgbEncoder encode;
        // A run of equal samples, as flat areas and hostile files hold, is mapped once.
        std::array<std::uint16_t, 3> last{};
        QRgb last_shown = shown(last.data(), encode);
        for (int y = first; y < end; ++y, row += stride) {
            const std::uint16_t* in = samples.data + static_cast<std::size_t>(y) * samples.stride;
            auto* out = reinterpret_cast<QRgb*>(row);
            for (int x = 0; x < samples.width; ++x) {
                const std::uint16_t* p = in + static_cast<std::ptrdiff_t>(x) * samples.channels;
                if (p[0] != last[0] || p[1] != last[1] || p[2] != last[2]) {
                    last = {p[0], p[1], p[2]};
                    last_shown = shown(p, encode);
                }
                const int a = alpha ? static_cast<int>(std::lround(p[3] * 255.0 / top)) : 255;
                out[x] = (last_shown & RGB_MASK) | static_cast<QRgb>(a) << 24;
            }
        }
    };
    image = turned_in_bands(std::move(image), turn);
    if (!image.isNull()) {
        to_screen(image, {});
    }
    return image;
}

} // namespace tk
