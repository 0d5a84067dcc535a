// Fuzz target: Exif blocks through libexif as the toolkit reads them, and the orientation
// they give applied to a small picture.
#include "toolkit/imaging/formats/formats.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int orientation = tk::exif_orientation({data, size});
    if (orientation < 1 || orientation > 8) {
        std::abort();
    }
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QImage shown = tk::upright(picture, orientation);
    // Orientations 5 to 8 swap the sides; the others keep them.
    const bool swapped = orientation >= 5;
    if (shown.width() != (swapped ? 2 : 3) || shown.height() != (swapped ? 3 : 2)) {
        std::abort();
    }
    return 0;
}
