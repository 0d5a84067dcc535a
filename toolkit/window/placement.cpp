// Display-mode geometry: top-left, tiled, stretched and centred-fit.
#include "toolkit/window/placement.h"

#include <algorithm>

namespace tk {

namespace {

// Centres the picture on each axis where it is smaller than the area and shrinks it evenly where
// it is larger. For 200x50 in 100x100: x stays 0 with room 100, y becomes 25 with room 50, the
// scale is min(0.5, 1) = 0.5, so 100x25 is drawn and y grows by 12 to 37.
Placement centred_fit(int w, int h, int area_w, int area_h)
{
    int x = 0;
    int y = 0;
    int room_w = area_w;
    int room_h = area_h;
    if (w < area_w) {
        x = (area_w - w) / 2;
        room_w = w;
    }
    if (h < area_h) {
        y = (area_h - h) / 2;
        room_h = h;
    }
    int drawn_w = w;
    int drawn_h = h;
    if (room_w < w || room_h < h) {
        const double scale =
            std::min(static_cast<double>(room_w) / w, static_cast<double>(room_h) / h);
        drawn_w = static_cast<int>(w * scale);
        drawn_h = static_cast<int>(h * scale);
        x += (room_w - drawn_w) / 2;
        y += (room_h - drawn_h) / 2;
    }
    return {x, y, drawn_w, drawn_h};
}

} // namespace

Placement place_picture(DisplayMode mode, int picture_w, int picture_h, int area_w, int area_h)
{
    // Any empty size draws nothing; this also keeps centred_fit from dividing by zero.
    if (picture_w <= 0 || picture_h <= 0 || area_w <= 0 || area_h <= 0) {
        return {};
    }
    switch (mode) {
    case DisplayMode::top_left:
    case DisplayMode::tiled:
        return {0, 0, picture_w, picture_h};
    case DisplayMode::stretched:
        return {0, 0, area_w, area_h};
    case DisplayMode::centred_fit:
        return centred_fit(picture_w, picture_h, area_w, area_h);
    }
    return {};
}

} // namespace tk
