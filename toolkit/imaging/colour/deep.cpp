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
    const auto top = static_cast<double>((1 << samples.bits) - 1);
    const bool alpha = samples.channels == 4;
    const Transform transform =
        description.empty()
            ? nullptr
            : transform_to_screen(description, Stored::rgb, alpha ? TYPE_RGBA_16 : TYPE_RGB_16,
                                  request.screen);
    // A row's numbers rounded to 8 bits, then turned again from all their bits where the
    // description counts; alpha stays as rounded.
    const auto convert_row = [&](const std::uint16_t* in, QRgb* out,
                                 std::vector<std::uint16_t>& wide) {
        for (int x = 0; x < samples.width; ++x) {
            const std::uint16_t* p = in + static_cast<std::ptrdiff_t>(x) * samples.channels;
            const auto level = [&](int c) {
                return static_cast<int>(
                    std::lround(std::min(static_cast<double>(p[c]), top) * 255 / top));
            };
            out[x] = qRgba(level(0), level(1), level(2), alpha ? level(3) : 255);
            for (int c = 0; c < samples.channels; ++c) {
                wide[static_cast<std::size_t>(x) * static_cast<std::size_t>(samples.channels) +
                     static_cast<std::size_t>(c)] =
                    static_cast<std::uint16_t>(
                        std::lround(std::min(static_cast<double>(p[c]), top) * 65535 / top));
            }
        }
        if (transform) {
            cmsDoTransform(transform.get(), wide.data(), out,
                           static_cast<cmsUInt32Number>(samples.width));
        }
    };
    const auto turn = [&](int first, int end, std::uint8_t* row, std::size_t stride) {
        std::vector<std::uint16_t> wide(static_cast<std::size_t>(samples.width) * 4);
        for (int y = first; y < end; ++y, row += stride) {
            convert_row(samples.data + static_cast<std::size_t>(y) * samples.stride,
                        reinterpret_cast<QRgb*>(row), wide);
        }
    };
    image = turned_in_bands(std::move(image), request.threads, turn);
    if (!transform && !image.isNull()) {
        to_screen(image, {}, request); // rounded sRGB numbers, for a screen of other colours
    }
    return image;
}

} // namespace tk
