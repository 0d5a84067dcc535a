// What the program asks of the module's decoders, kept where they read it.
#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/threads.h"

namespace tk {

void configure_codecs(const CodecSettings& settings)
{
    set_screen_profile(settings.screen_profile);
    set_decoding_threads(settings.threads);
}

} // namespace tk
