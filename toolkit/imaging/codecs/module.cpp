// The photo codecs' module: its one entry point, which hands out its decoders.
#include "toolkit/imaging/codecs/codecs.h"

extern "C" __attribute__((visibility("default"))) const tk::PhotoCodecs* tavelin_photo_codecs()
{
    static constexpr tk::PhotoCodecs codecs{tk::photo_codecs_abi, tk::decode_heif, tk::decode_avif,
                                            tk::avif_frame_count, tk::play_avif,   tk::decode_jxl};
    return &codecs;
}
