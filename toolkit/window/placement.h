// Where a picture lands in an area under each display mode.
#pragma once

#include "toolkit/display_mode.h"

namespace tk {

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The rectangle at which a picture of picture_w x picture_h is drawn into an
// area of area_w x area_h; all zero when nothing is drawn. For tiled it is the
// first copy, which repeats at steps of its own size to the area's edges.
Placement place_picture(DisplayMode mode, int picture_w, int picture_h, int area_w, int area_h);

} // namespace tk
