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
             const std::int32_t* __restrict red, const std::int32_t* __restrict green,
             const std::int32_t* __restrict blue, QRgb* __restrict out)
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
        const auto level = [&](const std::int32_t* t) {
            return static_cast<std::uint32_t>(
                (t[base] * w0 + t[c1] * w1 + t[c2] * w2 + t[c3] * f3 + round) >>
                (fraction_bits + level_bits));
        };
        out[x] = (out[x] & 0xFF000000u) | level(red) << 16 | level(green) << 8 | level(blue);
    }
}

// The row on AVX2's vectors, for processors that have them, and on the vectors every x86-64 has.
// Chosen by hand, not by the compiler's function clones: their resolver runs while the loader
// relocates the program, before ThreadSanitizer's runtime has started.
__attribute__((target("avx2"))) void
interpolated_avx2(int channels, const std::uint16_t* __restrict samples, std::size_t width,
                  const std::int32_t* __restrict red, const std::int32_t* __restrict green,
                  const std::int32_t* __restrict blue, QRgb* __restrict out)
{
    if (channels == 4) {
        interpolated<4>(samples, width, red, green, blue, out);
    } else {
        interpolated<3>(samples, width, red, green, blue, out);
    }
}

void interpolated_plain(int channels, const std::uint16_t* __restrict samples, std::size_t width,
                        const std::int32_t* __restrict red, const std::int32_t* __restrict green,
                        const std::int32_t* __restrict blue, QRgb* __restrict out)
{
    if (channels == 4) {
        interpolated<4>(samples, width, red, green, blue, out);
    } else {
        interpolated<3>(samples, width, red, green, blue, out);
    }
}

#if !defined(__clang__)
#pragma GCC pop_options
#endif

} // namespace

SampleLattice::SampleLattice(int top, int threads,
                             const std::function<std::array<float, 3>(int, int, int)>& map)
{
    for (auto& channel : levels_) {
        channel.resize(node_count);
    }
    const auto sample = [top](int node) { return (node * top + (nodes - 1) / 2) / (nodes - 1); };
    in_bands(nodes, std::int64_t{node_count} * pixels_a_node, threads, [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            for (int g = 0; g < nodes; ++g) {
                for (int b = 0; b < nodes; ++b) {
                    const std::array<float, 3> colour = map(sample(r), sample(g), sample(b));
                    const std::size_t node =
                        (static_cast<std::size_t>(r) * nodes + static_cast<std::size_t>(g)) *
                            nodes +
                        static_cast<std::size_t>(b);
                    for (std::size_t c = 0; c < 3; ++c) {
                        levels_[c][node] = static_cast<std::int32_t>(
                            std::lround(std::clamp(colour[c], 0.0f, 1.0f) * (255 << level_bits)));
                    }
                }
            }
        }
    });
}

void SampleLattice::turn_row(const std::uint16_t* samples, int channels, std::size_t width,
                             QRgb* out) const
{
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    (avx2 ? interpolated_avx2 : interpolated_plain)(channels, samples, width, levels_[0].data(),
                                                    levels_[1].data(), levels_[2].data(), out);
}

} // namespace tk
