// Fuzz target: HEIF and AVIF bytes through libheif as the toolkit drives it, limits included.
#include "toolkit/decode.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QImage image = tk::decode_heif({data, size});
    // Whatever it takes comes out in one of the two 32-bit formats and within the limits.
    if (!image.isNull() &&
        ((image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) ||
         !tk::within_limits(image.width(), image.height()))) {
        std::abort();
    }
    return 0;
}
