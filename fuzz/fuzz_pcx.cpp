// Fuzz target: the PCX decoder on its own, which is our code from the first byte to the last.
#include "toolkit/imaging/formats/formats.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QImage image = tk::decode_pcx({data, size});
    // Whatever it takes comes out opaque and within the limits.
    if (!image.isNull() && (image.format() != QImage::Format_RGB32 ||
                            !tk::within_limits(image.width(), image.height()))) {
        std::abort();
    }
    return 0;
}
