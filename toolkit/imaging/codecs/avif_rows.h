// An AVIF frame's rows converted by libavif a strip at a time, on the decoding threads: whole, or
// for an opaque frame held reduced, each block averaged where it shows alike, so that no
// picture of its full size is ever made. Only the AVIF decoder includes this.
#pragma once

#include "toolkit/imaging/colour/shown_average.h"

#include <avif/avif.h>

#include <cstdint>
#include <vector>

namespace tk {

// The frame's pixels in 16-bit RGB, ceil(width / reduction) x ceil(height / reduction), each
// the average of its block of reduction x reduction (fewer at the far ends) through the curve,
// on up to `threads` threads; empty where memory runs short or libavif fails.
std::vector<std::uint16_t> averaged_rows(const avifImage& frame, const ShownCurve& curve,
                                         int reduction, int threads);

// The frame's pixels in 16-bit RGB (RGBA for 4 channels), its strips of rows converted by
// libavif on up to `threads` threads; empty where memory runs short or libavif fails.
std::vector<std::uint16_t> converted_rows(const avifImage& frame, int channels, int threads);

} // namespace tk
