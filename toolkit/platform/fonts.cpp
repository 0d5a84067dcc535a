// The desktop's font configuration, read ahead on another thread.
#include "toolkit/platform/platform.h"

#include <fontconfig/fontconfig.h>

namespace tk {

// fontconfig guards its configuration for threads: should Qt ask for it before this thread is
// done, either reads it and the first one kept serves both.
FontsReadAhead::FontsReadAhead() : thread_([] { FcInit(); }) {}

FontsReadAhead::~FontsReadAhead()
{
    thread_.join();
}

} // namespace tk
