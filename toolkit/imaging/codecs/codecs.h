// The contract between the program and the photo codecs' module, which holds the HEIF, AVIF and
// JPEG XL decoders: their libraries took longer to load at start-up than the whole window took
// to show, so the program loads the module on the first picture of those formats.
//
// The contract:
//  - the module exports one C function, tavelin_photo_codecs, which gives a table of its
//    decoders, valid for as long as the module stays loaded;
//  - the table opens with the stamp photo_codecs_abi; whoever changes the table, or a type that
//    crosses it (QImage, FramePlayer, the limits), changes the stamp, and the loader takes no
//    table with another stamp, nor a null one;
//  - the module calls nothing of the program's: it shares only the inline headers that this
//    one includes, and the colour step (imaging/colour) and the bands of threads, which are
//    built into both;
//  - what a decode is to deliver (the screen's colours, the threads) comes with each call, as
//    a DecodeRequest: the module keeps no setting of the program's;
//  - a decoder takes untrusted bytes, as every decoder of the imaging room does.
#pragma once

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/frame_player.h"
#include "toolkit/imaging/limits.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tk {

inline constexpr std::uint32_t photo_codecs_abi = 7;

// A still picture as the module hands it: in the screen's colours, or in its file's with the
// description by which the program's colour step turns what is shown of it. It may be held
// reduced, as ReducedImage describes such a picture: image is then the whole picture upright,
// reduced `reduction` times across and down, of the natural size `natural`, with `offset`
// natural pixels before it.
struct CodecPicture {
    QImage image;
    bool in_file_colours = false;
    ColourDescription colours; // of the file's colours: none for sRGB's numbers
    Stored stored = Stored::rgb;
    int reduction = 1;
    QSize natural; // where reduction is above 1
    QPoint offset;
};

// What the module hands the program.
struct PhotoCodecs {
    std::uint32_t abi = photo_codecs_abi;
    // The still image of a HEIF or AVIF file, upright as the container says: through libheif,
    // or an AVIF one through libavif. An opaque AVIF whose samples the deep or HDR step turns
    // comes reduced to cover the request's size, its blocks averaged before the step.
    CodecPicture (*decode_heif)(std::span<const std::uint8_t>, const DecodeRequest&) = nullptr;
    // The first frame of an AVIF sequence, for a file that has no still image besides it.
    QImage (*decode_avif)(std::span<const std::uint8_t>, const DecodeRequest&) = nullptr;
    // The number of frames of an AVIF sequence; 0 for bytes libavif does not read.
    int (*avif_frame_count)(std::span<const std::uint8_t>) = nullptr;
    // A player of an AVIF sequence of two frames or more, whose bytes must outlive it; its
    // frames in the colours of the request's screen, which it keeps.
    std::unique_ptr<FramePlayer> (*play_avif)(std::span<const std::uint8_t>,
                                              const DecodeRequest&) = nullptr;
    CodecPicture (*decode_jxl)(std::span<const std::uint8_t>, const DecodeRequest&) = nullptr;
};

// The module's decoders, as the table names them; built into the module and into the fuzz
// targets, never into the program.
CodecPicture decode_heif(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
QImage decode_avif(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
// The still image of an AVIF file through libavif, which hands dav1d the cores (libheif 1.15
// leaves it to its own count), reduced as decode_heif says; null for no AV1 still. The light
// levels of one of high dynamic range, which libavif 0.11 does not read, come from its
// container's properties.
CodecPicture decode_avif_still(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
int avif_frame_count(std::span<const std::uint8_t> bytes);
std::unique_ptr<FramePlayer> play_avif(std::span<const std::uint8_t> bytes,
                                       const DecodeRequest& request);
CodecPicture decode_jxl(std::span<const std::uint8_t> bytes, const DecodeRequest& request);

// The program's side. The decoders of the module in the file, which stays loaded for the life
// of the process (its frame players may outlive any caller); null when it cannot be loaded or
// keeps no part of the contract, and then why says what went wrong.
const PhotoCodecs* load_photo_codecs(const std::string& file, std::string& why);
// The decoders of the module found beside the program or where the package puts it, loaded on
// the first call. When there is none to load, decoders that take nothing: those formats are
// then undecodable, like any picture no decoder takes, and one warning says why.
const PhotoCodecs& photo_codecs();

} // namespace tk

// The module's one exported symbol.
extern "C" const tk::PhotoCodecs* tavelin_photo_codecs();
