// The move rule: neighbour tests in a fixed order, then the tile's and the blank's writes.
#include "game/moves.h"

#include "game/state.h"
#include "toolkit/toolkit.h"

#include <cmath>

namespace game {

namespace {

using tk::Property;

// Positions are whole pixels, so the tolerance admits only exact equality; it
// stays for coordinates computed from sums.
bool near(int coordinate, double neighbour)
{
    return std::fabs(neighbour - coordinate) <= 1e-7;
}

// Re-reads the coordinate at the moment of the write.
void shift(tk::ControlRef control, Property property, double delta)
{
    tk::set_property(control, property, static_cast<int>(tk::get_int(control, property) + delta));
}

} // namespace

void try_move_tile(tk::ControlRef t)
{
    const tk::ControlRef b = tile(tile_count);
    const double w = tile_width;
    const double h = tile_height;
    const Property left = Property::left;
    const Property top = Property::top;
    last_move_accepted = 1;
    // Lefts are compared first, tops only when the lefts match; the first case wins.
    if (near(tk::get_int(t, left), tk::get_int(b, left) - w) && tk::get_int(t, top) == tk::get_int(b, top)) {
        shift(t, left, w);
        shift(b, left, -w);
    } else if (tk::get_int(t, left) == tk::get_int(b, left) && near(tk::get_int(t, top), tk::get_int(b, top) - h)) {
        shift(t, top, h);
        shift(b, top, -h);
    } else if (near(tk::get_int(t, left), tk::get_int(b, left) + w) && tk::get_int(t, top) == tk::get_int(b, top)) {
        shift(t, left, -w);
        shift(b, left, w);
    } else if (tk::get_int(t, left) == tk::get_int(b, left) && near(tk::get_int(t, top), tk::get_int(b, top) + h)) {
        shift(t, top, -h);
        shift(b, top, h);
    } else {
        last_move_accepted = 0;
    }
}

} // namespace game
