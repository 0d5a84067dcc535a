// PQ and HLG pictures tone mapped to an sRGB screen.
#include "toolkit/imaging/colour/hdr.h"

#include "toolkit/imaging/colour/lattice.h"
#include "toolkit/imaging/colour/rows.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/limits.h"

#include <algorithm>
#include <atomic>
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

// sRGB's encoding of linear light, 0 to 1 (NaN, which no light is, as 0).
double srgb_encoding(double linear)
{
    if (!(linear > 0.0031308)) {
        return linear > 0 ? 12.92 * linear : 0.0;
    }
    return std::min(1.055 * std::pow(linear, 1 / 2.4) - 0.055, 1.0);
}

std::uint8_t srgb_encoded(double linear)
{
    return static_cast<std::uint8_t>(std::lround(srgb_encoding(linear) * 255));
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

// The picture of the samples, each pixel's colour from its first three by colour(samples) and
// its alpha as stored, its rows in bands on the decoding threads; Format_RGB32 where every
// pixel came opaque, and a null image where memory ran short.
template <typename Colour>
QImage mapped(const DeepSamples& samples, QImage image, int threads, const Colour& colour)
{
    const bool alpha = samples.channels == 4;
    const float to_alpha = 255.0f / static_cast<float>((1 << samples.bits) - 1);
    const auto row_samples =
        static_cast<std::size_t>(samples.width) * static_cast<std::size_t>(samples.channels);
    std::atomic<bool> translucent = false;
    image = turned_in_bands(
        std::move(image), threads, [&](int first, int end, std::uint8_t* row, std::size_t stride) {
            // A run of equal samples, as flat areas and hostile files hold, is mapped once.
            std::array<std::uint16_t, 3> last{};
            QRgb last_colour = colour(last.data());
            QRgb opaque = 0xFF000000u;
            std::vector<std::uint16_t> widened(samples.narrow != nullptr ? row_samples : 0);
            for (int y = first; y < end; ++y, row += stride) {
                // Of the two, only the pointer given is offset.
                const std::uint16_t* in = widened.data();
                if (samples.narrow != nullptr) {
                    const std::uint8_t* bytes =
                        samples.narrow + static_cast<std::size_t>(y) * samples.stride;
                    std::transform(bytes, bytes + row_samples, widened.begin(), [](std::uint8_t b) {
                        return static_cast<std::uint16_t>(b * 257);
                    });
                } else {
                    in = samples.data + static_cast<std::size_t>(y) * samples.stride;
                }
                auto* out = reinterpret_cast<QRgb*>(row);
                for (int x = 0; x < samples.width; ++x) {
                    const std::uint16_t* p = in + static_cast<std::ptrdiff_t>(x) * samples.channels;
                    if (p[0] != last[0] || p[1] != last[1] || p[2] != last[2]) {
                        last = {p[0], p[1], p[2]};
                        last_colour = colour(p);
                    }
                    const auto a =
                        alpha ? static_cast<QRgb>(std::min(
                                    std::lrint(static_cast<float>(p[3]) * to_alpha), long{255}))
                              : QRgb{255};
                    out[x] = (last_colour & RGB_MASK) | a << 24;
                    opaque &= out[x];
                }
            }
            if (opaque != 0xFF000000u) {
                translucent = true;
            }
        });
    if (alpha && !translucent && !image.isNull()) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

// The light shown of three samples of 0 to top, linear, within sRGB's gamut. Throws
// std::bad_alloc where memory runs short.
class ToneMap {
public:
    ToneMap(const HdrDescription& description, int top)
        : transfer_(description.transfer), light_(static_cast<std::size_t>(top) + 1),
          // Primaries that are no chromaticities of real colours describe nothing, as the
          // colour step takes them: the picture's are then taken as sRGB's.
          to_xyz_(rgb_to_xyz(real_chromaticities(description.xy) ? description.xy : srgb_xy)),
          into_srgb_(multiply(inverse(rgb_to_xyz(srgb_xy)), to_xyz_)),
          // HLG's light is the scene's: its display (at the nominal 1000 cd/m², system gamma
          // 1.2) makes it brighter where the scene is bright.
          curve_(std::clamp(transfer_ == HdrTransfer::hlg ? 1000.0 : description.peak_nits,
                            diffuse_white_nits, 10000.0) /
                 diffuse_white_nits)
    {
        // Each sample's light relative to diffuse white, looked up once per possible sample.
        for (int v = 0; v <= top; ++v) {
            const double sample = static_cast<double>(v) / top;
            light_[static_cast<std::size_t>(v)] = transfer_ == HdrTransfer::pq
                                                      ? pq_to_nits(sample) / diffuse_white_nits
                                                      : hlg_to_scene(sample);
        }
    }

    std::array<double, 3> operator()(const std::uint16_t* p) const
    {
        std::array<double, 3> c{};
        for (std::size_t i = 0; i < 3; ++i) {
            c[i] = light_[std::min<std::size_t>(p[i], light_.size() - 1)];
        }
        if (transfer_ == HdrTransfer::hlg) {
            const double scene_y = to_xyz_[3] * c[0] + to_xyz_[4] * c[1] + to_xyz_[5] * c[2];
            const double gain = 1000.0 / diffuse_white_nits * std::pow(scene_y, 0.2);
            for (double& v : c) {
                v *= gain;
            }
        }
        // The tone curve on the largest channel, the others scaled alike.
        const double largest = std::max({c[0], c[1], c[2]});
        const double scale = largest > 0 ? curve_(largest) / largest : 0;
        std::array<double, 3> s{};
        for (std::size_t i = 0; i < 3; ++i) {
            s[i] = scale * (into_srgb_[3 * i] * c[0] + into_srgb_[3 * i + 1] * c[1] +
                            into_srgb_[3 * i + 2] * c[2]);
        }
        return into_gamut(s);
    }

private:
    HdrTransfer transfer_;
    std::vector<double> light_;
    Matrix to_xyz_;
    Matrix into_srgb_;
    HighlightCurve curve_;
};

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

QImage hdr_to_screen(const DeepSamples& samples, const HdrDescription& description,
                     const DecodeRequest& request)
{
    QImage image = make_image(samples);
    if (image.isNull()) {
        return image;
    }
    clear_vector_registers();
    const int top = (1 << samples.bits) - 1;
    try {
        if (std::int64_t{samples.width} * samples.height <= most_pixels_mapped_each) {
            const ToneMap shown(description, top);
            const SrgbEncoder encode;
            const auto each = [&shown, &encode](const std::uint16_t* p) {
                const std::array<double, 3> v = shown(p);
                return qRgb(encode(v[0]), encode(v[1]), encode(v[2]));
            };
            image = mapped(samples, std::move(image), request.threads, each);
        } else {
            const HdrRows rows(description, top, request.threads);
            image = turned_through(
                samples, std::move(image), request.threads,
                [&rows, &samples](const std::uint16_t* words, QRgb* out, std::size_t width) {
                    rows.turn(words, samples.channels, width, out);
                });
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!image.isNull()) {
        to_screen(image, {}, request);
    }
    return image;
}

static_assert(most_pixels_mapped_each ==
              std::int64_t{4} * SampleLattice::nodes * SampleLattice::nodes * SampleLattice::nodes);

HdrRows::HdrRows(const HdrDescription& description, int top, int threads)
{
    clear_vector_registers();
    const ToneMap shown(description, top);
    lattice_ = std::make_unique<const SampleLattice>(top, threads, [&shown](int r, int g, int b) {
        const std::array<std::uint16_t, 3> p{static_cast<std::uint16_t>(r),
                                             static_cast<std::uint16_t>(g),
                                             static_cast<std::uint16_t>(b)};
        const std::array<double, 3> v = shown(p.data());
        return std::array<float, 3>{static_cast<float>(srgb_encoding(v[0])),
                                    static_cast<float>(srgb_encoding(v[1])),
                                    static_cast<float>(srgb_encoding(v[2]))};
    });
}

HdrRows::~HdrRows() = default;

void HdrRows::turn(const std::uint16_t* words, int channels, std::size_t width, QRgb* out) const
{
    lattice_->turn_row(words, channels, width, out);
}

} // namespace tk
