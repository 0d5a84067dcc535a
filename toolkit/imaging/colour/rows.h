// Rows of deep samples made into pictures on the decoding threads, shared by the deep and the
// high-dynamic-range steps; only they include this.
#pragma once

#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/threads.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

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

// The image made of the samples by turn_row(words, pixels, width), which makes a row's colours
// into Qt's 32-bit pixels and leaves their alpha bytes as they are, its rows in bands on the
// decoding threads. Each row's alpha is set first, rounded to 8 bits (opaque where there is
// none). Every sample reaches turn_row as a word of 16 bits, RGB or RGBA: words of fewer
// widened, bytes (narrow samples) as 257 times their value. An image of four channels whose
// every pixel came opaque is RGB32; a null image where memory ran short.
template <typename TurnRow>
QImage turned_through(const DeepSamples& samples, QImage image, int threads,
                      const TurnRow& turn_row)
{
    const std::uint32_t top = (1u << samples.bits) - 1;
    const auto channels = static_cast<std::size_t>(samples.channels);
    const bool alpha = samples.channels == 4;
    std::atomic<bool> translucent = false;
    const auto turn = [&](int first, int end, std::uint8_t* row, std::size_t stride) {
        const auto width = static_cast<std::size_t>(samples.width);
        std::vector<std::uint16_t> wide(
            samples.narrow != nullptr || samples.bits < 16 ? width * channels : 0);
        for (int y = first; y < end; ++y, row += stride) {
            const auto line = static_cast<std::size_t>(y) * samples.stride;
            auto* out = reinterpret_cast<QRgb*>(row);
            QRgb opaque = 0xFF000000u;
            for (std::size_t x = 0; x < width; ++x) {
                std::uint32_t a = 255;
                if (alpha && samples.narrow != nullptr) {
                    a = samples.narrow[line + x * 4 + 3];
                } else if (alpha) {
                    a = (std::min<std::uint32_t>(samples.data[line + x * 4 + 3], top) * 255 +
                         top / 2) /
                        top;
                }
                out[x] = a << 24;
                opaque &= out[x] | 0x00FFFFFFu;
            }
            if (opaque != 0xFF000000u) {
                translucent = true;
            }
            const std::uint16_t* in = wide.empty() ? samples.data + line : wide.data();
            if (samples.narrow != nullptr) {
                std::transform(
                    samples.narrow + line, samples.narrow + line + width * channels, wide.begin(),
                    [](std::uint8_t sample) { return static_cast<std::uint16_t>(sample * 257); });
            } else if (!wide.empty()) {
                std::transform(samples.data + line, samples.data + line + width * channels,
                               wide.begin(), [top](std::uint16_t sample) {
                                   return static_cast<std::uint16_t>(
                                       (std::min<std::uint32_t>(sample, top) * 65535 + top / 2) /
                                       top);
                               });
            }
            turn_row(in, out, width);
        }
    };
    image = turned_in_bands(std::move(image), threads, turn);
    if (alpha && !translucent && !image.isNull()) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

} // namespace tk
