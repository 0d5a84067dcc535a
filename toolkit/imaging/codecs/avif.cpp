// AVIF through libavif: the still image, held reduced where the colour steps read all its bits,
// how many frames a sequence has, its first one where libheif, which reads no sequences, has no
// still image to give, and the frames one after another, in the screen's colours as the colour
// box says.
#include "toolkit/imaging/codecs/avif_rows.h"
#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/codecs/heif_item.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/colour/shown_average.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/turns.h"

#include <QTransform>

#include <avif/avif.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace tk {

namespace {

// libavif writes 32-bit QRgb values itself in this order, non-premultiplied.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr avifRGBFormat qrgb_layout = AVIF_RGB_FORMAT_BGRA;
#else
constexpr avifRGBFormat qrgb_layout = AVIF_RGB_FORMAT_ARGB;
#endif

struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderDeleter>;

// A decoder that has read the file's structure, or null, which decodes with as many threads of
// dav1d's; they end with the decoder. It reads the sequence where the file has one, else the
// still image, or only the still image. The bytes must outlive it.
Decoder parsed(std::span<const std::uint8_t> bytes, int threads = 1,
               avifDecoderSource source = AVIF_DECODER_SOURCE_AUTO)
{
    Decoder decoder(avifDecoderCreate());
    if (!decoder) {
        return nullptr;
    }
    decoder->maxThreads = threads;
    decoder->requestedSource = source;
    decoder->strictFlags = AVIF_STRICT_DISABLED; // as lenient as libheif, which reads the stills
    decoder->imageSizeLimit = static_cast<std::uint32_t>(max_picture_pixels);
    decoder->imageDimensionLimit = static_cast<std::uint32_t>(max_picture_side);
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    if (avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK ||
        !within_limits(decoder->image->width, decoder->image->height)) {
        return nullptr;
    }
    // The AV1 data may code frames larger than the file declares, and dav1d would decode them
    // whole. It refuses a frame of more pixels than the limit that it gets when libavif
    // creates it, on the first frame: the declared picture's pixels, or those of a grid's
    // tile as phones write them (512 x 512) twice over a side, which a small picture may fill
    // in part.
    constexpr std::uint32_t largest_tile = 1024 * 1024;
    decoder->imageSizeLimit =
        std::max(decoder->image->width * decoder->image->height, largest_tile);
    return decoder;
}

// The ICC profile, else the code points of the nclx box, which may name high dynamic range.
struct FrameColours {
    ColourDescription colour;
    HdrDescription high;
    bool hdr = false;
};

FrameColours colours_of(const avifImage& frame)
{
    FrameColours colours;
    if (frame.icc.size > 0 && frame.icc.size <= max_profile_bytes) {
        colours.colour.icc.assign(frame.icc.data, frame.icc.data + frame.icc.size);
    } else {
        colours.colour.primaries =
            h273_colours(frame.colorPrimaries, frame.transferCharacteristics);
        colours.hdr = h273_hdr(frame.colorPrimaries, frame.transferCharacteristics, colours.high);
    }
    return colours;
}

// True where the frame's samples go through the deep or HDR step, at 16 bits.
bool read_deep(const avifImage& frame, const FrameColours& colours)
{
    return colours.hdr || (frame.depth > 8 && !colours.colour.empty());
}

// The Exif orientation (1 to 8) that the frame's rotation (anticlockwise) and mirror, made in
// that order, come to.
int orientation_of(const avifImage& frame)
{
    const std::uint32_t anticlockwise =
        (frame.transformFlags & AVIF_TRANSFORM_IROT) != 0 ? frame.irot.angle % 4 : 0;
    // Indexed by the quarter turns clockwise, then by none, left to right (imir mode 1) and top
    // to bottom (mode 0).
    constexpr std::array<std::array<int, 3>, 4> orientations{
        {{1, 2, 4}, {6, 5, 7}, {3, 4, 2}, {8, 7, 5}}};
    const std::size_t mirror = (frame.transformFlags & AVIF_TRANSFORM_IMIR) == 0 ? 0
                               : frame.imir.mode == 1                            ? 1
                                                                                 : 2;
    return orientations[(4 - anticlockwise) % 4][mirror];
}

// The frame's samples in 16-bit RGBA, turned into the screen's colours by the deep or HDR step;
// at a reduction above 1, averaged over blocks first, where they show alike.
QImage deep_frame(const avifImage& frame, const FrameColours& colours, int reduction,
                  const DecodeRequest& request)
{
    const auto step = [&colours, &request](const DeepSamples& samples) {
        return colours.hdr ? hdr_to_screen(samples, colours.high, request)
                           : deep_to_screen(samples, colours.colour, request);
    };
    std::vector<std::uint16_t> samples;
    if (reduction > 1) {
        try {
            const ShownCurve curve(step);
            samples = averaged_rows(frame, curve, reduction, request.threads);
        } catch (const std::bad_alloc&) {
            return {};
        }
        const auto k = static_cast<std::uint32_t>(reduction);
        const std::uint32_t width = (frame.width + k - 1) / k;
        return samples.empty() ? QImage()
                               : step({samples.data(), static_cast<int>(width),
                                       static_cast<int>((frame.height + k - 1) / k),
                                       std::size_t{3} * width, 3, 16});
    }
    // An opaque frame in RGB: the steps have no alpha to read.
    const int channels = frame.alphaPlane != nullptr ? 4 : 3;
    // One too large to map each pixel is tone mapped a strip of rows at a time as they come.
    if (colours.hdr && channels == 3 &&
        std::int64_t{frame.width} * frame.height > most_pixels_mapped_each) {
        try {
            const HdrRows rows(colours.high, 65535, request.threads);
            QImage image =
                turned_rows(frame, request.threads,
                            [&rows](const std::uint16_t* words, QRgb* pixels, std::size_t width) {
                                rows.turn(words, 3, width, pixels);
                            });
            if (!image.isNull()) {
                to_screen(image, {}, request);
            }
            return image;
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
    samples = converted_rows(frame, channels, request.threads);
    if (samples.empty()) {
        return {};
    }
    return step({samples.data(), static_cast<int>(frame.width), static_cast<int>(frame.height),
                 static_cast<std::size_t>(channels) * frame.width, channels, 16});
}

// The frame just decoded, of these colours, cut to its clean aperture and upright as its
// rotation and mirror say, in the order that the container applies them: cut, turned, mirrored.
// Samples of 8 bits come in the file's colours, with their description. At a reduction above 1
// it comes reduced, and must have no clean aperture.
CodecPicture frame_picture(const avifDecoder& decoder, FrameColours colours,
                           const DecodeRequest& request, int reduction = 1)
{
    const avifImage& frame = *decoder.image;
    if (!within_limits(frame.width, frame.height)) {
        return {};
    }
    ColourDescription colour;
    bool in_file_colours = false;
    QImage image;
    // Samples of more than 8 bits keep them where a colour step reads them; PQ and HLG are
    // tone mapped at whatever depth.
    if (read_deep(frame, colours)) {
        image = deep_frame(frame, colours, reduction, request);
    } else {
        // Without alpha libavif fills the alpha bytes opaque, as Format_RGB32 wants them.
        image = QImage(static_cast<int>(frame.width), static_cast<int>(frame.height),
                       decoder.alphaPresent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull()) {
            return {};
        }
        colour = std::move(colours.colour);
        avifRGBImage rgb{};
        avifRGBImageSetDefaults(&rgb, &frame);
        rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
        rgb.format = qrgb_layout;
        rgb.depth = 8;
        rgb.pixels = image.bits();
        rgb.rowBytes = static_cast<std::uint32_t>(image.bytesPerLine());
        if (avifImageYUVToRGB(&frame, &rgb) != AVIF_RESULT_OK) {
            return {};
        }
        in_file_colours = true;
    }
    if (image.isNull()) {
        return {};
    }
    if ((frame.transformFlags & AVIF_TRANSFORM_CLAP) != 0) {
        // libavif's reading of the box keeps to the rules of its fractions and refuses, without
        // overflow, a crop that is not of whole pixels within the frame or that splits a
        // subsampled chroma pixel; such a box is ignored.
        avifCropRect crop{};
        avifDiagnostics diagnostics{};
        if (avifCropRectConvertCleanApertureBox(&crop, &frame.clap, frame.width, frame.height,
                                                frame.yuvFormat, &diagnostics) == AVIF_TRUE) {
            image = image.copy(static_cast<int>(crop.x), static_cast<int>(crop.y),
                               static_cast<int>(crop.width), static_cast<int>(crop.height));
        }
    }
    if ((frame.transformFlags & AVIF_TRANSFORM_IROT) != 0 && frame.irot.angle % 4 != 0) {
        image = image.transformed(QTransform().rotate(-90.0 * (frame.irot.angle % 4)));
    }
    if ((frame.transformFlags & AVIF_TRANSFORM_IMIR) != 0) {
        image = image.mirrored(frame.imir.mode == 1, frame.imir.mode == 0);
    }
    return {std::move(image), in_file_colours, std::move(colour), Stored::rgb, 1, {}, {}};
}

// The frame just decoded, in the colours of the request's screen.
QImage current_frame(const avifDecoder& decoder, const DecodeRequest& request)
{
    CodecPicture frame = frame_picture(decoder, colours_of(*decoder.image), request);
    if (frame.in_file_colours) {
        ColourStep(frame.colours, frame.stored, request).apply(frame.image);
    }
    return std::move(frame.image);
}

// Plays the frames in order, over again forever: libavif 0.11 reads no count of repetitions.
// Each frame is turned into the colours of the screen it was asked for; dav1d decodes on one
// thread, since the decoder outlives the call, and the steps after it on the threads asked.
class AvifFrames final : public FramePlayer {
public:
    AvifFrames(Decoder decoder, const DecodeRequest& request)
        : decoder_(std::move(decoder)), screen_(request.screen.begin(), request.screen.end()),
          threads_(request.threads)
    {
    }

    QImage next(int& delay_ms) override
    {
        if (decoder_->imageIndex + 1 >= decoder_->imageCount) {
            if (avifDecoderReset(decoder_.get()) != AVIF_RESULT_OK) {
                return {};
            }
        }
        if (avifDecoderNextImage(decoder_.get()) != AVIF_RESULT_OK) {
            return {};
        }
        delay_ms = shown_delay_ms(decoder_->imageTiming.duration * 1000);
        return current_frame(*decoder_, {{}, screen_, threads_});
    }

private:
    Decoder decoder_;
    std::vector<std::uint8_t> screen_;
    int threads_;
};

} // namespace

int avif_frame_count(std::span<const std::uint8_t> bytes)
{
    const Decoder decoder = parsed(bytes);
    return decoder ? decoder->imageCount : 0;
}

CodecPicture decode_avif_still(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    clear_vector_registers();
    const Decoder decoder = parsed(bytes, request.threads, AVIF_DECODER_SOURCE_PRIMARY_ITEM);
    if (!decoder) {
        return {};
    }
    if (avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        return {};
    }
    const avifImage& frame = *decoder->image;
    FrameColours colours = colours_of(frame);
    // A still's light levels are said by its container, where libavif 0.11 does not read them.
    if (colours.hdr) {
        const double peak_nits = primary_item_facts(bytes).peak_nits;
        if (peak_nits > 0) {
            colours.high.peak_nits = peak_nits;
        }
    }
    const int orientation = orientation_of(frame);
    // An opaque, uncut still whose samples the steps read at 16 bits, too large for them to turn
    // whole, is averaged first, at the largest reduction at which it still covers the size
    // asked for.
    const QSize stored(static_cast<int>(frame.width), static_cast<int>(frame.height));
    const int reduction =
        read_deep(frame, colours) && !decoder->alphaPresent &&
                (frame.transformFlags & AVIF_TRANSFORM_CLAP) == 0 && !request.cover.isEmpty() &&
                std::int64_t{frame.width} * frame.height > request.most_turned_whole
            ? largest_covering_reduction(stored, request.cover, orientation)
            : 1;
    CodecPicture still = frame_picture(*decoder, std::move(colours), request, reduction);
    if (!decoder->alphaPresent) {
        still.image = still.image.convertToFormat(QImage::Format_RGB32);
    }
    if (reduction > 1 && !still.image.isNull()) {
        const QSize held = still.image.size();
        still.reduction = reduction;
        still.natural = orientation >= 5 ? stored.transposed() : stored;
        still.offset = reduced_offset(stored, orientation >= 5 ? held.transposed() : held,
                                      reduction, orientation);
    }
    return still;
}

QImage decode_avif(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    clear_vector_registers();
    const Decoder decoder = parsed(bytes, request.threads);
    if (!decoder || avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        return {};
    }
    QImage first = current_frame(*decoder, request);
    return decoder->alphaPresent ? first : first.convertToFormat(QImage::Format_RGB32);
}

std::unique_ptr<FramePlayer> play_avif(std::span<const std::uint8_t> bytes,
                                       const DecodeRequest& request)
{
    // One thread: the player and its decoder outlive this call, and dav1d's threads would too.
    Decoder decoder = parsed(bytes);
    if (!decoder || decoder->imageCount < 2) {
        return nullptr;
    }
    return std::make_unique<AvifFrames>(std::move(decoder), request);
}

} // namespace tk
