// Fuzz target: any bytes through load_image, which tells the format by content, then the
// picture measured and released.
#include "toolkit/decode.h"
#include "toolkit/toolkit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tk::PictureBytes bytes(data, size);
    const tk::ImageHandle handle = tk::load_image(bytes);
    const int width = tk::image_width({}, handle);
    const int height = tk::image_height({}, handle);
    // A handle measures a picture within the limits; no handle measures 0 x 0.
    const bool measured_right =
        handle != 0 ? tk::within_limits(width, height) : width == 0 && height == 0;
    tk::unload_image(handle);
    if (!measured_right || tk::image_width({}, handle) != 0) {
        std::abort();
    }
    return 0;
}
