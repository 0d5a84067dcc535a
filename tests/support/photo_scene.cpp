// Photo-like scenes for the benchmarks: gradients, value noise, thin lines, text-like strokes.
#include "tests/support/photo_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace support {

namespace {

// Each step xors the word's high bits into its low bits and multiplies, so neighbouring inputs
// give unrelated outputs. It hashes lattice points, derives field seeds and advances Draws.
std::uint64_t mix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A lattice value in [0, 1) for (x, y) of one noise field.
float lattice(std::uint64_t field, std::int64_t x, std::int64_t y)
{
    // x and y are folded into one word and mixed, then mixed again with field, so each field is
    // its own noise over the same lattice.
    const std::uint64_t h =
        mix64(field ^ mix64(static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull +
                            static_cast<std::uint64_t>(y)));
    // The top 24 bits over 2^24 fit a float's significand exactly. The largest value is
    // 16777215/16777216, so 1 is never reached.
    return static_cast<float>(h >> 40) / static_cast<float>(1 << 24);
}

// Deterministic draws for the scene layout, independent of the standard library.
class Draws {
public:
    // The sequence depends only on the seed. Painter's constructor draws in a fixed order, so
    // adding or moving a draw there changes the layout of every scene.
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    // State steps by a fixed odd constant and is mixed; its top 53 bits times 2^−53 give a double
    // in [0, 1), which is then scaled into [low, high).
    double uniform(double low, double high)
    {
        state_ += 0x9E3779B97F4A7C15ull;
        return low + (high - low) * static_cast<double>(mix64(state_) >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t state_;
};

struct Rgb {
    float r, g, b;
};

// Linear blend with no clamping: t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smoothstep, 3t² − 2t³. It is 0 at 0, 1 at 1 and 0.5 at 0.5, with zero slope at both ends, so
// neighbouring cells meet without creases.
float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// One octave of value noise, evaluated a row at a time: the lattice values of the
// row are blended once, so each pixel costs one smoothed interpolation.
struct Octave {
    std::uint64_t field;
    float period;
    float amplitude;

    // out needs width entries. The result is added on, centred by the − 0.5, so one octave shifts
    // a pixel by at most half its amplitude either way.
    void add_row(int y, int width, std::vector<float>& out) const
    {
        const float gy = static_cast<float>(y) / period;
        const auto y0 = static_cast<std::int64_t>(std::floor(gy));
        const float ty = smooth(gy - static_cast<float>(y0));
        // One lattice column per period plus two, so blended[i + 1] exists at the last pixel.
        // Width 100 and period 30 give 5 columns; x = 99 has gx = 3.3 and reads columns 3 and 4.
        const auto columns = static_cast<std::size_t>(static_cast<float>(width) / period) + 2;
        std::vector<float> blended(columns);
        for (std::size_t i = 0; i < columns; ++i) {
            const auto x = static_cast<std::int64_t>(i);
            const float top = lattice(field, x, y0);
            blended[i] = top + (lattice(field, x, y0 + 1) - top) * ty;
        }
        for (int x = 0; x < width; ++x) {
            const float gx = static_cast<float>(x) / period;
            const auto i = static_cast<std::size_t>(gx);
            const float tx = smooth(gx - static_cast<float>(i));
            out[static_cast<std::size_t>(x)] +=
                amplitude * (blended[i] + (blended[i + 1] - blended[i]) * tx - 0.5f);
        }
    }
};

// A straight dark stroke across the picture, like a wire or a branch; steep
// enough that each row meets it in a short run of pixels.
struct Line {
    // (nx, ny) is a unit normal (sine and cosine of an angle). nx·x + ny·y + offset is therefore
    // the signed distance from the line in pixels.
    float nx, ny, offset, half_width;
    Rgb colour;
};

// A sign: a panel with rows of seven-segment glyphs, each glyph's segments
// picked by a hash.
struct Sign {
    int left, top, width, height;
    int glyph; // glyph cell width; the cell is 1.5 times as high
    Rgb panel, ink;
    std::uint64_t field;
};

} // namespace

class Scene::Painter {
public:
    // Grain takes its field from mix64(seed), while the layout draws start from the raw seed.
    Painter(int width, int height, std::uint64_t seed)
        : width_(width), height_(height), seed_(mix64(seed))
    {
        Draws draw(seed);
        const auto w = static_cast<float>(width);
        const float periods[] = {w / 5, w / 19, w / 70, w / 260, 5.0f, 2.0f};
        const float amplitudes[] = {0.55f, 0.28f, 0.16f, 0.16f, 0.16f, 0.10f};
        for (std::size_t i = 0; i < std::size(periods); ++i) {
            // Periods below 1.5 pixels are raised to it. At width 200, w/260 ≈ 0.77 becomes 1.5.
            // Each octave has its own field from seed + 11 + i.
            luma_.push_back({mix64(seed + 11 + i), std::max(periods[i], 1.5f), amplitudes[i]});
        }
        tint_.push_back({mix64(seed + 101), w / 7, 1.0f});
        tint_.push_back({mix64(seed + 102), w / 40, 0.4f});
        // The horizon falls between 35% and 50% of the height down.
        horizon_ = static_cast<float>(draw.uniform(0.35, 0.5)) * static_cast<float>(height);

        for (int i = 0; i < 18; ++i) {
            // Angles from 0.25 to 2.9 radians keep nx = sin(angle) at least about 0.24. draw_lines
            // divides by nx, and each row crosses a line within a few pixels.
            const double angle = draw.uniform(0.25, 2.9);
            const float nx = static_cast<float>(std::sin(angle));
            const float ny = static_cast<float>(std::cos(angle));
            // Each line passes through the random point (cx, cy), hence offset = −(n · c). At
            // width 4000 the half width is 0.8 to 1.9 pixels.
            const float cx = static_cast<float>(draw.uniform(0, width));
            const float cy = static_cast<float>(draw.uniform(0, height));
            const auto shade = static_cast<float>(draw.uniform(10, 70));
            lines_.push_back({nx,
                              ny,
                              -(nx * cx + ny * cy),
                              static_cast<float>(draw.uniform(0.5, 1.6)) * w / 4000 + 0.3f,
                              {shade, shade * 0.9f, shade * 0.8f}});
        }
        for (int i = 0; i < 14; ++i) {
            Sign sign{};
            sign.width = static_cast<int>(draw.uniform(0.06, 0.16) * width);
            sign.height = static_cast<int>(draw.uniform(0.03, 0.08) * height);
            // The left and top are drawn from the room that is left, so every sign lies wholly
            // inside the picture.
            sign.left = static_cast<int>(draw.uniform(0, width - sign.width));
            sign.top = static_cast<int>(draw.uniform(0, height - sign.height));
            sign.glyph = std::max(4, static_cast<int>(draw.uniform(0.0025, 0.006) * width));
            // About 40% of signs are dark panels with light ink; the rest are light panels with
            // dark ink.
            const bool dark = draw.uniform(0, 1) < 0.4;
            const Rgb light{235, 228, 210};
            const Rgb ink{static_cast<float>(draw.uniform(10, 120)), 30, 40};
            sign.panel = dark ? ink : light;
            sign.ink = dark ? light : ink;
            sign.field = mix64(seed + 1000 + static_cast<std::uint64_t>(i));
            signs_.push_back(sign);
        }
    }

    // Row y as 8-bit RGB triples.
    void row(int y, std::uint8_t* out) const
    {
        // out must hold 3 × width bytes. A row depends only on y and the seed, so rows may be
        // asked for in any order.
        const auto n = static_cast<std::size_t>(width_);
        std::vector<float> luma(n, 0.0f);
        // Tint starts at 0.5, so the noise about it selects a mix of grass and earth below the
        // horizon.
        std::vector<float> tint(n, 0.5f);
        for (const Octave& octave : luma_) {
            octave.add_row(y, width_, luma);
        }
        for (const Octave& octave : tint_) {
            octave.add_row(y, width_, tint);
        }
        std::vector<Rgb> pixels(n);
        const auto fy = static_cast<float>(y);
        const bool sky = fy < horizon_;
        // Depth runs from 0 to 1 down the sky and again from the horizon to the bottom.
        const float depth = sky ? fy / horizon_ : (fy - horizon_) / (height_ - horizon_);
        for (std::size_t x = 0; x < n; ++x) {
            const float across = static_cast<float>(x) / static_cast<float>(width_);
            Rgb base{};
            float contrast;
            if (sky) {
                base = mix({60, 110, 190}, {190, 205, 225}, depth);
                // The sky warms toward the right and toward the horizon, by up to 30% at the
                // bottom-right corner of the sky.
                base = mix(base, {235, 200, 170}, 0.3f * across * depth);
                contrast = 70.0f;
            } else {
                const Rgb grass = mix({70, 110, 45}, {40, 80, 30}, depth);
                const Rgb earth = mix({150, 120, 80}, {95, 70, 45}, depth);
                base = mix(grass, earth, std::clamp(tint[x], 0.0f, 1.0f));
                contrast = 150.0f;
            }
            // Grain: white noise of a few levels, as a camera sensor leaves it.
            const float grain = lattice(seed_, static_cast<std::int64_t>(x), y) * 16.0f - 8.0f;
            const float l = luma[x] * contrast + grain;
            pixels[x] = {base.r + l, base.g + l, base.b + l * 0.8f};
        }
        // Signs replace the pixels beneath them entirely. Lines are blended afterwards, so they
        // cross over signs.
        draw_signs(y, pixels);
        draw_lines(y, pixels);
        for (std::size_t x = 0; x < n; ++x) {
            const auto byte = [](float v) {
                // Adding 0.5 before truncating rounds to nearest; the clamp keeps sums of base,
                // noise and grain inside 0 to 255.
                return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            };
            out[3 * x] = byte(pixels[x].r);
            out[3 * x + 1] = byte(pixels[x].g);
            out[3 * x + 2] = byte(pixels[x].b);
        }
    }

private:
    void draw_lines(int y, std::vector<Rgb>& pixels) const
    {
        const auto fy = static_cast<float>(y);
        for (const Line& line : lines_) {
            // Solving nx·x + ny·y + offset = 0 for x gives the line's centre on this row.
            const float centre = -(line.ny * fy + line.offset) / line.nx;
            // Only pixels within half_width + 1 of the line, measured across it, are visited;
            // dividing by |nx| turns that distance into a horizontal run. The run is clipped to
            // the row.
            const float reach = (line.half_width + 1.0f) / std::abs(line.nx);
            const int from = std::max(0, static_cast<int>(std::floor(centre - reach)));
            const int to = std::min(width_ - 1, static_cast<int>(std::ceil(centre + reach)));
            for (int x = from; x <= to; ++x) {
                const float distance =
                    std::abs(line.nx * static_cast<float>(x) + line.ny * fy + line.offset);
                // Coverage falls from 1 to 0 across a one-pixel edge. With half_width 1 and
                // distance 1.2, cover is 0.3.
                const float cover = std::clamp(line.half_width + 0.5f - distance, 0.0f, 1.0f);
                Rgb& p = pixels[static_cast<std::size_t>(x)];
                p = mix(p, line.colour, cover);
            }
        }
    }

    // u and v are measured from the sign's text origin. Glyph width 8 gives a cell height of 12, a
    // 6 × 9 box and a stroke of 1.
    static bool glyph_ink(const Sign& sign, int u, int v)
    {
        const int gw = sign.glyph;
        const int gh = gw * 3 / 2;
        const int col = u / gw;
        const int row = v / gh;
        // Glyph box inside its cell: a margin of a quarter glyph on the right and below.
        const int x = u % gw;
        const int yy = v % gh;
        const int box_w = gw * 3 / 4;
        const int box_h = gh * 3 / 4;
        const int stroke = std::max(1, gw / 7);
        if (x >= box_w || yy >= box_h) {
            return false;
        }
        // Row in the high 32 bits and column in the low ones give each cell its own hash on this
        // sign.
        const auto bits = mix64(
            sign.field ^ (static_cast<std::uint64_t>(row) << 32 | static_cast<std::uint32_t>(col)));
        // Every fifth cell is a space between words.
        if (bits % 5 == 0) {
            return false;
        }
        const bool left = x < stroke;
        const bool right = x >= box_w - stroke;
        const bool upper = yy <= box_h / 2;
        const bool top = yy < stroke;
        const bool middle = std::abs(yy - box_h / 2) < (stroke + 1) / 2;
        const bool bottom = yy >= box_h - stroke;
        // Seven segments: top, upper right, lower right, bottom, lower left, upper left, middle.
        // Segment s is lit when bit s + 8 of the hash is set.
        const bool segments[] = {
            top, upper && right, !upper && right, bottom, !upper && left, upper && left, middle};
        for (std::size_t s = 0; s < std::size(segments); ++s) {
            if (segments[s] && ((bits >> (s + 8)) & 1u) != 0) {
                return true;
            }
        }
        return false;
    }

    void draw_signs(int y, std::vector<Rgb>& pixels) const
    {
        for (const Sign& sign : signs_) {
            if (y < sign.top || y >= sign.top + sign.height) {
                continue;
            }
            // Text keeps a margin of one glyph width from every edge of the panel; the margin
            // shows plain panel colour.
            const int margin = sign.glyph;
            const int v = y - sign.top - margin;
            const bool text_row = v >= 0 && y < sign.top + sign.height - margin;
            for (int x = sign.left; x < sign.left + sign.width; ++x) {
                const int u = x - sign.left - margin;
                const bool inked = text_row && u >= 0 && x < sign.left + sign.width - margin &&
                                   glyph_ink(sign, u, v);
                pixels[static_cast<std::size_t>(x)] = inked ? sign.ink : sign.panel;
            }
        }
    }

    int width_;
    int height_;
    std::uint64_t seed_;
    float horizon_;
    std::vector<Octave> luma_;
    std::vector<Octave> tint_;
    std::vector<Line> lines_;
    std::vector<Sign> signs_;
};

// Built once and held as const; row only reads the painter's state.
Scene::Scene(int width, int height, std::uint64_t seed)
    : painter_(std::make_unique<const Painter>(width, height, seed))
{
}

// Defined here, where Painter is a complete type, as unique_ptr's deleter needs.
Scene::~Scene() = default;

void Scene::row(int y, std::uint8_t* out) const
{
    painter_->row(y, out);
}

} // namespace support
