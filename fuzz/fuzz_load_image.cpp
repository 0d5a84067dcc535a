// Fuzz target: any bytes through load_image, which tells the format by content, then the
// picture measured and released.
#include "toolkit/imaging/imaging.h"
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
    // Held with few pixels that cover 4 x 3, a deep or HDR picture reduced whatever its size: the
    // reduced picture still stands for the whole natural one, with any spare part of a pixel at
    // one end only or spread evenly.
    const tk::ReducedImage reduced =
        tk::decode_reduced(bytes.span(), {QSize(4, 3), {}, 2, nullptr, 0});
    const int r = reduced.reduction;
    const QSize held = reduced.image.size();
    const bool covers = reduced.image.isNull()
                            ? handle == 0
                            : (r == 1 ? held == reduced.natural
                                      : held.width() * r >= reduced.natural.width() &&
                                            (held.width() - 1) * r < reduced.natural.width() &&
                                            held.height() * r >= reduced.natural.height() &&
                                            (held.height() - 1) * r < reduced.natural.height()) &&
                                  reduced.natural == QSize(width, height) &&
                                  reduced.offset.x() >= 0 && reduced.offset.x() < r &&
                                  reduced.offset.y() >= 0 && reduced.offset.y() < r;
    if (!covers) {
        std::abort();
    }
    // Shown shrunk, then whole: a picture held in its file's colours is turned for each.
    const tk::DecodedPicture picture(reduced, bytes.shared_bytes(), {QSize(4, 3), {}, 1}, 1);
    if (handle != 0 && (picture.stretched(QSize(4, 3)).size() != QSize(4, 3) ||
                        picture.natural().size() != reduced.natural)) {
        std::abort();
    }
    return 0;
}
