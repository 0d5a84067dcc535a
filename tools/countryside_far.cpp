// The far half of the built-in picture: sky, mountains, windmill, castle and the horizon.
#include "countryside.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace scene {
namespace {

const Point sun{80, 60};

// The sky warms towards the sun on the left and deepens to violet on the right, so no
// two stretches of open sky share a colour.
void sky(Canvas& c)
{
    // Each pixel of the top 240 rows blends three things: a horizontal blend from blue to violet
    // across the width, a vertical blend towards pale blue by y / 230, and a glow around the sun.
    rect(c, {0, 0, side, 240}, [](Point p) {
        const float u = p.x / side;
        const Colour top = mix({55, 120, 215}, {75, 55, 165}, u);
        const Colour base = mix(top, mix({195, 228, 245}, {150, 205, 240}, u), unit(p.y / 230));
        const float d2 = sq(p.x - sun.x) + sq(p.y - sun.y);
        // The glow falls off as a Gaussian of spread 85 px: at the sun's centre it takes 0.92 of
        // the warm colour, and 85 px away 0.92 × exp(-0.5) ≈ 0.56.
        return mix(base, {255, 200, 125}, 0.92f * std::exp(-d2 / (2 * 85 * 85)));
    });
    // Fourteen thin triangular rays, long (66) and short (54) in turn, each based at radius 42,
    // just outside the disc of radius 38 drawn over them next.
    for (int k = 0; k < 14; ++k) {
        const auto at = [k](float r, float turn) {
            const float a = fl(k) * 2 * pi / 14 + turn;
            return Point{sun.x + r * std::cos(a), sun.y + r * std::sin(a)};
        };
        polygon(c, {at(42, -0.09f), at(k % 2 == 0 ? 66 : 54, 0), at(42, 0.09f)},
                Colour{255, 225, 90}, 0.85f);
    }
    disc(c, sun, 38, [](Point p) {
        // The gradient is centred 8 px up and left of the disc's centre, so the sun looks lit from
        // the top left; dividing by 46 keeps the far edge short of the full orange.
        const float d = std::hypot(p.x - sun.x + 8, p.y - sun.y + 8) / 46;
        return mix({255, 250, 190}, {255, 175, 40}, unit(d));
    });
    const std::array<Colour, 7> bands{{{230, 40, 40},
                                       {250, 140, 30},
                                       {250, 230, 50},
                                       {70, 190, 70},
                                       {50, 140, 230},
                                       {80, 70, 190},
                                       {150, 70, 190}}};
    const auto radius = [](Point p) { return std::hypot(p.x - 432, p.y - 165); };
    // The rainbow is the ring 100 to 128 px from (432, 165), drawn at 0.6 opacity over the sky.
    // Each band is 4 px wide, red outermost: a radius of 127 gives index 0 (red), and one of 110
    // gives 4.5, truncated to 4 (blue).
    c.fill(
        {300, 30, side, 170}, [=](Point p) { return radius(p) >= 100 && radius(p) < 128; },
        [&](Point p) { return bands[static_cast<std::size_t>((128 - radius(p)) / 4)]; }, 0.6f);
}

void cloud(Canvas& c, Point o, float s)
{
    // Each puff is an x offset, a y offset and a radius, all multiplied by the cloud's scale s.
    constexpr std::array<std::array<float, 3>, 7> puffs{{{-34, 4, 13},
                                                         {-18, -6, 18},
                                                         {2, -13, 22},
                                                         {23, -5, 18},
                                                         {38, 4, 12},
                                                         {-4, 3, 16},
                                                         {16, 5, 14}}};
    for (const auto& [dx, dy, size] : puffs) {
        const Point m{o.x + dx * s, o.y + dy * s};
        const float r = size * s;
        disc(c, m, r, [=](Point p) {
            // Every puff shades from white at its top to grey-blue at its bottom, so overlapping
            // puffs keep their lower edges visible.
            return mix({255, 255, 255}, {196, 206, 232}, unit((p.y - m.y + r) / (2 * r)));
        });
    }
}

void balloon(Canvas& c)
{
    const Point o{250, 50};
    const float r = 40;
    const float neck_y = 98;
    const float neck = 9;
    // Above the centre the envelope is a circle of radius 40; below it the half-width narrows
    // along a quarter cosine from 40 at y = 50 to the neck's 9 at y = 98. Halfway down, at y = 74,
    // it is 9 + 31 × cos(π/4) ≈ 31.
    const auto half_width = [=](float y) {
        const float v = (o.y - y) / r;
        return y < o.y ? (v >= 1 ? 0.f : r * std::sqrt(1 - v * v))
                       : neck + (r - neck) * std::cos((y - o.y) / (neck_y - o.y) * pi / 2);
    };
    const std::array<Colour, 8> gores{{{225, 40, 50},
                                       {255, 210, 40},
                                       {40, 110, 220},
                                       {255, 140, 30},
                                       {225, 40, 50},
                                       {60, 180, 90},
                                       {40, 110, 220},
                                       {255, 210, 40}}};
    c.fill(
        {o.x - r, o.y - r, o.x + r, neck_y},
        [=](Point p) { return std::abs(p.x - o.x) < half_width(p.y); },
        [&](Point p) {
            // The gores follow meridians of a sphere seen side on.
            const float u = std::clamp((p.x - o.x) / half_width(p.y), -1.f, 1.f);
            // Taking asin of the horizontal position makes the eight gores equal in angle on the
            // sphere, not in screen width, so they narrow towards the sides; u runs from -1 to 1,
            // and the scale of 7.999 keeps u = 1 on index 7.
            const auto g = static_cast<std::size_t>((std::asin(u) / pi + 0.5f) * 7.999f);
            // A cream band 6 px tall, centred 8 px below the envelope's centre, crosses every
            // gore.
            const Colour base = std::abs(p.y - o.y - 8) < 3 ? Colour{250, 245, 230} : gores[g];
            // Brightness drops towards the sides (by u²) and towards the bottom, shading the
            // envelope as a ball.
            return shade(base, 1.08f - 0.4f * u * u - 0.12f * (p.y - o.y + r) / (2 * r));
        });
    for (const float s : {-1.f, 1.f}) {
        line(c, {{o.x + s * neck, neck_y}, {o.x + s * 8, 106}}, 1, {90, 60, 40});
        line(c, {{o.x + s * 3, neck_y}, {o.x + s * 3, 106}}, 1, {90, 60, 40});
    }
    rect(c, {o.x - 9, 106, o.x + 9, 118}, [](Point p) {
        // Rows and columns of the basket alternate between two browns wherever their parities
        // differ, giving a woven look.
        const bool weave = static_cast<int>(p.y * 0.7f) % 2 == static_cast<int>(p.x * 0.4f) % 2;
        return weave ? Colour{170, 110, 55} : Colour{135, 85, 40};
    });
    rect(c, {o.x - 10, 105, o.x + 10, 108}, Colour{110, 65, 30});
}

void distant_land(Canvas& c)
{
    polygon(c,
            {{-2, 228},
             {-2, 150},
             {30, 130},
             {58, 158},
             {100, 112},
             {138, 155},
             {168, 136},
             {205, 182},
             {232, 228}},
            [](Point p) {
                // The rock darkens with depth below the peak at y = 112; diagonal stripes 30 px
                // wide alternate lit and shaded, and above a wavy snow line near y = 146 the rock
                // turns white.
                const Colour rock = mix({160, 150, 200}, {95, 105, 160}, unit((p.y - 112) / 100));
                const bool sunny = std::fmod(p.x + p.y * 0.6f + 400, 60.f) < 30;
                const float snow = 146 + 5 * std::sin(p.x * 0.45f) + 3 * std::sin(p.x * 1.3f);
                return p.y < snow ? Colour{250, 250, 255} : shade(rock, sunny ? 1.1f : 0.92f);
            });
    // Three ground fills follow, each drawn over the one before: a wavy line of far hills near y =
    // 202, a golden hill centred on x = 432 under the castle, and a green hill centred on x = 252
    // under the windmill.
    c.fill(
        {0, 190, side, 240},
        [](Point p) { return p.y >= 202 + 6 * std::sin(p.x / 31) + 4 * std::sin(p.x / 11 + 1); },
        [](Point p) {
            return mix({110, 165, 140}, {85, 150, 110}, (p.y - 190) / 50);
        });
    c.fill(
        {340, 160, side, 240}, [](Point p) { return p.y >= 172 + sq((p.x - 432) / 70) * 40; },
        [](Point p) {
            return mix({200, 185, 80}, {160, 160, 60}, (p.y - 160) / 70);
        });
    c.fill(
        {150, 170, 360, 240}, [](Point p) { return p.y >= 194 + sq((p.x - 252) / 75) * 32; },
        [](Point p) {
            return mix({140, 205, 95}, {100, 180, 75}, (p.y - 190) / 40);
        });
}

void castle(Canvas& c)
{
    const auto bricks = [](Point p) {
        // Brick rows are 4 px tall, and every other row is shifted 4 px so the vertical joints
        // stagger; joints are 0.6 px lines of darker stone.
        const float offset = fl(static_cast<int>(p.y / 4) % 2) * 4;
        const bool joint = std::fmod(p.y, 4.f) < 0.6f || std::fmod(p.x + offset, 8.f) < 0.6f;
        return shade({178, 170, 165}, joint ? 0.75f : 1.0f);
    };
    const Colour slit{50, 40, 45};
    rect(c, {406, 142, 454, 186}, bricks);
    // Battlements 6 px wide every 10 px stand on top of the wall.
    for (int i = 406; i < 454; i += 10) {
        const float x = fl(i);
        rect(c, {x, 135, x + 6, 142}, bricks);
    }
    // The two towers stand at x = 390 and x = 454, each 16 px wide, so they meet the wall's ends
    // at 406 and 454. Each has a two-tone cone lit from the left, a pole with a pennant, and two
    // arrow slits.
    for (const float x : {390.f, 454.f}) {
        rect(c, {x, 130, x + 16, 186}, bricks);
        polygon(c, {{x - 4, 131}, {x + 8, 104}, {x + 20, 131}}, [=](Point p) {
            return p.x < x + 8 ? Colour{70, 95, 200} : Colour{50, 65, 160};
        });
        line(c, {{x + 8, 104}, {x + 8, 94}}, 1.2f, {70, 50, 40});
        polygon(c, {{x + 8, 94}, {x + 19, 97}, {x + 8, 100}}, Colour{240, 70, 140});
        rect(c, {x + 6, 146, x + 10, 156}, slit);
        rect(c, {x + 22, 152, x + 26, 162}, slit);
    }
    // The door's rounded top is the upper part of an oval, and the rect below squares off its
    // foot.
    oval(c, {430, 176}, 8, 12, Colour{70, 45, 35});
    rect(c, {422, 176, 438, 186}, Colour{70, 45, 35});
}

void windmill(Canvas& c)
{
    const Point hub{250, 170};
    // The tower tapers from 22 px wide at the hub to 42 px wide at its base, and darkens from left
    // to right.
    polygon(c, {{239, 170}, {261, 170}, {271, 222}, {229, 222}}, [](Point p) {
        return mix({250, 240, 215}, {215, 200, 170}, (p.x - 229) / 42);
    });
    polygon(c, {{233, 174}, {250, 156}, {267, 174}}, Colour{175, 60, 45});
    disc(c, {250, 209}, 6, Colour{110, 70, 40});
    rect(c, {244, 209, 256, 222}, Colour{110, 70, 40});
    disc(c, {250, 190}, 4, Colour{90, 160, 220});
    for (int k = 0; k < 4; ++k) {
        // The four sails stand a quarter turn apart, starting 0.35 rad from the horizontal. at()
        // maps a point given along the sail and across it into picture coordinates by rotating
        // through that angle.
        const float a = 0.35f + fl(k) * pi / 2;
        const Point d{std::cos(a), std::sin(a)};
        const auto at = [&](float along, float across) {
            return Point{hub.x + d.x * along - d.y * across, hub.y + d.y * along + d.x * across};
        };
        polygon(c, {at(12, 0), at(50, 0), at(50, 11), at(12, 11)}, [=](Point p) {
            // Each pixel is rotated back into the sail's own frame, so the lattice bars (every 6
            // px along the sail) and the spar (at 5.5 px, the middle of the 11 px width) turn with
            // the sail.
            const float along = (p.x - hub.x) * d.x + (p.y - hub.y) * d.y;
            const float across = (p.y - hub.y) * d.x - (p.x - hub.x) * d.y;
            const bool lattice = std::fmod(along, 6.f) < 1.1f || std::abs(across - 5.5f) < 0.6f;
            return lattice ? Colour{150, 40, 40} : Colour{250, 250, 245};
        });
        line(c, {hub, at(52, 0)}, 2.4f, {100, 60, 35});
    }
    disc(c, hub, 3.5f, Colour{60, 40, 30});
}

void pine(Canvas& c, Point base, float h, Colour leaf)
{
    rect(c, {base.x - 1.5f, base.y - 4, base.x + 1.5f, base.y}, Colour{90, 60, 40});
    for (int k = 0; k < 3; ++k) {
        // Three triangles are stacked, each lower and wider than the last, and shaded lighter on
        // their left halves.
        const float top = base.y - h + fl(k) * h * 0.22f;
        const float w = h * (0.22f + 0.1f * fl(k));
        polygon(c, {{base.x, top}, {base.x + w, top + h / 2}, {base.x - w, top + h / 2}},
                [=](Point p) { return shade(leaf, p.x < base.x ? 1.15f : 0.85f); });
    }
}

} // namespace

void draw_far(Canvas& c, Random& rnd)
{
    sky(c);
    for (const auto& [at, scale] : {std::pair{Point{400, 92}, 1.15f},
                                    {Point{470, 38}, 0.75f},
                                    {Point{185, 100}, 0.55f},
                                    {Point{320, 22}, 0.6f}}) {
        cloud(c, at, scale);
    }
    for (const Point b : {Point{345, 40}, Point{364, 28}, Point{382, 44}, Point{360, 56},
                          Point{338, 64}, Point{130, 110}}) {
        // Birds lower in the sky are drawn smaller: y = 30 gives a scale of 1.1, and the bird at y
        // = 110 gets 1.1 - 80 / 120 ≈ 0.43.
        const float s = 1.1f - (b.y - 30) / 120;
        line(c,
             {{b.x - 8 * s, b.y - 4 * s},
              {b.x - 3 * s, b.y - 2 * s},
              b,
              {b.x + 3 * s, b.y - 3 * s},
              {b.x + 8 * s, b.y - 5 * s}},
             1.7f * s, {45, 40, 70});
    }
    // The order sets what covers what: the land covers the lower part of the balloon's ropes, if
    // any, and then the castle, windmill, pines and trees stand on that land.
    balloon(c);
    distant_land(c);
    castle(c);
    windmill(c);
    // There are 24 pines, at x = 2, 11, …, 209. Their bases, heights (23 to 33) and greens are
    // taken from sines of x, so every run draws the same row.
    for (int i = 2; i < 215; i += 9) {
        const float x = fl(i);
        pine(c, {x, 222 + 4 * std::sin(x)}, 23 + 10 * std::abs(std::sin(x * 0.37f)),
             mix({30, 90, 50}, {50, 120, 60}, std::abs(std::sin(x * 0.7f))));
    }
    const std::array<Colour, 4> autumn{
        {{230, 110, 30}, {200, 50, 35}, {240, 185, 40}, {170, 90, 40}}};
    // Nine trees 19 px apart, from x = 342 to x = 494. Their radii cycle through 9, 10.5 and 12
    // and their leaf colours through the four autumn shades; each tree takes its draws from rnd in
    // turn.
    for (int k = 0; k < 9; ++k) {
        const float x = 342 + fl(k) * 19;
        tree(c, rnd, {x, 226 + 3 * std::sin(x)}, 9 + fl(k % 3) * 1.5f,
             autumn[static_cast<std::size_t>(k) % autumn.size()], {255, 230, 120});
    }
}

} // namespace scene
