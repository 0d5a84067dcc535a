// AVIF through libavif: the still image of standard dynamic range, how many frames a sequence
// has, its first one where libheif, which reads no sequences, has no still image to give, and
// the frames one after another, in the screen's colours as the colour box says.
#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/threads.h"

#include <QTransform>

#include <avif/avif.h>

#include <algorithm>
#include <memory>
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

// The frame just decoded, cut to its clean aperture and upright as its rotation and mirror
// say, in the order that the container applies them: cut, turned, mirrored. Samples of 8 bits
// come in the file's colours, with their description.
CodecPicture frame_picture(const avifDecoder& decoder, const DecodeRequest& request)
{
    const avifImage& frame = *decoder.image;
    if (!within_limits(frame.width, frame.height)) {
        return {};
    }
    // Without alpha libavif fills the alpha bytes opaque, as Format_RGB32 wants them.
    QImage image(static_cast<int>(frame.width), static_cast<int>(frame.height),
                 decoder.alphaPresent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    auto [colour, high, hdr] = colours_of(frame);
    bool in_file_colours = false;
    avifRGBImage rgb{};
    avifRGBImageSetDefaults(&rgb, &frame);
    // Each chroma sample stands for the pixels it covers, as libheif, which decodes the other
    // formats of this kind, takes it.
    rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
    // Samples of more than 8 bits keep them where a colour step reads them; PQ and HLG are
    // tone mapped at whatever depth.
    if (hdr || (frame.depth > 8 && !colour.empty())) {
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.depth = 16;
        const QSize size = image.size();
        image = QImage(); // the steps make their own
        std::vector<std::uint16_t> samples;
        if (!allocated(samples, std::size_t{4} * frame.width * frame.height)) {
            return {};
        }
        rgb.pixels = reinterpret_cast<std::uint8_t*>(samples.data());
        rgb.rowBytes = 8 * frame.width;
        if (avifImageYUVToRGB(&frame, &rgb) != AVIF_RESULT_OK) {
            return {};
        }
        const DeepSamples deep{
            samples.data(), size.width(), size.height(), std::size_t{4} * frame.width, 4, 16};
        image = hdr ? hdr_to_screen(deep, high, request) : deep_to_screen(deep, colour, request);
        colour = {};
    } else {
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
    return {std::move(image), in_file_colours, std::move(colour), Stored::rgb};
}

// The frame just decoded, in the colours of the request's screen.
QImage current_frame(const avifDecoder& decoder, const DecodeRequest& request)
{
    CodecPicture frame = frame_picture(decoder, request);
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
    if (colours_of(*decoder->image).hdr || avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        return {};
    }
    CodecPicture still = frame_picture(*decoder, request);
    if (!decoder->alphaPresent) {
        still.image = still.image.convertToFormat(QImage::Format_RGB32);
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
