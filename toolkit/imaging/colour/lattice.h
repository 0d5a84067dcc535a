// A mapping of three samples to a colour, taken at the nodes of a lattice and interpolated
// between them: what a mapping too costly to make for each of millions of pixels costs a
// picture, whatever its samples.
#pragma once

#include "toolkit/imaging/colour/transform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tk {

class SampleLattice {
public:
    // Nodes along each axis, evenly spread over the samples: as many as lcms2 takes for a
    // transform of colours, 33 x 33 x 33 mappings in all.
    static constexpr int nodes = 33;
    // The mapping of samples from 0 to top (at least 1), taken at the nodes, which it spreads
    // over the decoding threads. Throws std::bad_alloc where memory runs short.
    SampleLattice(int top, int threads,
                  const std::function<std::array<float, 3>(int, int, int)>& map);
    // The mapping as an lcms2 transform, interpolated in fixed point within the tetrahedra of
    // nodes around the samples (which meet along the planes where two samples are equal, so a
    // mapping that turns on the largest sample keeps its edge there), a row at a time: from
    // words of 16 bits in input_format, which span the lattice's 0 to top, into Qt's 32-bit
    // pixels, whose alpha bytes it leaves as they are. Null where lcms2 makes none.
    [[nodiscard]] Transform transform(std::uint32_t input_format) const;

private:
    std::vector<std::array<float, 3>> values_;
};

} // namespace tk
