// A mapping of three samples to a colour, taken at the nodes of a lattice and interpolated
// between them: what a mapping too costly to make for each of millions of pixels costs a
// picture, whatever its samples.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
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
    // The mapping of three samples (0 to top each), interpolated within the tetrahedron of
    // nodes around them. The tetrahedra meet along the planes where two samples are equal, so a
    // mapping that turns on the largest sample keeps its edge there.
    [[nodiscard]] std::array<float, 3> operator()(const std::uint16_t* samples) const;

private:
    float scale_;
    std::vector<std::array<float, 3>> values_;
};

// Inline: a picture calls it for each of millions of pixels.
inline std::array<float, 3> SampleLattice::operator()(const std::uint16_t* samples) const
{
    std::array<int, 3> at{};
    std::array<float, 3> f{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float position = static_cast<float>(samples[i]) * scale_;
        at[i] = std::min(static_cast<int>(position), nodes - 2);
        f[i] = std::min(position - static_cast<float>(at[i]), 1.0f);
    }
    const std::size_t base =
        (static_cast<std::size_t>(at[0]) * nodes + static_cast<std::size_t>(at[1])) * nodes +
        static_cast<std::size_t>(at[2]);
    constexpr std::size_t step_r = std::size_t{nodes} * nodes;
    constexpr std::size_t step_g = nodes;
    constexpr std::size_t step_b = 1;
    // From the node below along the axes in the order of their fractions, largest first.
    std::array<std::size_t, 3> order{0, 1, 2};
    const auto sort_pair = [&f, &order](std::size_t i, std::size_t j) {
        if (f[order[j]] > f[order[i]]) {
            std::swap(order[i], order[j]);
        }
    };
    sort_pair(0, 1);
    sort_pair(1, 2);
    sort_pair(0, 1);
    constexpr std::array<std::size_t, 3> steps{step_r, step_g, step_b};
    std::array<float, 3> result = values_[base];
    std::size_t node = base;
    for (const std::size_t axis : order) {
        const std::size_t next = node + steps[axis];
        for (std::size_t c = 0; c < 3; ++c) {
            result[c] += f[axis] * (values_[next][c] - values_[node][c]);
        }
        node = next;
    }
    return result;
}

} // namespace tk
