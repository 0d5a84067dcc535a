// What the colour tests measure with: a chart of colours, lcms2's rendering of stored numbers in
// floating point, CIEDE2000 gaps, and the numbers a HEIF file stores.
#pragma once

#include "tests/support/colour_difference.h"
#include "tests/support/fixtures.h"

#include <string>
#include <vector>

namespace colour_checks {

using fixtures::Bytes;
using fixtures::Pixels;
using support::Lab;

// Closes an lcms2 profile.
struct ProfileCloser {
    void operator()(void* profile) const;
};

// Everyday colours, and the corners of the stored gamut that an sRGB screen cannot show; as
// grey levels where grey.
Pixels colour_chart(bool grey);
// What an sRGB screen shows of the stored numbers, as lcms2 renders them in floating point.
std::vector<Lab> reference(const Pixels& stored, const Bytes& icc, bool grey);

struct Gap {
    double mean = 0;
    double worst = 0;
};
// The numbers that a screen of the profile shows for stored numbers of the other profile (either
// empty for sRGB), as lcms2 renders them in floating point, rounded.
std::uint32_t on_screen(std::uint32_t stored, const Bytes& icc, const Bytes& screen);

// CIEDE2000 between what is shown and what is wanted, pixel by pixel.
Gap gap(const Pixels& shown, const std::vector<Lab>& wanted);

// A HEIF file's primary image as libheif decodes it, with its ICC profile: the numbers it
// stores, before any colour step.
Pixels heif_stored(const Bytes& file, Bytes* icc = nullptr);
// An AVIF file's still image as libavif decodes it (each chroma sample standing for the pixels
// it covers): the numbers it stores, before any colour step.
Pixels avif_stored(const Bytes& file);

// Every step-th pixel across and down, from the first.
Pixels every(const Pixels& picture, int step);

// A file of the public picture corpus beside the source tree; empty where there is none.
Bytes corpus_file(const std::string& name);

} // namespace colour_checks
