// Picture decoding by content, within fixed limits, into Qt images.
//
// Every decoder here takes untrusted bytes: it never reads or writes outside its
// buffers, checks sizes in 64-bit arithmetic before any pixel buffer is allocated,
// and gives a null QImage for anything it does not take.
#pragma once

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

namespace tk {

enum class PictureFormat : std::uint8_t {
    unknown,
    jpeg,
    png,
    bmp,
    gif,
    ico,
    cur,
    pcx,
    heif, // HEIF and AVIF: an ISO media file of images
    webp,
    jxl,
};

inline constexpr std::int64_t max_picture_pixels = 100'000'000;
inline constexpr std::int64_t max_picture_side = 32768;

// The format the bytes hold, told from their first bytes only.
PictureFormat sniff_format(std::span<const std::uint8_t> bytes);

// True when a picture of this size may be decoded (both sides >= 1). Inline, as the photo
// codecs' module, which cannot call into the program, checks its pictures with it too.
inline bool within_limits(std::int64_t width, std::int64_t height)
{
    // Each side is bounded first, so the product cannot overflow.
    return width >= 1 && height >= 1 && width <= max_picture_side && height <= max_picture_side &&
           width * height <= max_picture_pixels;
}

// The first frame of the picture, as Format_RGB32 (opaque) or Format_ARGB32;
// a null image when the bytes are empty, of no supported format, over the
// limits, or undecodable.
QImage decode_image(std::span<const std::uint8_t> bytes);

// A picture decoded with fewer pixels than it has: image is the whole picture reduced
// `reduction` times across and down, natural the size that decode_image gives it. Where a side
// is no multiple of the reduction, one pixel at an end stands for less: the one at the far end,
// or (where the picture is turned or mirrored upright) the first, and then offset says how many
// natural pixels of it lie before the picture.
struct ReducedImage {
    QImage image;
    QSize natural;
    int reduction = 1;
    QPoint offset;
};
// As decode_image, except that a JPEG comes at the largest reduction (2, 4 or 8) at which it
// still has at least cover's pixels across and down, upright; an empty cover asks for none.
ReducedImage decode_reduced(std::span<const std::uint8_t> bytes, QSize cover);

// The number of frames of a picture: more than 1 for an animated GIF, WebP or AVIF sequence,
// 1 for any other picture; the single-format counts give 0 for another format.
int frame_count(std::span<const std::uint8_t> bytes);
int gif_frame_count(std::span<const std::uint8_t> bytes);
int webp_frame_count(std::span<const std::uint8_t> bytes);

// The frames of an animated picture in order, over again as often as the file says.
class FramePlayer {
public:
    FramePlayer() = default;
    FramePlayer(const FramePlayer&) = delete;
    FramePlayer& operator=(const FramePlayer&) = delete;
    virtual ~FramePlayer() = default;
    // The next frame, upright, and how long it stays in milliseconds; a null image when the
    // animation has ended or its data fails.
    virtual QImage next(int& delay_ms) = 0;
};
// A player of an animated WebP or AVIF sequence, whose bytes must outlive it; null for
// anything else (Qt's own player plays a GIF).
std::unique_ptr<FramePlayer> play_frames(std::span<const std::uint8_t> bytes);
std::unique_ptr<FramePlayer> play_webp(std::span<const std::uint8_t> bytes);
// How long a frame that asks for this many milliseconds stays: as browsers and Qt's GIF player
// do, 100 ms for 10 ms or less (or a duration that is not a number); at most a day, since a
// file may ask for more milliseconds than an int holds. Inline for the module, as above.
inline int shown_delay_ms(double asked_ms)
{
    constexpr double shortest_ms = 10;
    constexpr int for_shortest_ms = 100;
    constexpr int longest_ms = 24 * 60 * 60 * 1000;
    // Written so that a duration that is not a number counts as a short one.
    if (!(asked_ms > shortest_ms)) {
        return for_shortest_ms;
    }
    return static_cast<int>(std::min(asked_ms, double{longest_ms}));
}

// The orientation (1 to 8) that an Exif block records in its first IFD: 1 when there is none
// or the block is malformed. The block starts with its TIFF header, or with "Exif\0\0".
int exif_orientation(std::span<const std::uint8_t> exif);
// The stored picture turned and mirrored as an Exif orientation says.
QImage upright(QImage image, int orientation);

// True when every chunk of a PNG up to IEND lies within the bytes. libpng allocates a
// chunk's stated length before it reads the chunk, so this runs before libpng sees them.
bool png_chunks_within(std::span<const std::uint8_t> png);

// The single-format decoders behind decode_image.
QImage decode_jpeg(std::span<const std::uint8_t> bytes);
ReducedImage decode_jpeg_reduced(std::span<const std::uint8_t> bytes, QSize cover);
QImage decode_png(std::span<const std::uint8_t> bytes);
QImage decode_pcx(std::span<const std::uint8_t> bytes);
QImage decode_webp(std::span<const std::uint8_t> bytes);
QImage decode_with_qt(std::span<const std::uint8_t> bytes, PictureFormat format);

} // namespace tk
