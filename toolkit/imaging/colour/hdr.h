// Pictures of more than 8 bits a channel: their full precision brought to the screen, and
// pictures of high dynamic range (PQ or HLG) tone mapped to it.
#pragma once

#include "toolkit/imaging/colour/colour.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tk {

// Reference (diffuse) white of a picture of high dynamic range, in cd/m², as ITU-R BT.2408
// places it; it becomes the screen's white.
inline constexpr double diffuse_white_nits = 203;
// The brightest a picture is taken to reach where its file does not say.
inline constexpr double default_peak_nits = 1000;

enum class HdrTransfer : std::uint8_t { pq, hlg };

struct HdrDescription {
    HdrTransfer transfer = HdrTransfer::pq;
    // White, red, green and blue as CIE xy chromaticities.
    std::array<double, 8> xy{};
    // The brightest the content reaches, from its content light level or mastering display.
    double peak_nits = default_peak_nits;
};

// The picture of high dynamic range that H.273's code points name (PQ or HLG transfer, with
// BT.709, BT.2020 or Display P3 primaries); false for any other.
bool h273_hdr(int primaries, int transfer, HdrDescription& description);

// Samples of more than 8 bits, as decoders give them in 16-bit words: rows of width pixels of
// channels (3, or 4 with alpha last) samples, stride words apart, of `bits` significant bits.
// Or, for a picture of high dynamic range stored at 8 bits, bytes instead of words (narrow,
// stride bytes apart), which are read as 16-bit samples of the same value.
struct DeepSamples {
    const std::uint16_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    int channels = 3;
    int bits = 10;
    const std::uint8_t* narrow = nullptr;
};

// The picture in the screen's colours at 8 bits, turned through the description at the samples'
// full precision (rounded to 8 bits, as sRGB, where it says nothing); a null image where no
// image of its size can be made.
QImage deep_to_screen(const DeepSamples& samples, const ColourDescription& description,
                      const DecodeRequest& request);

// The picture tone mapped to an sRGB screen, then turned into the screen's colours where it
// has a profile of its own: diffuse white becomes the screen's white (within
// its last 7 %) and the range above it, up to the peak, the last few per cent, by a logarithmic
// shoulder on the largest of the three channels (so hue and saturation stay); colours beyond
// sRGB's gamut lose chroma at their own lightness and hue, not clipped channel by channel.
// Samples given narrow are taken here only.
QImage hdr_to_screen(const DeepSamples& samples, const HdrDescription& description,
                     const DecodeRequest& request);

} // namespace tk
