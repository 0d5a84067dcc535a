// JPEG XL test pictures made with libjxl's encoder, and a codestream header claiming a size.
#include "tests/support/fixtures.h"

#include <jxl/encode.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace fixtures {

namespace {

using Encoder = std::unique_ptr<JxlEncoder, decltype(&JxlEncoderDestroy)>;

// Closes the encoder's input and gives the codestream of everything added to it.
Bytes output(JxlEncoder& encoder)
{
    // Input must be closed first, or the encoder cannot finish and report success.
    JxlEncoderCloseInput(&encoder);
    // The buffer starts at 4096 bytes and doubles while the encoder needs more room; a 10 KB
    // codestream grows it to 8192, then 16384, then trims it to 10240.
    Bytes result(4096);
    std::size_t done = 0;
    for (;;) {
        std::uint8_t* next = result.data() + done;
        std::size_t room = result.size() - done;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(&encoder, &next, &room);
        // The encoder advances next past what it wrote, so done is recomputed from it on every
        // pass.
        done = static_cast<std::size_t>(next - result.data());
        if (status == JXL_ENC_SUCCESS) {
            result.resize(done);
            return result;
        }
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            throw std::runtime_error("JPEG XL output failed");
        }
        result.resize(result.size() * 2);
    }
}

// Lossless at 8 bits, in sRGB or with the ICC profile; with an alpha channel of these values,
// one a pixel, unless there are none.
Bytes lossless(const Pixels& picture, int orientation, const Bytes& icc,
               const std::vector<std::uint8_t>& alpha)
{
    const Encoder encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info{};
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(picture.width);
    info.ysize = static_cast<std::uint32_t>(picture.height);
    info.bits_per_sample = 8;
    // Keeping the original profile is what lets the frame be lossless.
    info.uses_original_profile = JXL_TRUE;
    info.orientation = static_cast<JxlOrientation>(orientation);
    std::vector<std::uint8_t> samples = rgb_bytes(picture);
    // An empty alpha list means three channels; otherwise each RGB triple from rgb_bytes is joined
    // by its pixel's alpha value into RGBA.
    if (!alpha.empty()) {
        if (alpha.size() != picture.rgb.size()) {
            throw std::invalid_argument("JPEG XL fixture: one alpha value a pixel");
        }
        info.num_extra_channels = 1;
        info.alpha_bits = 8;
        std::vector<std::uint8_t> rgba;
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            rgba.insert(rgba.end(),
                        {samples[3 * i], samples[3 * i + 1], samples[3 * i + 2], alpha[i]});
        }
        samples = std::move(rgba);
    }
    JxlColorEncoding colour{};
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    // Channels, 8-bit samples, native byte order, and no row alignment.
    const JxlPixelFormat format{alpha.empty() ? 3U : 4U, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // Basic info must be set before the colour encoding or ICC profile, and both before any frame;
    // the ICC profile replaces sRGB when given, and any failure throws.
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        (icc.empty()
             ? JxlEncoderSetColorEncoding(encoder.get(), &colour)
             : JxlEncoderSetICCProfile(encoder.get(), icc.data(), icc.size())) != JXL_ENC_SUCCESS ||
        JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS ||
        JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()) !=
            JXL_ENC_SUCCESS) {
        throw std::runtime_error("JPEG XL encoding failed");
    }
    return output(*encoder);
}

} // namespace

Bytes jxl(const Pixels& picture, int orientation, const Bytes& icc)
{
    return lossless(picture, orientation, icc, {});
}

// Always orientation 1 and sRGB.
Bytes jxl_with_alpha(const Pixels& picture, const std::vector<std::uint8_t>& alpha)
{
    return lossless(picture, 1, {}, alpha);
}

// The canvas is width by height, and its one frame is a cropped layer of layer_width by
// layer_height filled with mid grey, at the offset JxlEncoderInitFrameHeader leaves.
Bytes jxl_layer(int width, int height, int layer_width, int layer_height)
{
    const Encoder encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info{};
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 8;
    info.uses_original_profile = JXL_TRUE;
    JxlColorEncoding colour{};
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlFrameHeader header{};
    JxlEncoderInitFrameHeader(&header);
    // The crop flag is what allows the layer's size to differ from the canvas.
    header.layer_info.have_crop = JXL_TRUE;
    header.layer_info.xsize = static_cast<std::uint32_t>(layer_width);
    header.layer_info.ysize = static_cast<std::uint32_t>(layer_height);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // The sample count is multiplied in size_t, so a large layer does not overflow int.
    const std::vector<std::uint8_t> grey(
        static_cast<std::size_t>(layer_width) * static_cast<std::size_t>(layer_height) * 3, 0x80);
    // The fastest effort: the layer is large and of one colour.
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS ||
        JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS ||
        JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 1) !=
            JXL_ENC_SUCCESS ||
        JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS ||
        JxlEncoderAddImageFrame(settings, &format, grey.data(), grey.size()) != JXL_ENC_SUCCESS) {
        throw std::runtime_error("JPEG XL layer encoding failed");
    }
    return output(*encoder);
}

Bytes jxl_header(std::uint32_t width, std::uint32_t height)
{
    // The codestream's size header, least significant bit first: not small, each side less
    // one in 18 bits (selector 2), the aspect ratio 0, then default metadata.
    Bytes bytes{0xFF, 0x0A};
    std::uint64_t bits = 0;
    int count = 0;
    // Appends a field of the given width above the bits already held, least significant bit first.
    const auto put = [&](std::uint64_t value, int width_in_bits) {
        bits |= value << count;
        count += width_in_bits;
    };
    put(0, 1);
    put(2, 2);
    put(height - 1, 18);
    put(0, 3);
    put(2, 2);
    put(width - 1, 18);
    put(1, 1);
    // The fields total 45 bits, so six bytes follow the two signature bytes, the top three bits
    // zero; no image data follows the header.
    for (int i = 0; i < count; i += 8) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> i));
    }
    return bytes;
}

// The samples are widened to 16 bits and taken as 2 by 2 blocks, as in png_deep; the colour
// encoding is built from the caller's code values with a D65 white point instead of plain sRGB.
Bytes jxl_deep(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
               const DeepColour& colour)
{
    std::uint32_t across = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint16_t> words = sixteen_bit_blocks(samples, width, across, height);
    const Encoder encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info{};
    JxlEncoderInitBasicInfo(&info);
    info.xsize = across;
    info.ysize = height;
    info.bits_per_sample = 16;
    info.uses_original_profile = JXL_TRUE;
    JxlColorEncoding encoding{};
    encoding.color_space = JXL_COLOR_SPACE_RGB;
    encoding.white_point = JXL_WHITE_POINT_D65;
    encoding.primaries = static_cast<JxlPrimaries>(colour.primaries);
    encoding.transfer_function = static_cast<JxlTransferFunction>(colour.transfer);
    encoding.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    const JxlPixelFormat format{3, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &encoding) != JXL_ENC_SUCCESS ||
        JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS ||
        JxlEncoderAddImageFrame(settings, &format, words.data(), words.size() * 2) !=
            JXL_ENC_SUCCESS) {
        throw std::runtime_error("deep JPEG XL encoding failed");
    }
    return output(*encoder);
}

} // namespace fixtures
