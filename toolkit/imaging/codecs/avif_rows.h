// An AVIF frame's rows converted by libavif a strip at a time, on the decoding threads: whole, or
// for an opaque frame, turned into pixels as they come or held reduced, each block averaged where
// it shows alike, so that no 16-bit picture of its full size is made. Only the AVIF decoder
// includes this.
#pragma once

#include "toolkit/imaging/colour/shown_average.h"

#include <QImage>

#include <avif/avif.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tk {

// The frame's pixels in 16-bit RGB, ceil(width / reduction) x ceil(height / reduction), each
// the average of its block of reduction x reduction (fewer at the far ends) through the curve,
// on up to `threads` threads; empty where memory runs short or libavif fails.
std::vector<std::uint16_t> averaged_rows(const avifImage& frame, const ShownCurve& curve,
                                         int reduction, int threads);

// Makes a row of width pixels of 16-bit RGB into Qt's 32-bit pixels, their alpha bytes left.
using RowTurn = std::function<void(const std::uint16_t* words, QRgb* pixels, std::size_t width)>;

// The opaque frame as an RGB32 image, its rows converted to 16-bit RGB a strip at a time on up to
// `threads` threads and each made into the image's pixels by turn as soon as it is converted, so
// that no 16-bit picture of the frame's size is made; null where memory runs short or libavif
// fails.
QImage turned_rows(const avifImage& frame, int threads, const RowTurn& turn);

// The frame's pixels in 16-bit RGB (RGBA for 4 channels), its strips of rows converted by
// libavif on up to `threads` threads; empty where memory runs short or libavif fails.
std::vector<std::uint16_t> converted_rows(const avifImage& frame, int channels, int threads);

} // namespace tk
