// The imaging room: from a file's bytes to upright pixels, and pixels brought to a size.
//
// What it does, and all that the other rooms may rely on:
//  - tells a picture's format from its first bytes, whatever its name says;
//  - decodes JPEG, PNG, PCX, WebP, BMP, GIF, ICO and CUR here, HEIF, AVIF and JPEG XL through
//    the photo codecs' module, which it loads on the first picture of theirs;
//  - lets a decoding library spread one picture over the machine's cores (threads.h), each of
//    its threads ended before the call that started it returns, and reads the program's own
//    JPEGs on another thread while the window is made;
//  - takes every byte as hostile: checks sizes before any pixel buffer exists, never reads or
//    writes outside its buffers, and gives a null picture for anything it does not take;
//  - hands every picture out upright, as a photo viewer shows it, in the screen's colours
//    (sRGB, or the screen's own profile when the caller names one) as its file describes them,
//    except the program's own pictures, which stay as drawn;
//  - holds a big JPEG with no more pixels than the size it must cover, which the caller names,
//    and decodes its natural-size pixels again, once, only when they are asked for;
//  - shrinks pictures by averaging the area under each pixel, and writes 24-bit BMP files.
// It knows nothing of windows, controls or the desktop.
#pragma once

#include "toolkit/imaging/frame_player.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/picture_bytes.h"
#include "toolkit/imaging/request.h"

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace tk {

class ColourStep;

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

// The format the bytes hold, told from their first bytes only, and its row of the table of
// formats (null for none).
struct FormatRow;
PictureFormat sniff_format(std::span<const std::uint8_t> bytes);
const FormatRow* format_row(std::span<const std::uint8_t> bytes);
// True when the row's decode touches no Qt object, so that it may run off the main thread.
bool decodes_on_any_thread(const FormatRow* row);

// True when the ICC profile describes a screen that pictures can be turned for; a request's
// profile of any other kind counts as sRGB's (the colour step's, declared here for the window).
bool describes_a_screen(std::span<const std::uint8_t> icc);
// A picture of sRGB numbers decoded elsewhere (a frame of Qt's GIF player) in the colours of
// the request's screen, in place.
void to_screen_colours(QImage& picture, const DecodeRequest& request);

// The first frame of the picture whole, as Format_RGB32 (opaque) or Format_ARGB32, in the
// colours of the request's screen; a null image when the bytes are empty, of no supported
// format, over the limits, or undecodable.
QImage decode_image(std::span<const std::uint8_t> bytes, const DecodeRequest& request);

// The program's own pictures (its skin): as decode_image decodes them for an sRGB screen,
// their numbers as drawn whatever the screen's colours. On the main thread.
QImage decode_as_drawn(std::span<const std::uint8_t> bytes);
// Reads the JPEGs among the program's own pictures (its skin, the picture it shows first) on a
// thread of its own into plain memory, while the caller goes on: decode_as_drawn, and
// decode_reduced where the cover asks for no reduction, then finish what was read of the same
// bytes, waiting for the thread where it is still reading. The thread touches no Qt object and
// ends with this object; what it read stays, once for each picture, until the next read-ahead.
class OwnPicturesReadAhead {
public:
    explicit OwnPicturesReadAhead(std::vector<std::span<const std::uint8_t>> pictures);
    ~OwnPicturesReadAhead();
    OwnPicturesReadAhead(const OwnPicturesReadAhead&) = delete;
    OwnPicturesReadAhead& operator=(const OwnPicturesReadAhead&) = delete;

private:
    std::thread thread_;
};

// A picture decoded with fewer pixels than it has: image is the whole picture reduced
// `reduction` times across and down, natural the size that decode_image gives it. Where a side
// is no multiple of the reduction, one pixel at an end stands for less: the one at the far end,
// or (where the picture is turned or mirrored upright) the first, and then offset says how many
// natural pixels of it lie before the picture. Or, where evenly holds, the natural pixels of a
// side are spread evenly over the held ones, of which there are as many as above.
struct ReducedImage {
    QImage image;
    QSize natural;
    int reduction = 1;
    QPoint offset;
    // The step that turns image's numbers (its file's colours) into the screen's, left for
    // whatever is shown of it; null when they were turned as they were decoded.
    std::shared_ptr<const ColourStep> colours;
    bool evenly = false;
};
// As decode_image, except that a picture may come reduced, upright (an empty cover asks for
// no reduction): a JPEG at the largest reduction (2, 4 or 8) at which it still has at least
// cover's pixels across and down; a PNG whose samples are turned at their full depth (16 bits
// that a description turns, PQ, HLG) at the largest whole one at which it still has as many,
// each held pixel the average of its block; an opaque still WebP at the largest whole one at
// which it has at least half as many again, spread evenly. A picture held whole may come in its
// file's colours, with the step still to come.
ReducedImage decode_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request);
// The same, of bytes whose row is known.
ReducedImage decode_reduced(const FormatRow* row, std::span<const std::uint8_t> bytes,
                            const DecodeRequest& request);

// The number of frames of a picture: more than 1 for an animated GIF, WebP or AVIF sequence,
// 1 for any other picture, 0 for bytes that are no picture.
int frame_count(const FormatRow* row, std::span<const std::uint8_t> bytes);
// A player of an animated WebP or AVIF sequence of the format, whose bytes must outlive it;
// null for anything else (Qt's own player plays a GIF).
std::unique_ptr<FramePlayer> play_frames(PictureFormat format, std::span<const std::uint8_t> bytes,
                                         const DecodeRequest& request);

// A decoded picture, or a part of one. Its size is its natural size. Its pixels may be held
// reduced (a big JPEG, deep PNG or WebP decoded at a fraction of its size, which still covers
// every place that shows it); then the natural-size pixels are decoded again from the bytes the
// first time someone needs them, and kept. Held pixels may be in their file's colours: what is
// stretched from them is turned into the screen's, and all of them only when someone needs the
// natural-size pixels. It keeps what it needs to be shown in another screen's colours: its
// file's colours and their description where it holds them, else its bytes.
struct DecodedPicture {
    // Decoded for the request, whose screen and threads any later decode of the bytes keeps.
    DecodedPicture(ReducedImage decoded, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                   const DecodeRequest& request, int frames,
                   PictureFormat format = PictureFormat::unknown);
    // An opaque picture drawn from the natural-size pixels of a picture in the request's
    // screen's colours (a transparent picture over a canvas's colour, say), drawn again from it
    // whenever it is shown in another screen's colours.
    static std::shared_ptr<const DecodedPicture>
    drawn(std::shared_ptr<const DecodedPicture> source, const DecodeRequest& request,
          std::function<QImage(const QImage& natural)> draw);

    [[nodiscard]] bool is_null() const { return !whole_; }
    [[nodiscard]] QSize size() const { return area_.size(); }
    [[nodiscard]] int frame_count() const { return frame_count_; }
    [[nodiscard]] PictureFormat format() const { return format_; }
    // True when it holds all its natural-size pixels: decoded whole, or made since. Such a
    // picture covers any size, whatever colours its pixels are still in.
    [[nodiscard]] bool held_whole() const;
    // True when its natural-size pixels are at hand, in the screen's colours: held whole, and
    // nothing left to turn.
    [[nodiscard]] bool at_natural_size() const;
    // From now on the picture and every part of it are shown in the colours of this screen
    // (an ICC profile; empty for sRGB): pixels still in the file's colours take another step,
    // others are decoded again from the bytes or drawn again from their source, here and not in
    // a paint. Pixels made of no file stay as they are.
    void show_in(std::span<const std::uint8_t> screen) const;
    // From now on it keeps these bytes to decode again, instead of its own equal ones: a picture
    // decoded from one read of a file, dealt for another read of the same bytes, keeps one copy.
    void keep_bytes_of(const PictureBytes& same) const;
    // True when every pixel is opaque.
    [[nodiscard]] bool opaque() const { return whole_ && !whole_->image.hasAlphaChannel(); }
    // How many times fewer pixels across and down the picture holds than it has (1: none fewer).
    [[nodiscard]] int held_reduction() const
    {
        return !whole_ || held_whole() ? 1 : whole_->reduction;
    }
    // The picture's pixels at natural size, opaque or not as decoded (those of a part look onto
    // the whole's).
    [[nodiscard]] QImage natural() const;
    // The area (within the picture) as a picture of its own, sharing these pixels.
    [[nodiscard]] std::shared_ptr<const DecodedPicture> part(QRect area) const;
    // The picture stretched to a size, each pixel the average of the picture's area under it;
    // the picture's own pixels where the size is its natural size.
    [[nodiscard]] QImage stretched(QSize size) const;
    // From now on the held pixels cover the size (device pixels) that the whole picture is
    // shown at, at most: where they are reduced too far for it (the window has moved to a
    // screen of higher density), the bytes are decoded again at the reduction that covers it,
    // for every part of the picture at once. True when it decoded.
    bool cover(QSize size) const;

private:
    struct Whole;
    // Where this picture's area lies in the held pixels, held pixels.
    [[nodiscard]] QRectF held_area(const Whole& whole) const;
    // A picture stretched from the held pixels, in the screen's colours.
    [[nodiscard]] QImage in_screen_colours(QImage stretched) const;

    // The held pixels change only to cover more, or into a screen's colours; every part sees
    // the change.
    struct Whole {
        mutable QImage image; // reduced, or at natural size
        QSize natural;
        mutable int reduction = 1;
        mutable QPoint offset; // of the natural picture within the reduced one, natural pixels
        mutable bool evenly = false;                                    // as ReducedImage's
        mutable std::shared_ptr<const std::vector<std::uint8_t>> bytes; // to decode again; or null
        mutable std::vector<std::uint8_t> screen; // whose colours the picture is shown in
        mutable QSize cover;                      // that the held pixels were decoded for
        int threads = 1;
        mutable QImage natural_image;
        // The step from image's numbers (its file's colours) into the screen's; null once the
        // file's colours are gone.
        mutable std::shared_ptr<const ColourStep> colours;
        // For a picture drawn from another, the other and the drawing.
        std::shared_ptr<const DecodedPicture> source;
        std::function<QImage(const QImage&)> draw;
    };
    // The natural-size pixels decoded again from the bytes, in the screen's colours; the held
    // pixels stretched and turned where the decode fails.
    static QImage decoded_at_natural_size(const Whole& whole);
    std::shared_ptr<const Whole> whole_;
    QRect area_; // in the whole's natural pixels
    int frame_count_ = 0;
    PictureFormat format_ = PictureFormat::unknown;
};

// How many times a picture held reduced has been decoded again at its natural size, which
// takes as long as the first decode and more memory: a count for tests and benchmarks.
std::uint64_t natural_size_decodes();
// How many pixels of this room's pictures have been turned into the screen's colours: a count
// for tests.
std::uint64_t pixels_turned_to_screen();

// The picture the bytes hold, with pixels enough to cover the request's size (empty for
// natural size), in its screen's colours: decoded at most once per buffer, the result kept on
// the bytes.
std::shared_ptr<const DecodedPicture> decode_picture(const PictureBytes& bytes,
                                                     const DecodeRequest& request);
// The same, for bytes whose row of the table of formats is known already.
std::shared_ptr<const DecodedPicture>
decode_picture(const FormatRow* row, const PictureBytes& bytes, const DecodeRequest& request);
// Bytes whose decoded form is already known (a canvas image, say).
PictureBytes attach_decoded(PictureBytes bytes, std::shared_ptr<const DecodedPicture> picture);

// An image of an area of the picture that uses the picture's own pixels, keeping them alive as
// long as it is needed.
QImage window_onto(const QImage& picture, QRect area);
// The picture stretched to the size, each pixel the average of the area under it where it
// shrinks; the picture itself at its own size, and a null image for a null picture or size.
QImage resized(const QImage& picture, QSize size);
// The area of the picture (its edges may fall inside pixels) shrunk to the size, each pixel the
// average of the area under it.
QImage average_area(const QImage& picture, QRectF area, QSize size);

// The size of the file that encode_bmp24 writes for an image of that size.
std::size_t bmp24_size(int width, int height);
// A bottom-up BITMAPINFOHEADER file with 4-byte aligned rows; alpha is dropped.
std::vector<std::uint8_t> encode_bmp24(const QImage& image);

} // namespace tk
