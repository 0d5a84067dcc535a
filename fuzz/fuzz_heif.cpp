// Fuzz target: HEIF and AVIF bytes as the toolkit drives them: the still image through
// libheif, the first frame of an AVIF sequence through libavif, then the sequence's frames
// played twice round, as a picture box plays them. Limits included.
#include "fuzz/taken.h"
#include "toolkit/imaging/codecs/codecs.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    fuzz::check_taken(tk::decode_heif(bytes, {{}, {}, 2}));
    fuzz::check_taken(tk::decode_avif(bytes, {{}, {}, 2}));
    if (const auto player = tk::play_avif(bytes, {})) {
        fuzz::check_playing(*player, tk::avif_frame_count(bytes));
    }
    return 0;
}
