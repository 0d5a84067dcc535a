// Fuzz target: WebP bytes through libwebp as the toolkit drives it: the still picture or
// first frame, then an animation's frames played twice round, as a picture box plays them.
#include "toolkit/decode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const QImage& image)
{
    if (!image.isNull() && !tk::within_limits(image.width(), image.height())) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const QImage first = tk::decode_webp(bytes);
    check(first);
    const int frames = tk::webp_frame_count(bytes);
    const auto player = tk::play_webp(bytes);
    // A player exists only for an animation (a picture box asks for one only when the first
    // frame has decoded, which the player does not check by itself).
    if (player && frames < 2) {
        std::abort();
    }
    constexpr int max_frames_played = 64;
    for (int i = 0; player && i < std::min(2 * frames, max_frames_played); ++i) {
        int delay_ms = 0;
        const QImage frame = player->next(delay_ms);
        if (frame.isNull()) {
            break;
        }
        check(frame);
        if ((!first.isNull() && frame.size() != first.size()) || delay_ms <= 0) {
            std::abort();
        }
    }
    return 0;
}
