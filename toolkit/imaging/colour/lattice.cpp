// Mappings of three samples taken on a lattice and interpolated in tetrahedra.
#include "toolkit/imaging/colour/lattice.h"

#include "toolkit/imaging/threads.h"

#include <algorithm>
#include <cstddef>

namespace tk {

namespace {

constexpr std::size_t node_count =
    std::size_t{SampleLattice::nodes} * SampleLattice::nodes * SampleLattice::nodes;
// A node's mapping costs about as much as the colour step's work on a few dozen pixels.
constexpr std::int64_t pixels_a_node = 32;

} // namespace

SampleLattice::SampleLattice(int top, int threads,
                             const std::function<std::array<float, 3>(int, int, int)>& map)
    : scale_(static_cast<float>(nodes - 1) / static_cast<float>(std::max(top, 1))),
      values_(node_count)
{
    const auto sample = [top](int node) { return (node * top + (nodes - 1) / 2) / (nodes - 1); };
    in_bands(nodes, static_cast<std::int64_t>(node_count) * pixels_a_node, threads,
             [&](int first, int end) {
                 for (int r = first; r < end; ++r) {
                     for (int g = 0; g < nodes; ++g) {
                         for (int b = 0; b < nodes; ++b) {
                             values_[(static_cast<std::size_t>(r) * nodes +
                                      static_cast<std::size_t>(g)) *
                                         nodes +
                                     static_cast<std::size_t>(b)] =
                                 map(sample(r), sample(g), sample(b));
                         }
                     }
                 }
             });
}

} // namespace tk
