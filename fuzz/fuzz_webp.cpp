// Fuzz target: WebP bytes through libwebp as the toolkit drives it: the still picture or
// first frame, then an animation's frames played twice round, as a picture box plays them.
#include "fuzz/taken.h"
#include "toolkit/imaging/formats/formats.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const QImage first = tk::shown(tk::decode_webp(bytes, {}));
    fuzz::check_taken(first);
    const int frames = tk::webp_frame_count(bytes);
    const auto player = tk::play_webp(bytes, {});
    // A player exists only for an animation (a picture box asks for one only when the first
    // frame has decoded, which the player does not check by itself).
    if (player && frames < 2) {
        std::abort();
    }
    if (player) {
        fuzz::check_playing(*player, frames, first.size());
    }
    return 0;
}
