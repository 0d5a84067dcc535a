// Rows of deep samples made into pictures on the decoding threads, shared by the deep and the
// high-dynamic-range steps; only they include this.
#pragma once

#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/threads.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <new>

namespace tk {

// The image the samples make, of their size, alpha or not; null for samples it cannot take.
inline QImage make_image(const DeepSamples& samples)
{
    if ((samples.data == nullptr) == (samples.narrow == nullptr) ||
        !within_limits(samples.width, samples.height) || samples.bits < 9 || samples.bits > 16 ||
        (samples.channels != 3 && samples.channels != 4)) {
        return {};
    }
    return {samples.width, samples.height,
            samples.channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32};
}

// The image's rows turned in bands on the decoding threads, each band's rows [first, end) by
// turn(first, end, row, stride), row the first of them; a null image where memory ran short.
template <typename Turn> QImage turned_in_bands(QImage image, int threads, const Turn& turn)
{
    std::uint8_t* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    try {
        in_bands(image.height(), std::int64_t{image.width()} * image.height(), threads,
                 [&](int first, int end) {
                     turn(first, end, bits + stride * static_cast<std::size_t>(first), stride);
                 });
    } catch (const std::bad_alloc&) {
        return {};
    }
    return image;
}

} // namespace tk
