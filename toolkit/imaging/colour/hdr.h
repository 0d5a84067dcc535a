// Pictures of more than 8 bits a channel: their full precision brought to the screen, and
// pictures of high dynamic range (PQ or HLG) tone mapped to it.
#pragma once

#include "toolkit/imaging/colour/colour.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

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

// Pictures with more pixels than this are tone mapped through a lattice of mappings: a mapping
// for each pixel would cost a hostile picture of 100 million pixels (in a file of under a
// megabyte) some 20 s.
inline constexpr std::int64_t most_pixels_mapped_each = std::int64_t{4} * 33 * 33 * 33;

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

class SampleLattice;

// The tone mapping of hdr_to_screen through its lattice, made once for a picture of more pixels
// than are mapped each, for a decoder that makes its rows itself; any thread may use it at once.
class HdrRows {
public:
    // Of samples from 0 to top, on the decoding threads. Throws std::bad_alloc where memory runs
    // short.
    HdrRows(const HdrDescription& description, int top, int threads);
    ~HdrRows();
    HdrRows(const HdrRows&) = delete;
    HdrRows& operator=(const HdrRows&) = delete;
    // A row of width pixels of channels (3, or 4 with alpha last) words of 16 bits, 65535
    // standing for top, into Qt's 32-bit pixels in sRGB's colours, their alpha bytes left as
    // they are.
    void turn(const std::uint16_t* words, int channels, std::size_t width, QRgb* out) const;

private:
    std::unique_ptr<const SampleLattice> lattice_;
};

} // namespace tk
