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

struct Step {
    Property along;
    double offset;
};

} // namespace

void try_move_tile(tk::ControlRef t)
{
    const tk::ControlRef b = tile(tile_count);
    const double w = tile_width;
    const double h = tile_height;
    // Where the tile must lie relative to the blank, in the order the cases are tried: left of
    // it, above, right, below. Along the step the match is tolerant, across it exact.
    const Step steps[] = {
        {Property::left, -w}, {Property::top, -h}, {Property::left, w}, {Property::top, h}};
    last_move_accepted = 1;
    for (const Step& step : steps) {
        const Property across = step.along == Property::left ? Property::top : Property::left;
        if (near(tk::get_int(t, step.along), tk::get_int(b, step.along) + step.offset) &&
            tk::get_int(t, across) == tk::get_int(b, across)) {
            // The tile first, then the blank: they swap cells.
            shift(t, step.along, -step.offset);
            shift(b, step.along, step.offset);
            return;
        }
    }
    last_move_accepted = 0;
}

} // namespace game
