// The HEIF, AVIF and JPEG XL decoders, which live in a module that the program loads on the
// first picture of those formats: their libraries took longer to load at start-up than the
// whole window took to show.
//
// The module calls nothing of the program's; it shares only the inline limits of decode.h.
#pragma once

#include "toolkit/decode.h"

namespace tk {

// The still image of a HEIF or AVIF file through libheif, upright as the container says.
QImage decode_heif(std::span<const std::uint8_t> bytes);
// The first frame of an AVIF sequence, for a file that has no still image besides it.
QImage decode_avif(std::span<const std::uint8_t> bytes);
// The number of frames of an AVIF sequence; 0 for bytes libavif does not read.
int avif_frame_count(std::span<const std::uint8_t> bytes);
// A player of an AVIF sequence of two frames or more, whose bytes must outlive it.
std::unique_ptr<FramePlayer> play_avif(std::span<const std::uint8_t> bytes);
QImage decode_jxl(std::span<const std::uint8_t> bytes);

// What the module hands the program: its decoders, as declared above.
struct PhotoCodecs {
    QImage (*decode_heif)(std::span<const std::uint8_t>);
    QImage (*decode_avif)(std::span<const std::uint8_t>);
    int (*avif_frame_count)(std::span<const std::uint8_t>);
    std::unique_ptr<FramePlayer> (*play_avif)(std::span<const std::uint8_t>);
    QImage (*decode_jxl)(std::span<const std::uint8_t>);
};

// The module's decoders, loaded on the first call and kept for the life of the process (its
// frame players may outlive any caller). When it cannot be loaded, decoders that take nothing:
// those formats are then undecodable, like any picture no decoder takes.
const PhotoCodecs& photo_codecs();

} // namespace tk

// The module's one exported symbol.
extern "C" const tk::PhotoCodecs* tavelin_photo_codecs();
