// How far apart two colours look: CIEDE2000 over CIELAB, and sRGB pixels in CIELAB.
#pragma once

#include <cstdint>

namespace support {

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// The CIEDE2000 colour difference, with the parametric factors kL = kC = kH = 1.
double delta_e_2000(const Lab& first, const Lab& second);

// The colour of an sRGB value given by its three channels from 0 to 1 (0x00RRGGBB / 255), in
// CIELAB under D50, as an ICC profile connects colours.
Lab srgb_to_lab(double red, double green, double blue);
Lab srgb_to_lab(std::uint32_t rgb);
// The colour of linear sRGB light, of any value (outside 0 to 1 for colours beyond its gamut).
Lab linear_srgb_to_lab(double red, double green, double blue);
// The hue angle of a colour in CIELAB, in degrees from 0 to 360.
double hue_angle(const Lab& colour);

} // namespace support
