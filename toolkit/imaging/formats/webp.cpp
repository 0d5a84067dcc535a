// WebP decoding through libwebp: still pictures, whole or reduced as they decode, the first
// frame of an animation, and the frames of an animation one after another, turned upright as
// the EXIF chunk says, with the step into the screen's colours that the ICCP chunk describes.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/threads.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace tk {

namespace {

// libwebp writes 32-bit QRgb values itself in this order, non-premultiplied.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr WEBP_CSP_MODE qrgb_layout = MODE_BGRA;
#else
constexpr WEBP_CSP_MODE qrgb_layout = MODE_ARGB;
#endif

WebPData webp_data(std::span<const std::uint8_t> bytes)
{
    return {bytes.data(), bytes.size()};
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
using Demux = std::unique_ptr<WebPDemuxer, DemuxDeleter>;
using AnimDecoder = std::unique_ptr<WebPAnimDecoder, AnimDeleter>;

// What the container says of the picture, told before anything of picture size exists.
struct Shape {
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool animated = false; // stored as an animation, of one frame or more
    int frames = 0;
    int orientation = 1;
    ColourDescription colour;
};

Shape shape_of(std::span<const std::uint8_t> bytes)
{
    const WebPData data = webp_data(bytes);
    const Demux demux(WebPDemux(&data));
    if (!demux) {
        return {};
    }
    Shape shape;
    shape.width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    shape.height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    shape.frames = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    shape.alpha = (flags & ALPHA_FLAG) != 0;
    shape.animated = (flags & ANIMATION_FLAG) != 0;
    WebPChunkIterator chunk{};
    if ((flags & EXIF_FLAG) != 0 && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk) != 0) {
        shape.orientation = exif_orientation({chunk.chunk.bytes, chunk.chunk.size});
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if ((flags & ICCP_FLAG) != 0 && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk) != 0) {
        if (chunk.chunk.size <= max_profile_bytes) {
            shape.colour.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        }
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    return shape;
}

AnimDecoder animation_decoder(std::span<const std::uint8_t> bytes)
{
    WebPAnimDecoderOptions options{};
    if (WebPAnimDecoderOptionsInit(&options) == 0) {
        return nullptr;
    }
    options.color_mode = qrgb_layout;
    options.use_threads = 0;
    const WebPData data = webp_data(bytes);
    return AnimDecoder(WebPAnimDecoderNew(&data, &options));
}

// The decoder's canvas, which it owns and overwrites with the next frame. Where no frame has
// drawn yet the canvas is transparent, whatever the file says of alpha.
QImage copy_canvas(const std::uint8_t* canvas, const Shape& shape)
{
    const QImage view(canvas, shape.width, shape.height, static_cast<qsizetype>(shape.width) * 4,
                      QImage::Format_ARGB32);
    return view.copy();
}

// The picture upright, with the step into the screen's colours.
StoredPicture upright_stored(QImage image, const Shape& shape, const DecodeRequest& request)
{
    return stored_in(upright(std::move(image), shape.orientation),
                     ColourStep(shape.colour, Stored::rgb, request));
}

// A size divided by the divisor across and down, rounded up.
QSize divided(QSize size, int divisor)
{
    return {(size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor};
}

// The size a still picture is decoded at in full: its own, or reduced by 2, 4 or 8 where that
// is over the limits (WebP allows 16383 x 16383); empty where even 8 is too little.
QSize full_size(const Shape& shape)
{
    QSize size(shape.width, shape.height);
    for (const int divisor : {2, 4, 8}) {
        if (within_limits(size.width(), size.height())) {
            break;
        }
        size = divided(QSize(shape.width, shape.height), divisor);
    }
    return within_limits(size.width(), size.height()) ? size : QSize();
}

// A still picture straight into the image's pixels, at the size asked for: libwebp shrinks it
// while it decodes, each new pixel the average of the area under it, before the colour
// conversion, so that only the new pixels are converted.
QImage decode_still(std::span<const std::uint8_t> bytes, const Shape& shape, QSize size,
                    int threads)
{
    WebPDecoderConfig config{};
    if (size.isEmpty() || WebPInitDecoderConfig(&config) == 0) {
        return {};
    }
    QImage image(size, shape.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    config.options.use_scaling = size != QSize(shape.width, shape.height) ? 1 : 0;
    // libwebp filters rows on a second thread while it decodes the next; it ends with the call.
    config.options.use_threads = threads > 1 ? 1 : 0;
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
    config.output.colorspace = qrgb_layout;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    config.output.u.RGBA.size = static_cast<std::size_t>(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? image : QImage();
}

// Plays an animation's frames in order, over again as often as the file says (0: forever),
// each in the colours of the screen it was asked for.
class WebpFrames final : public FramePlayer {
public:
    WebpFrames(AnimDecoder decoder, const Shape& shape, std::uint32_t loops,
               const DecodeRequest& request)
        : decoder_(std::move(decoder)), shape_(shape), loops_(loops),
          screen_(request.screen.begin(), request.screen.end()), threads_(request.threads)
    {
    }

    QImage next(int& delay_ms) override
    {
        if (WebPAnimDecoderHasMoreFrames(decoder_.get()) == 0) {
            ++loops_done_;
            if (loops_ != 0 && loops_done_ >= loops_) {
                return {};
            }
            WebPAnimDecoderReset(decoder_.get());
            last_timestamp_ = 0;
        }
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (WebPAnimDecoderGetNext(decoder_.get(), &canvas, &timestamp) == 0) {
            return {};
        }
        delay_ms = shown_delay_ms(timestamp - last_timestamp_);
        last_timestamp_ = timestamp;
        return shown(upright_stored(copy_canvas(canvas, shape_), shape_, {{}, screen_, threads_}));
    }

private:
    AnimDecoder decoder_;
    Shape shape_;
    std::uint32_t loops_;
    std::vector<std::uint8_t> screen_;
    int threads_;
    std::uint32_t loops_done_ = 0;
    int last_timestamp_ = 0;
};

// The first frame of the picture that the container describes so, at its full size.
StoredPicture decode_whole(std::span<const std::uint8_t> bytes, const Shape& shape,
                           const DecodeRequest& request)
{
    if (shape.frames < 1) {
        return {};
    }
    // libwebp's still decoder refuses an animation's chunks, even around a single frame.
    if (!shape.animated) {
        return upright_stored(decode_still(bytes, shape, full_size(shape), request.threads), shape,
                              request);
    }
    // The decoder keeps whole canvases of the full size: no reduction for an animation.
    if (!within_limits(shape.width, shape.height)) {
        return {};
    }
    const AnimDecoder decoder = animation_decoder(bytes);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!decoder || WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0) {
        return {};
    }
    return upright_stored(copy_canvas(canvas, shape), shape, request);
}

} // namespace

StoredPicture decode_webp(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    return decode_whole(bytes, shape_of(bytes), request);
}

ReducedImage decode_webp_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    const Shape shape = shape_of(bytes);
    QSize cover = request.cover;
    const QSize full = full_size(shape);
    if (shape.orientation >= 5) {
        cover.transpose();
    }
    // The largest reduction at which the held pixels still number half as many again as cover's
    // across and down: held pixels of about the size of the shown ones would each straddle two
    // of them (a phone's photo: 41 dB against the area average, 38 at the largest that covers).
    // An animation's frames are decoded whole, and so is a picture with alpha: libwebp averages
    // a lossy one's colours unweighted by their alpha, which darkens the edges of what shows.
    const bool whole = shape.frames < 1 || shape.animated || shape.alpha;
    const auto reduction = static_cast<int>(
        whole || full.isEmpty() || cover.isEmpty()
            ? 1
            : std::min(2 * std::int64_t{full.width()} / (3 * std::int64_t{cover.width()}),
                       2 * std::int64_t{full.height()} / (3 * std::int64_t{cover.height()})));
    if (reduction < 2) {
        StoredPicture picture = decode_whole(bytes, shape, request);
        const QSize natural = picture.image.size();
        return {std::move(picture.image), natural, 1, {}, std::move(picture.colours)};
    }
    StoredPicture picture = upright_stored(
        decode_still(bytes, shape, divided(full, reduction), request.threads), shape, request);
    if (picture.image.isNull()) {
        return {};
    }
    const QSize natural = shape.orientation >= 5 ? full.transposed() : full;
    return {std::move(picture.image), natural, reduction, {}, std::move(picture.colours), true};
}

int webp_frame_count(std::span<const std::uint8_t> bytes)
{
    return sniff_format(bytes) == PictureFormat::webp ? shape_of(bytes).frames : 0;
}

std::unique_ptr<FramePlayer> play_webp(std::span<const std::uint8_t> bytes,
                                       const DecodeRequest& request)
{
    const Shape shape = shape_of(bytes);
    if (shape.frames < 2 || !within_limits(shape.width, shape.height)) {
        return nullptr;
    }
    AnimDecoder decoder = animation_decoder(bytes);
    WebPAnimInfo info{};
    if (!decoder || WebPAnimDecoderGetInfo(decoder.get(), &info) == 0) {
        return nullptr;
    }
    return std::make_unique<WebpFrames>(std::move(decoder), shape, info.loop_count, request);
}

} // namespace tk
