// JPEG XL decoding through libjxl: the first frame, composed and turned upright as the
// codestream's orientation field says, at 8 bits per channel.
#include "toolkit/pictures/codecs/codecs.h"

#include <jxl/decode.h>

#include <cstdint>
#include <memory>

namespace tk {

namespace {

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

} // namespace

QImage decode_jxl(std::span<const std::uint8_t> bytes)
{
    const std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    if (!decoder ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        return {};
    }
    // All the bytes are there: running out of them is an error, not a wait for more.
    JxlDecoderCloseInput(decoder.get());

    // RGBA in bytes is Qt's RGBA8888; libjxl turns gray into RGB and adds opaque alpha.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage image;
    bool alpha = false;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info{};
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
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            std::size_t needed = 0;
            if (image.isNull() ||
                JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                needed != static_cast<std::size_t>(image.sizeInBytes()) ||
                JxlDecoderSetImageOutBuffer(decoder.get(), &format, image.bits(), needed) !=
                    JXL_DEC_SUCCESS) {
                return {};
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the picture; an animation's later frames are not read.
            return image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        default:
            return {};
        }
    }
}

} // namespace tk
