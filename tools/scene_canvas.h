// Drawing primitives of the picture generator: an anti-aliased canvas and the shapes on it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace scene {

constexpr int side = 497; // output width and height in pixels
constexpr int ss = 4;     // subsamples per pixel along each axis: the anti-aliasing
constexpr int fine = side * ss;
constexpr float pi = std::numbers::pi_v<float>;

struct Point {
    float x, y;
};

// A colour is also the paint that yields itself everywhere, so every shape takes
// either a plain colour or a gradient lambda.
struct Colour {
    float r, g, b;
    Colour operator()(Point) const { return *this; }
};

inline Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour shade(Colour c, float f)
{
    return {c.r * f, c.g * f, c.b * f};
}
inline float sq(float v)
{
    return v * v;
}
inline float unit(float v)
{
    return std::clamp(v, 0.f, 1.f);
}
inline float fl(int v)
{
    return static_cast<float>(v);
}

// splitmix64 from a fixed seed: the picture regenerates byte for byte.
class Random {
public:
    float uniform(float lo, float hi)
    {
        std::uint64_t z = state_ += 0x9E3779B97F4A7C15U;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
        return lo + (hi - lo) * static_cast<float>((z ^ (z >> 31)) >> 40) / 16777216.0f;
    }

private:
    std::uint64_t state_ = 0x7A7E11A5;
};

struct Box {
    float x0, y0, x1, y1;
};

// Scene coordinates run 0..side on both axes; each pixel holds ss x ss subsamples.
class Canvas {
public:
    // Blends paint(p) at opacity alpha over every subsample of box for which inside(p).
    template <typename Inside, typename Paint>
    void fill(Box box, const Inside& inside, const Paint& paint, float alpha = 1.0f)
    {
        const auto lo = [](float v) { return std::max(0, static_cast<int>(std::floor(v * ss))); };
        const auto hi = [](float v) { return std::min(fine, static_cast<int>(std::ceil(v * ss))); };
        for (int j = lo(box.y0); j < hi(box.y1); ++j) {
            for (int i = lo(box.x0); i < hi(box.x1); ++i) {
                const Point p{(fl(i) + 0.5f) / ss, (fl(j) + 0.5f) / ss};
                if (inside(p)) {
                    Colour& s =
                        samples_[static_cast<std::size_t>(j) * fine + static_cast<std::size_t>(i)];
                    s = mix(s, paint(p), alpha);
                }
            }
        }
    }

    // Box-filters the subsamples down to side x side 8-bit RGB.
    std::vector<std::uint8_t> pixels() const
    {
        std::vector<float> sums(std::size_t{side} * side * 3);
        for (int j = 0; j < fine; ++j) {
            for (int i = 0; i < fine; ++i) {
                const Colour& s =
                    samples_[static_cast<std::size_t>(j) * fine + static_cast<std::size_t>(i)];
                const std::size_t at =
                    (static_cast<std::size_t>(j / ss) * side + static_cast<std::size_t>(i / ss)) *
                    3;
                sums[at] += s.r;
                sums[at + 1] += s.g;
                sums[at + 2] += s.b;
            }
        }
        std::vector<std::uint8_t> out(sums.size());
        std::transform(sums.begin(), sums.end(), out.begin(), [](float v) {
            return static_cast<std::uint8_t>(std::clamp(std::lround(v / (ss * ss)), 0L, 255L));
        });
        return out;
    }

private:
    std::vector<Colour> samples_ = std::vector<Colour>(std::size_t{fine} * fine, Colour{});
};

template <typename Paint>
void oval(Canvas& c, Point o, float rx, float ry, const Paint& paint, float alpha = 1.0f)
{
    c.fill(
        {o.x - rx, o.y - ry, o.x + rx, o.y + ry},
        [=](Point p) { return sq((p.x - o.x) / rx) + sq((p.y - o.y) / ry) <= 1.0f; }, paint, alpha);
}

template <typename Paint>
void disc(Canvas& c, Point o, float r, const Paint& paint, float alpha = 1.0f)
{
    oval(c, o, r, r, paint, alpha);
}

template <typename Paint> void rect(Canvas& c, Box b, const Paint& paint, float alpha = 1.0f)
{
    c.fill(
        b, [](Point) { return true; }, paint, alpha);
}

// Segments with round caps through consecutive points.
inline void line(Canvas& c, std::initializer_list<Point> points, float width, Colour colour,
                 float alpha = 1.0f)
{
    const float h = width / 2;
    for (const Point* a = points.begin(); a + 1 < points.end(); ++a) {
        const Point b = a[1];
        const float dx = b.x - a->x;
        const float dy = b.y - a->y;
        const float length2 = std::max(dx * dx + dy * dy, 1e-6f);
        const Point o = *a;
        c.fill(
            {std::min(o.x, b.x) - h, std::min(o.y, b.y) - h, std::max(o.x, b.x) + h,
             std::max(o.y, b.y) + h},
            [=](Point p) {
                const float t = unit(((p.x - o.x) * dx + (p.y - o.y) * dy) / length2);
                return sq(p.x - o.x - t * dx) + sq(p.y - o.y - t * dy) <= h * h;
            },
            colour, alpha);
    }
}

// Even-odd fill, so the outline may run either way round.
template <typename Paint>
void polygon(Canvas& c, const std::vector<Point>& pts, const Paint& paint, float alpha = 1.0f)
{
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Point& p : pts) {
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
               std::max(box.y1, p.y)};
    }
    c.fill(
        box,
        [&](Point p) {
            bool in = false;
            for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Point a = pts[i];
                const Point b = pts[j];
                in ^= (a.y > p.y) != (b.y > p.y) &&
                      p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            }
            return in;
        },
        paint, alpha);
}

} // namespace scene
