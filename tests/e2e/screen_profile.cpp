// A Display P3 screen's ICC profile for the end-to-end tests, and what that screen shows of
// sRGB colours: writes the profile to the file its first argument names, then prints, one line
// each, the screen's numbers for each RRGGBB colour that follows, as lcms2 turns them in
// floating point, relative colorimetric.
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: tavelin_screen_profile PROFILE.icc [RRGGBB...]\n", stderr);
        return 2;
    }
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgb_curve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb_curve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE screen = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    if (screen == nullptr || !cmsSaveProfileToMem(screen, nullptr, &size)) {
        return 1;
    }
    std::vector<char> bytes(size);
    cmsSaveProfileToMem(screen, bytes.data(), &size);
    std::ofstream(argv[1], std::ios::binary).write(bytes.data(), size);

    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_DBL, screen, TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    for (int i = 2; i < argc; ++i) {
        const unsigned long colour = std::strtoul(argv[i], nullptr, 16);
        const double in[3] = {((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                              (colour & 0xFF) / 255.0};
        double out[3] = {};
        cmsDoTransform(transform, in, out, 1);
        for (double& channel : out) {
            channel = std::round(std::clamp(channel, 0.0, 1.0) * 255);
        }
        std::printf("%02X%02X%02X\n", static_cast<unsigned>(out[0]), static_cast<unsigned>(out[1]),
                    static_cast<unsigned>(out[2]));
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(screen);
    return 0;
}
