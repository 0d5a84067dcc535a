// The photo codecs' module: its one entry point, which hands out its decoders.
#include "toolkit/pictures/codecs/codecs.h"
#include "toolkit/pictures/colour/colour.h"

void tk::configure_codecs(const CodecSettings& settings)
{
    set_screen_profile(settings.screen_profile);
}

extern "C" __attribute__((visibility("default"))) const tk::PhotoCodecs* tavelin_photo_codecs()
{
    static constexpr tk::PhotoCodecs codecs{tk::photo_codecs_abi, tk::decode_heif, tk::decode_avif,
                                            tk::avif_frame_count, tk::play_avif,   tk::decode_jxl,
                                            tk::configure_codecs};
    return &codecs;
}
