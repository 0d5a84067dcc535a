// Samples of more than 8 bits turned into the screen's colours at their full precision.
#include "toolkit/imaging/colour/hdr.h"

#include "toolkit/imaging/colour/rows.h"
#include "toolkit/imaging/colour/transform.h"
#include "toolkit/imaging/cpu.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tk {

QImage deep_to_screen(const DeepSamples& samples, const ColourDescription& description,
                      const DecodeRequest& request)
{
    QImage image = samples.narrow == nullptr ? make_image(samples) : QImage();
    if (image.isNull()) {
        return image;
    }
    clear_vector_registers();
    const std::uint32_t top = (1u << samples.bits) - 1;
    const bool alpha = samples.channels == 4;
    const Transform transform =
        description.empty()
            ? nullptr
            : transform_to_screen(description, Stored::rgb, alpha ? TYPE_RGBA_16 : TYPE_RGB_16,
                                  request.screen);
    if (transform) {
        return turned_through(
            samples, std::move(image), request.threads,
            [&transform](const std::uint16_t* words, QRgb* out, std::size_t width) {
                cmsDoTransform(transform.get(), words, out, static_cast<cmsUInt32Number>(width));
            });
    }
    // A sample at 8 bits, rounded; samples above their depth count as its top.
    const auto level = [top](std::uint16_t sample) {
        return static_cast<int>((std::min<std::uint32_t>(sample, top) * 255 + top / 2) / top);
    };
    const auto channels = static_cast<std::size_t>(samples.channels);
    // Where no description counts, each row rounded to 8 bits, as sRGB's numbers.
    const auto turn = [&](int first, int end, std::uint8_t* row, std::size_t stride) {
        const auto width = static_cast<std::size_t>(samples.width);
        for (int y = first; y < end; ++y, row += stride) {
            const std::uint16_t* in = samples.data + static_cast<std::size_t>(y) * samples.stride;
            auto* out = reinterpret_cast<QRgb*>(row);
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint16_t* p = in + x * channels;
                out[x] = qRgba(level(p[0]), level(p[1]), level(p[2]), alpha ? level(p[3]) : 255);
            }
        }
    };
    image = turned_in_bands(std::move(image), request.threads, turn);
    if (!image.isNull()) {
        to_screen(image, {}, request); // rounded sRGB numbers, for a screen of other colours
    }
    return image;
}

} // namespace tk
