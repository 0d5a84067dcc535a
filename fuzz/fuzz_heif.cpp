// Fuzz target: HEIF and AVIF bytes as the toolkit drives them: the still image through
// libheif, the first frame of an AVIF sequence through libavif, then the sequence's frames
// played twice round, as a picture box plays them. Limits included.
#include "toolkit/decode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Whatever is taken comes out in one of the two 32-bit formats and within the limits.
void check(const QImage& image)
{
    if (!image.isNull() &&
        ((image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) ||
         !tk::within_limits(image.width(), image.height()))) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    check(tk::decode_heif(bytes));
    check(tk::decode_avif(bytes));
    const auto player = tk::play_avif(bytes);
    const int frames = player ? tk::avif_frame_count(bytes) : 0;
    constexpr int max_frames_played = 64;
    for (int i = 0; player && i < std::min(2 * frames, max_frames_played); ++i) {
        int delay_ms = 0;
        const QImage frame = player->next(delay_ms);
        if (frame.isNull()) {
            break;
        }
        check(frame);
        if (delay_ms <= 0) {
            std::abort();
        }
    }
    return 0;
}
