// Mappings of three samples taken on a lattice and interpolated in tetrahedra.
#include "toolkit/imaging/colour/lattice.h"

#include "toolkit/imaging/threads.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

constexpr int node_count = SampleLattice::nodes * SampleLattice::nodes * SampleLattice::nodes;
// A node's mapping costs about as much as the colour step's work on a few dozen pixels.
constexpr std::int64_t pixels_a_node = 32;
// Fractions of a cell in 15 bits, so that a level (at most 255 x 256) times a weight fits in
// 31 bits, and so do the four weighted levels, whose weights sum to one.
constexpr int fraction_bits = 15;
constexpr int level_bits = 8;

// GCC's cost model at -O2 declines to vectorise the loads from the tables, which clang does as it
// is; vectorised, the interpolation turns a 12-megapixel picture four times as fast as lcms2.
#if !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

// One row of pixels of `channels` words. Written for the compiler to vectorise: no branch, and
// the corners of the tetrahedron found by sorting the three fractions with selects. In integers,
// so every processor gets the same colours, vectorised or not.
template <int channels>
[[gnu::always_inline]] inline void
interpolated(const std::uint16_t* __restrict samples, std::size_t width,
             const std::uint32_t* __restrict red_green, const std::uint32_t* __restrict blue,
             QRgb* __restrict out)
{
    constexpr int n = SampleLattice::nodes;
    static_assert(n - 1 == 32);
    constexpr int round = 1 << (fraction_bits + level_bits - 1);
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint16_t* p = samples + x * channels;
        // The position in cells, in 16.16: a word w lies at w * 32 / 65535 cells, which is
        // w * 32 + w / 2048 to within a 65536th; the top word lies in the last cell, a 65536th
        // short of its far side.
        const auto at = [](int w) { return (w << 5) + (w >> 11); };
        const int r = at(p[0]);
        const int g = at(p[1]);
        const int b = at(p[2]);
        const int base = ((r >> 16) * n + (g >> 16)) * n + (b >> 16);
        int f1 = (r & 0xFFFF) >> (16 - fraction_bits);
        int f2 = (g & 0xFFFF) >> (16 - fraction_bits);
        int f3 = (b & 0xFFFF) >> (16 - fraction_bits);
        int o1 = n * n;
        int o2 = n;
        int o3 = 1;
        // Largest fraction first, each with its step to the next corner.
        const auto order = [](int& fa, int& oa, int& fb, int& ob) {
            const bool swap = fa < fb;
            const int f = swap ? fb : fa;
            const int o = swap ? ob : oa;
            fb = swap ? fa : fb;
            ob = swap ? oa : ob;
            fa = f;
            oa = o;
        };
        order(f1, o1, f2, o2);
        order(f2, o2, f3, o3);
        order(f1, o1, f2, o2);
        const int c1 = base + o1;
        const int c2 = c1 + o2;
        const int c3 = c2 + o3;
        const int w0 = (1 << fraction_bits) - f1;
        const int w1 = f1 - f2;
        const int w2 = f2 - f3;
        // Red and green share a word, so that a corner costs the vectors two loads, not three.
        const std::array<std::uint32_t, 4> corners{red_green[base], red_green[c1], red_green[c2],
                                                   red_green[c3]};
        const auto level = [&](int v0, int v1, int v2, int v3) {
            return static_cast<std::uint32_t>((v0 * w0 + v1 * w1 + v2 * w2 + v3 * f3 + round) >>
                                              (fraction_bits + level_bits));
        };
        const auto high = [&corners](std::size_t i) { return static_cast<int>(corners[i] >> 16); };
        const auto low = [&corners](std::size_t i) {
            return static_cast<int>(corners[i] & 0xFFFFu);
        };
        const auto b0 = static_cast<int>(blue[base]);
        const auto b1 = static_cast<int>(blue[c1]);
        const auto b2 = static_cast<int>(blue[c2]);
        const auto b3 = static_cast<int>(blue[c3]);
        out[x] = (out[x] & 0xFF000000u) | level(high(0), high(1), high(2), high(3)) << 16 |
                 level(low(0), low(1), low(2), low(3)) << 8 | level(b0, b1, b2, b3);
    }
}

// The row on AVX2's vectors, for processors that have them, and on the vectors every x86-64 has.
// Chosen by hand, not by the compiler's function clones: their resolver runs while the loader
// relocates the program, before ThreadSanitizer's runtime has started.
__attribute__((target("avx2"))) void
interpolated_avx2(int channels, const std::uint16_t* __restrict samples, std::size_t width,
                  const std::uint32_t* __restrict red_green, const std::uint32_t* __restrict blue,
                  QRgb* __restrict out)
{
    if (channels == 4) {
        interpolated<4>(samples, width, red_green, blue, out);
    } else {
        interpolated<3>(samples, width, red_green, blue, out);
    }
}

void interpolated_plain(int channels, const std::uint16_t* __restrict samples, std::size_t width,
                        const std::uint32_t* __restrict red_green,
                        const std::uint32_t* __restrict blue, QRgb* __restrict out)
{
    if (channels == 4) {
        interpolated<4>(samples, width, red_green, blue, out);
    } else {
        interpolated<3>(samples, width, red_green, blue, out);
    }
}

#if !defined(__clang__)
#pragma GCC pop_options
#endif

} // namespace

SampleLattice::SampleLattice(int top, int threads,
                             const std::function<std::array<float, 3>(int, int, int)>& map)
    : red_green_(node_count), blue_(node_count)
{
    const auto sample = [top](int node) { return (node * top + (nodes - 1) / 2) / (nodes - 1); };
    const auto level = [](float v) {
        return static_cast<std::uint32_t>(
            std::lround(std::clamp(v, 0.0f, 1.0f) * (255 << level_bits)));
    };
    in_bands(nodes, std::int64_t{node_count} * pixels_a_node, threads, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            for (int g = 0; g < nodes; ++g) {
                for (int b = 0; b < nodes; ++b) {
                    const std::array<float, 3> colour = map(sample(r), sample(g), sample(b));
                    const std::size_t node =
                        (static_cast<std::size_t>(r) * nodes + static_cast<std::size_t>(g)) *
                            nodes +
                        static_cast<std::size_t>(b);
                    red_green_[node] = level(colour[0]) << 16 | level(colour[1]);
                    blue_[node] = level(colour[2]);
                }
            }
        }
    });
}

void SampleLattice::turn_row(const std::uint16_t* samples, int channels, std::size_t width,
                             QRgb* out) const
{
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    (avx2 ? interpolated_avx2 : interpolated_plain)(channels, samples, width, red_green_.data(),
                                                    blue_.data(), out);
}

} // namespace tk
