// The single-format decoders behind decode_image, and what they share: the Exif orientation
// and the turn that it asks for. Only the imaging room includes this.
#pragma once

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/colour/shown_average.h"
#include "toolkit/imaging/imaging.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tk {

// The header before an Exif block's TIFF structure where JPEG and some WebP writers store it.
inline constexpr std::array<std::uint8_t, 6> exif_header{'E', 'x', 'i', 'f', 0, 0};

// What an Exif block says of the picture; the block starts with its TIFF header, or with
// exif_header. A malformed block says nothing.
struct ExifFacts {
    // 1 to 8, as its first IFD records it; 1 when it records none.
    int orientation = 1;
    // Its interoperability index is "R03": the colours are Adobe RGB (1998).
    bool adobe_rgb = false;
};
ExifFacts exif_facts(std::span<const std::uint8_t> exif);
inline int exif_orientation(std::span<const std::uint8_t> exif)
{
    return exif_facts(exif).orientation;
}
// The stored picture turned and mirrored as an Exif orientation says.
QImage upright(QImage image, int orientation);

// True when every chunk of a PNG up to IEND lies within the bytes. libpng allocates a
// chunk's stated length before it reads the chunk, so this runs before libpng sees them.
bool png_chunks_within(std::span<const std::uint8_t> png);

// A PNG's samples as stored, for the steps that read more than 8 bits: palettes and grey levels
// expanded to RGB, transparency to alpha, not turned upright. At a reduction of 1, bytes for a
// file of 8 bits and words for one of 16; above it, in words, each held pixel the average of a
// block of reduction x reduction stored pixels (fewer at the far ends), as BlockAverage takes
// them through the curve of the step that will turn them.
struct PngSamples {
    PngSamples() = default;
    PngSamples(const PngSamples&) = delete; // samples points into the vectors
    PngSamples& operator=(const PngSamples&) = delete;

    std::vector<std::uint16_t> words;
    std::vector<std::uint8_t> bytes;
    DeepSamples samples; // over words or bytes, of 16 significant bits
    QSize stored;        // the natural size, as stored
};
// False where libpng refuses the file, memory runs short or the request stops the decode. A
// reduction needs a curve; without one the samples come whole.
bool read_png_samples(std::span<const std::uint8_t> bytes, int reduction, const ShownCurve* curve,
                      const DecodeRequest& request, PngSamples& out);

// A picture in its file's colours, with the step that turns them into the screen's: the
// decoders of pictures that are held whole leave the step for what is shown of them.
struct StoredPicture {
    QImage image;
    // Null when the numbers are the screen's already and the file's colours are gone (a deep
    // or CMYK picture turned as it was decoded).
    std::shared_ptr<const ColourStep> colours;
};
// The step, kept for later even where it changes no number: the picture may move to a screen
// of other colours.
StoredPicture stored_in(QImage image, const ColourStep& colours);
// The picture in the screen's colours.
QImage shown(StoredPicture picture);

// A picture decoded at a reduction of its stored size, already upright, as decode_reduced gives
// it: where a stored side is no multiple of the reduction, its last held pixel stands for less,
// and an orientation may bring that one to the start.
ReducedImage held_reduced(StoredPicture picture, QSize stored, int reduction, int orientation);

// As decode_reduced takes a JPEG: at natural size for an empty cover.
ReducedImage decode_jpeg_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
// A JPEG read at natural size into plain memory, with what its markers say of it: made without
// a Qt object, so that any thread may read one.
struct JpegRows {
    // Rows without padding, null where the JPEG was not read: plain memory, which any thread
    // may fill and which the image made of it on the main thread adopts as it stands.
    std::unique_ptr<QRgb[]> pixels;
    int width = 0;
    int height = 0;
    int orientation = 1;
    bool grey = false;
    ColourDescription colour;
};
// Reads no CMYK JPEG: its inks are turned into the screen's colours as they are read, and only
// the main thread may ask what those are.
JpegRows read_jpeg(std::span<const std::uint8_t> bytes);
// On the main thread: as decode_jpeg_reduced gives the JPEG that was read, at natural size.
ReducedImage decode_jpeg_reduced(JpegRows read, const DecodeRequest& request);
// True where decode_jpeg_reduced would hold the JPEG that was read at natural size for the cover.
bool held_whole(const JpegRows& read, QSize cover);
// What the program's own pictures' read-ahead read of the same bytes, once; none where it was
// not given them or could not read them. On the main thread.
std::optional<JpegRows> take_read_ahead(std::span<const std::uint8_t> bytes);
StoredPicture decode_png(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
// As decode_reduced takes a PNG: one whose samples the deep or high-dynamic-range step reads
// (16 bits that a description turns, PQ, HLG) averaged over blocks as its rows are read, at the
// largest reduction at which it still has cover's pixels across and down; any other whole.
ReducedImage decode_png_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
QImage decode_pcx(std::span<const std::uint8_t> bytes);
StoredPicture decode_webp(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
// As decode_reduced takes a WebP: an opaque still one at the largest reduction at which it has
// half as many pixels again as cover across and down, its pixels spread evenly over the held ones.
ReducedImage decode_webp_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
// Bytes of the format (BMP, GIF, ICO or CUR), as its row of the table found them, through
// Qt's reader once its header is within the limits.
QImage decode_with_qt(std::span<const std::uint8_t> bytes, PictureFormat format);

// The frame counts of one format each: a GIF's of bytes that hold one, a WebP's of any (0 for
// bytes of another format).
int gif_frame_count(std::span<const std::uint8_t> bytes);
int webp_frame_count(std::span<const std::uint8_t> bytes);
std::unique_ptr<FramePlayer> play_webp(std::span<const std::uint8_t> bytes,
                                       const DecodeRequest& request);

// One row for each format the room decodes, in decode.cpp's table: whatever is done with a
// picture of it is done through its row, found once for a set of bytes.
struct FormatRow {
    PictureFormat format;
    // The content check, on the first bytes.
    bool (*holds)(std::span<const std::uint8_t> bytes);
    // The first frame, whole, in its file's colours where it may be held so.
    StoredPicture (*whole)(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
    // Reduced to cover the request's size, where the format can be; null where it is always
    // held whole.
    ReducedImage (*reduced)(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
    // How many frames; null for a format of stills.
    int (*frames)(std::span<const std::uint8_t> bytes);
    // A player of its frames; null where the room plays none (Qt's own player plays a GIF).
    std::unique_ptr<FramePlayer> (*player)(std::span<const std::uint8_t> bytes,
                                           const DecodeRequest& request);
    // Its decode and frame count touch no Qt object (Qt's readers are objects), so they may
    // run on a thread other than the main one.
    bool any_thread;
};

} // namespace tk
