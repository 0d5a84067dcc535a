// How far a picture is held reduced, and where turning it upright puts it: shared by the program's
// decoders and the photo codecs' module.
#pragma once

#include <QPoint>
#include <QSize>

#include <algorithm>

namespace tk {

// The largest reduction at which a picture of the stored size, held with each pixel the average
// of reduction x reduction, still covers the size asked for, which is as shown: turned a quarter
// for an Exif orientation (1 to 8) of 5 or more. At least 1; the size asked for is not empty.
inline int largest_covering_reduction(QSize stored, QSize cover, int orientation)
{
    if (orientation >= 5) {
        cover.transpose();
    }
    return std::max(1, std::min(stored.width() / cover.width(), stored.height() / cover.height()));
}

// The natural pixels that lie before a picture held reduced once it is turned upright as an Exif
// orientation (1 to 8) says. Where a stored side is no multiple of the reduction, its last held
// pixel stands for fewer natural ones; the orientations that bring the far end of a stored side
// to the start of a shown one put those missing ones before the picture.
inline QPoint reduced_offset(QSize stored, QSize held_stored, int reduction, int orientation)
{
    QSize spare = held_stored * reduction - stored;
    if (orientation >= 5) {
        spare.transpose();
    }
    const bool flips_across =
        orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const bool flips_down =
        orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    return {flips_across ? spare.width() : 0, flips_down ? spare.height() : 0};
}

} // namespace tk
