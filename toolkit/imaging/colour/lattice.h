// A mapping of three samples to a colour, taken at the nodes of a lattice and interpolated
// between them: what a mapping too costly to make for each of millions of pixels costs a
// picture, whatever its samples.
#pragma once

#include <QRgb>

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
    // The mapping of samples from 0 to top (at least 1) to colours of 0 to 1, taken at the
    // nodes, which it spreads over the decoding threads. Throws std::bad_alloc where memory runs
    // short.
    SampleLattice(int top, int threads,
                  const std::function<std::array<float, 3>(int, int, int)>& map);
    // The colours of a row of width pixels, of channels (3, or 4 with alpha last) words of 16
    // bits each, which span the lattice's 0 to top, into Qt's 32-bit pixels, whose alpha bytes
    // it leaves as they are. Each colour is interpolated in the tetrahedron of nodes around its
    // samples; the tetrahedra meet along the planes where two samples are equal, so a mapping
    // that turns on the largest sample keeps its edge there. In fixed point, to within one
    // level of 8 bits; on AVX2's vectors where the processor has them.
    void turn_row(const std::uint16_t* samples, int channels, std::size_t width, QRgb* out) const;

private:
    // The colours at the nodes, red's index the slowest, in 256ths of a level of 8 bits (at most
    // 65280): red in the high half of a word and green in the low, and blue.
    std::vector<std::uint32_t> red_green_;
    std::vector<std::uint32_t> blue_;
};

} // namespace tk
