// CIEDE2000 as Sharma, Wu and Dalal write it out, and sRGB into CIELAB.
#include "tests/support/colour_difference.h"

#include <cmath>
#include <numbers>

namespace support {

namespace {

constexpr double pi = std::numbers::pi;

double degrees(double radians)
{
    return radians * 180 / pi;
}

double radians(double degrees)
{
    return degrees * pi / 180;
}

// The hue angle in degrees, 0 to 360; 0 for a neutral colour.
double hue(double b, double a)
{
    // A neutral colour gets 0 outright instead of whatever atan2 returns for a zero vector.
    if (a == 0 && b == 0) {
        return 0;
    }
    const double angle = degrees(std::atan2(b, a));
    // atan2 gives -180 to 180 degrees; a negative angle is moved up by a whole turn, so -90
    // becomes 270.
    return angle < 0 ? angle + 360 : angle;
}

double linear(double encoded)
{
    // The sRGB decoding curve: a straight segment up to 0.04045 (0.04045 gives about 0.00313) and
    // a 2.4 power above it.
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double lab_f(double t)
{
    constexpr double epsilon = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    // At or below epsilon the cube root gives way to the CIE straight segment, which meets it at
    // epsilon.
    return t > epsilon ? std::cbrt(t) : (kappa * t + 16) / 116;
}

} // namespace

double delta_e_2000(const Lab& first, const Lab& second)
{
    const double c1 = std::hypot(first.a, first.b);
    const double c2 = std::hypot(second.a, second.b);
    const double c_mean = (c1 + c2) / 2;
    const double c_mean7 = std::pow(c_mean, 7);
    // g stretches the a axis for near-neutral pairs: at a mean chroma of 0, g is 0.5 and a is
    // scaled by 1.5; far above 25, g tends to 0.
    const double g = 0.5 * (1 - std::sqrt(c_mean7 / (c_mean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * first.a;
    const double a2 = (1 + g) * second.a;
    const double c1p = std::hypot(a1, first.b);
    const double c2p = std::hypot(a2, second.b);
    const double h1p = hue(first.b, a1);
    const double h2p = hue(second.b, a2);

    const double dl = second.l - first.l;
    const double dc = c2p - c1p;
    double dh = 0;
    // Where either chroma is zero the hue difference stays 0. Otherwise it takes the shorter way
    // round: from 350 to 10 is -340, then +360 gives 20.
    if (c1p * c2p != 0) {
        dh = h2p - h1p;
        if (dh > 180) {
            dh -= 360;
        } else if (dh < -180) {
            dh += 360;
        }
    }
    const double dh_big = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));

    const double l_mean = (first.l + second.l) / 2;
    const double cp_mean = (c1p + c2p) / 2;
    double h_mean = h1p + h2p;
    // The mean hue stays the plain sum when either chroma is zero. For hues over 180 apart, half a
    // turn is added or taken off: 350 and 10 sum to 360, which gives 0, not 180.
    if (c1p * c2p != 0) {
        if (std::abs(h1p - h2p) <= 180) {
            h_mean = (h1p + h2p) / 2;
        } else {
            h_mean = h1p + h2p < 360 ? (h1p + h2p + 360) / 2 : (h1p + h2p - 360) / 2;
        }
    }
    const double t =
        1 - 0.17 * std::cos(radians(h_mean - 30)) + 0.24 * std::cos(radians(2 * h_mean)) +
        0.32 * std::cos(radians(3 * h_mean + 6)) - 0.20 * std::cos(radians(4 * h_mean - 63));
    // d_theta peaks at 30 at a mean hue of 275 and fades within a few tens of degrees. Through rt
    // it couples the chroma and hue differences there.
    const double d_theta = 30 * std::exp(-std::pow((h_mean - 275) / 25, 2));
    const double cp_mean7 = std::pow(cp_mean, 7);
    const double rc = 2 * std::sqrt(cp_mean7 / (cp_mean7 + std::pow(25.0, 7)));
    const double l50 = (l_mean - 50) * (l_mean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cp_mean;
    const double sh = 1 + 0.015 * cp_mean * t;
    const double rt = -std::sin(radians(2 * d_theta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dh_big / sh, 2) +
                     rt * (dc / sc) * (dh_big / sh));
}

Lab linear_srgb_to_lab(double r, double g, double b)
{
    // sRGB's primaries adapted to D50 (Bradford), as its ICC profile states them.
    const double x = 0.4360747 * r + 0.3850649 * g + 0.1430804 * b;
    const double y = 0.2225045 * r + 0.7168786 * g + 0.0606169 * b;
    const double z = 0.0139322 * r + 0.0971045 * g + 0.7141733 * b;
    // X and Z are divided by the D50 white (0.9642, 1, 0.8249), so linear (1, 1, 1) comes out near
    // L 100, a 0, b 0.
    const double fx = lab_f(x / 0.9642);
    const double fy = lab_f(y);
    const double fz = lab_f(z / 0.8249);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Lab srgb_to_lab(double red, double green, double blue)
{
    return linear_srgb_to_lab(linear(red), linear(green), linear(blue));
}

double hue_angle(const Lab& colour)
{
    return hue(colour.b, colour.a);
}

Lab srgb_to_lab(std::uint32_t rgb)
{
    // Each channel is taken from 0x00RRGGBB and scaled to 0 to 1: 0xFF8000 gives 1, about 0.502
    // and 0.
    return srgb_to_lab(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

} // namespace support
