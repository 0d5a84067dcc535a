// JPEG XL decoding through libjxl: the first frame, composed and turned upright as the
// codestream's orientation field says, at 8 bits per channel with the description of the
// colours libjxl gives them in (sRGB for a picture stored in XYB); HDR ones tone mapped.
#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/threads.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace tk {

namespace {

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

// True for a picture of high dynamic range (PQ or HLG colours), which libjxl is then asked to
// give in those colours, stored in its XYB colours or not; the peak is its intensity target,
// unless that is PQ's whole range, which encoders write when they know nothing better.
bool high_range(JxlDecoder* decoder, const JxlBasicInfo& info, HdrDescription& high)
{
    JxlColorEncoding original{};
    if (info.num_color_channels != 3 ||
        JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                           &original) != JXL_DEC_SUCCESS ||
        original.color_space != JXL_COLOR_SPACE_RGB ||
        (original.transfer_function != JXL_TRANSFER_FUNCTION_PQ &&
         original.transfer_function != JXL_TRANSFER_FUNCTION_HLG)) {
        return false;
    }
    // libjxl's transfer functions are numbered as H.273's, and so are its primaries of BT.709
    // and BT.2100; any others come as chromaticities.
    const JxlColorEncoding& c = original;
    const bool named = c.white_point == JXL_WHITE_POINT_D65 &&
                       (c.primaries == JXL_PRIMARIES_SRGB || c.primaries == JXL_PRIMARIES_2100);
    if (!named || !h273_hdr(c.primaries, c.transfer_function, high)) {
        high.transfer =
            c.transfer_function == JXL_TRANSFER_FUNCTION_PQ ? HdrTransfer::pq : HdrTransfer::hlg;
        high.xy = {c.white_point_xy[0],    c.white_point_xy[1],     c.primaries_red_xy[0],
                   c.primaries_red_xy[1],  c.primaries_green_xy[0], c.primaries_green_xy[1],
                   c.primaries_blue_xy[0], c.primaries_blue_xy[1]};
    }
    constexpr double pq_top_nits = 10000;
    if (info.intensity_target > 0 && info.intensity_target < pq_top_nits) {
        high.peak_nits = info.intensity_target;
    }
    if (info.uses_original_profile == JXL_FALSE) {
        JxlDecoderSetPreferredColorProfile(decoder, &original);
    }
    return true;
}

// Asks libjxl for sRGB where it can give it (a picture stored in its own XYB colours, which
// it would otherwise give as linear light), and tells what the pixels it gives are in:
// nothing for sRGB, else their ICC profile.
ColourDescription colour_of_pixels(JxlDecoder* decoder, const JxlBasicInfo& info)
{
    const bool grey = info.num_color_channels == 1;
    JxlColorEncoding srgb{};
    srgb.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    srgb.white_point = JXL_WHITE_POINT_D65;
    srgb.primaries = JXL_PRIMARIES_SRGB;
    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    srgb.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
    if (info.uses_original_profile == JXL_FALSE) {
        JxlDecoderSetPreferredColorProfile(decoder, &srgb);
    }
    JxlColorEncoding data{};
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           &data) == JXL_DEC_SUCCESS &&
        data.color_space == srgb.color_space && data.white_point == srgb.white_point &&
        (grey || data.primaries == srgb.primaries) &&
        data.transfer_function == srgb.transfer_function) {
        return {};
    }
    ColourDescription description;
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
            JXL_DEC_SUCCESS &&
        size > 0 && size <= max_profile_bytes) {
        description.icc.resize(size);
        if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                           description.icc.data(), size) != JXL_DEC_SUCCESS) {
            description.icc.clear();
        }
    }
    return description;
}

// libjxl holds each layer of a frame at the layer's own size, which its frame header may make
// far larger than the picture, and it routes nothing of picture size through a
// JxlMemoryManager (0.7 allocates only the decoder itself through one). So a first pass reads
// the headers alone, layer by layer up to the end of the first shown frame, the one that is
// decoded: libjxl skips a frame's data when no pixels are asked for, and reports every layer
// as a frame of its own when it composes none. A layer may reach past the picture, as encoders
// round a layer's sides up (to powers of two, say), but keeps within the limits and holds no
// more pixels than the picture twice as wide and twice as high.
bool layers_within_limits(std::span<const std::uint8_t> bytes)
{
    const std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    if (!decoder ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FRAME) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetCoalescing(decoder.get(), JXL_FALSE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        return false;
    }
    JxlDecoderCloseInput(decoder.get());
    std::uint64_t pixels = 0;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info{};
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                return false;
            }
            pixels = std::uint64_t{info.xsize} * info.ysize;
            break;
        }
        case JXL_DEC_FRAME: {
            JxlFrameHeader header{};
            const JxlLayerInfo& layer = header.layer_info;
            if (JxlDecoderGetFrameHeader(decoder.get(), &header) != JXL_DEC_SUCCESS ||
                !within_limits(layer.xsize, layer.ysize) ||
                std::uint64_t{layer.xsize} * layer.ysize > 4 * pixels) {
                return false;
            }
            if (header.duration > 0 || header.is_last == JXL_TRUE) {
                return true;
            }
            break;
        }
        default:
            return false;
        }
    }
}

// libjxl's RGBA bytes brought into Qt's order where they stand, in bands of rows on the cores:
// a copy would add the picture's size to the peak, and its page faults to the time. Qt's
// ARGB32 is the word 0xAARRGGBB; RGBA bytes read as a word are 0xAABBGGRR on a little-endian
// machine, where red and blue change places, and 0xRRGGBBAA on a big-endian one, which
// rotates right by a byte. One word at a time, which compilers turn into vector shuffles.
QImage in_qt_order(QImage rgba, bool alpha, int threads)
{
    std::uint8_t* const bits = rgba.bits();
    const auto stride = static_cast<std::size_t>(rgba.bytesPerLine());
    const auto width = static_cast<std::size_t>(rgba.width());
    in_bands(rgba.height(), std::int64_t{rgba.width()} * rgba.height(), threads,
             [=](int first, int end) {
                 // Held in a local: stores through a byte pointer could alias the closure's copy of
                 // the width, and a bound read again at every pixel keeps the loop from vectors.
                 const std::size_t count = width;
                 for (int y = first; y < end; ++y) {
                     std::uint8_t* const row = bits + stride * static_cast<std::size_t>(y);
                     for (std::size_t x = 0; x < count; ++x) {
                         std::uint32_t word = 0;
                         std::memcpy(&word, row + 4 * x, sizeof word);
                         if constexpr (std::endian::native == std::endian::little) {
                             word = (word & 0xFF00FF00U) | ((word >> 16) & 0xFFU) |
                                    ((word & 0xFFU) << 16);
                         } else {
                             word = std::rotr(word, 8);
                         }
                         std::memcpy(row + 4 * x, &word, sizeof word);
                     }
                 }
             });
    rgba.reinterpretAsFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return rgba;
}

} // namespace

CodecPicture decode_jxl(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    clear_vector_registers();
    if (!layers_within_limits(bytes)) {
        return {};
    }
    // The runner's threads start here and are joined when it goes, after the decoder.
    const int threads = request.threads;
    const std::unique_ptr<void, RunnerDeleter> runner(
        threads > 1 ? JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(threads))
                    : nullptr);
    const std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    if (!decoder ||
        (runner && JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner,
                                               runner.get()) != JXL_DEC_SUCCESS) ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                     JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        // Colours as stored, not multiplied by their alpha, as Qt's ARGB32 holds them.
        JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        return {};
    }
    // All the bytes are there: running out of them is an error, not a wait for more.
    JxlDecoderCloseInput(decoder.get());

    // RGBA in bytes is Qt's RGBA8888; libjxl turns gray into RGB and adds opaque alpha. A
    // picture of high dynamic range comes in 16-bit words instead, for its tone mapping.
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage image;
    std::vector<std::uint16_t> deep;
    JxlBasicInfo info{};
    ColourDescription colour;
    HdrDescription high;
    bool hdr = false;
    bool alpha = false;
    // Samples of more than 8 bits come as words where a step reads them: PQ and HLG, and
    // colours that a description turns.
    bool wide = false;
    for (;;) {
        // Between events: the picture's own decode is one event, the last.
        if (request.stopped()) {
            return {};
        }
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
                return {};
            }
            // libjxl turns the picture upright itself, and gives the sides as shown.
            const std::int64_t width = info.xsize;
            const std::int64_t height = info.ysize;
            alpha = info.alpha_bits > 0;
            // Checked before libjxl allocates anything of picture size.
            if (!within_limits(width, height)) {
                return {};
            }
            image =
                QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
            if (image.isNull()) {
                return {};
            }
            break;
        }
        case JXL_DEC_COLOR_ENCODING:
            hdr = high_range(decoder.get(), info, high);
            colour = hdr ? ColourDescription{} : colour_of_pixels(decoder.get(), info);
            wide = hdr || (info.bits_per_sample > 8 && info.num_color_channels == 3 &&
                           describes(colour, Stored::rgb));
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            if (wide && !image.isNull()) {
                format.data_type = JXL_TYPE_UINT16;
                image = QImage();
                if (!allocated(deep, std::size_t{4} * info.xsize * info.ysize)) {
                    return {};
                }
            }
            const std::size_t size =
                wide ? deep.size() * 2 : static_cast<std::size_t>(image.sizeInBytes());
            void* buffer = wide ? static_cast<void*>(deep.data()) : image.bits();
            std::size_t needed = 0;
            if ((wide ? deep.empty() : image.isNull()) ||
                JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != size ||
                JxlDecoderSetImageOutBuffer(decoder.get(), &format, buffer, needed) !=
                    JXL_DEC_SUCCESS) {
                return {};
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE: {
            // The first frame is the picture; an animation's later frames are not read.
            if (wide) {
                const DeepSamples samples{deep.data(),
                                          static_cast<int>(info.xsize),
                                          static_cast<int>(info.ysize),
                                          std::size_t{4} * info.xsize,
                                          4,
                                          16};
                QImage result = hdr ? hdr_to_screen(samples, high, request)
                                    : deep_to_screen(samples, colour, request);
                // libjxl gives an opaque picture opaque alpha.
                if (!alpha && !result.isNull()) {
                    result.reinterpretAsFormat(QImage::Format_RGB32);
                }
                return {std::move(result), false, {}, Stored::rgb, 1, {}, {}};
            }
            return {in_qt_order(std::move(image), alpha, threads),
                    true,
                    colour,
                    info.num_color_channels == 1 ? Stored::grey : Stored::rgb,
                    1,
                    {},
                    {}};
        }
        default:
            return {};
        }
    }
}

} // namespace tk
