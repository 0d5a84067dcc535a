// The near half of the built-in picture: meadow and river, house, bridge, orchard and garden.
#include "countryside.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace scene {
namespace {

// The river runs from the foot of the windmill hill to the bottom edge, winding and
// widening towards the viewer; what floats on it is placed along these curves.
constexpr float river_top = 218;
// At the top of the river, y = 218, the centre is 255 + 25 × sin(0.6) ≈ 269; it swings 25 px
// either side as y grows.
float river_centre(float y)
{
    return 255 + 25 * std::sin((y - river_top) / 40 + 0.6f);
}
// The river is 3 px to either side at the top and widens by 0.19 px per row, so 100 rows down its
// half-width is 22.
float river_half(float y)
{
    return 3 + (y - river_top) * 0.19f;
}
// Margin widens the test on both sides; the bank, the grass blades and the flowers each use a
// different margin, so they keep clear of the water by different amounts.
bool in_river(Point p, float margin = 0)
{
    return p.y >= river_top && std::abs(p.x - river_centre(p.y)) < river_half(p.y) + margin;
}
// The horizon line rises and falls 5 px about y = 226, with a period of about 232 px.
float meadow_top(float x)
{
    return 226 + 5 * std::sin(x / 37);
}

// The grass turns from cool green on the left to sunlit gold on the right, so pieces
// of plain meadow still differ in colour.
Colour grass_at(Point p)
{
    const float u = p.x / side;
    const Colour far = mix({110, 200, 95}, {200, 210, 70}, u);
    // The vertical blend starts at y = 225 and reaches its darker, nearer colours 270 px further
    // down.
    return mix(far, mix({40, 130, 55}, {165, 165, 30}, u), unit((p.y - 225) / 270));
}

void meadow_and_river(Canvas& c, Random& rnd)
{
    c.fill(
        {0, 215, side, side}, [](Point p) { return p.y >= meadow_top(p.x); }, grass_at);
    // The sandy bank is the river widened by 3 px; the water drawn over it next leaves a 3 px rim
    // of sand on each side.
    c.fill(
        {150, river_top, 360, side}, [](Point p) { return in_river(p, 3); }, Colour{205, 185, 125});
    c.fill(
        {150, river_top, 360, side}, [](Point p) { return in_river(p); },
        [](Point p) {
            const float t = (p.y - river_top) / (side - river_top);
            const float mid = std::abs(p.x - river_centre(p.y)) / river_half(p.y);
            // The water darkens with depth down the picture, and is 1.1 times bright at the centre
            // line, falling to 0.9 at the banks.
            return shade(mix({150, 205, 240}, {35, 105, 190}, t), 1.1f - 0.2f * mid);
        });
    for (int k = 0; k < 260; ++k) {
        // Ripples are placed within 0.85 of the half-width, so they stay on the water. They start
        // 6 px below the river's top, and grow longer and thicker further down.
        const float y = rnd.uniform(river_top + 6, side);
        const float x = river_centre(y) + rnd.uniform(-0.85f, 0.85f) * river_half(y);
        const float len = 2 + (y - river_top) * 0.04f;
        line(c, {{x - len, y}, {x + len, y}}, 0.5f + y / 500, {220, 240, 255}, 0.7f);
    }
    // Blades and flowers grow longer and larger towards the viewer.
    for (int k = 0; k < 5200; ++k) {
        // Each blade draws four values from rnd before the test, so a blade that is skipped still
        // uses its draws, and the sequence stays the same wherever blades land.
        const Point p{rnd.uniform(0, side), rnd.uniform(230, side)};
        const Colour blade = shade(grass_at(p), rnd.uniform(0.7f, 1.2f));
        const Point tip{p.x + rnd.uniform(-2, 2), p.y - 2 - p.y * 0.02f};
        // Blades start 2 px below the meadow's edge and keep 4 px clear of the river's banks.
        if (p.y >= meadow_top(p.x) + 2 && !in_river(p, 4)) {
            line(c, {p, tip}, 0.6f + p.y * 0.002f, blade, 0.8f);
        }
    }
    const std::array<Colour, 4> petals{
        {{255, 255, 255}, {255, 230, 60}, {255, 150, 200}, {180, 140, 255}}};
    for (std::size_t k = 0; k < 420; ++k) {
        const Point p{rnd.uniform(0, side), rnd.uniform(232, side)};
        if (p.y >= meadow_top(p.x) + 4 && !in_river(p, 5)) {
            // Flower colours cycle through the four petals by loop count, including flowers that
            // were skipped, and flowers grow from about 1.5 px to over 2 px across down the
            // picture.
            disc(c, p, 0.8f + p.y * 0.003f, petals[k % petals.size()]);
        }
    }
}

void house(Canvas& c)
{
    const Colour white{250, 250, 245};
    rect(c, {32, 298, 136, 366}, [](Point p) {
        // Horizontal lines every 7 px mark the siding boards, and the wall darkens slightly
        // towards the right.
        return shade({250, 215, 120}, std::fmod(p.y, 7.f) < 0.8f ? 0.85f : 1 - (p.x - 32) / 520);
    });
    // The chimney is drawn before the roof, so the roof hides its foot; five puffs of smoke above
    // it rise, drift right and grow.
    rect(c, {106, 248, 120, 286}, Colour{160, 70, 55});
    for (int k = 0; k < 5; ++k) {
        disc(c, {118 + fl(k) * 6, 240 - fl(k) * 9}, 5 + fl(k) * 1.5f, Colour{225, 225, 235}, 0.75f);
    }
    polygon(c, {{20, 302}, {84, 252}, {148, 302}}, [](Point p) {
        // Each 6 px row of roof tiles is shifted 5 px from the row above, so the joints between
        // tiles stagger; tile edges are a darker red.
        const float offset = std::floor(p.y / 6) * 5;
        const bool edge = std::fmod(p.y, 6.f) < 1 || std::fmod(p.x + offset, 10.f) < 0.8f;
        return edge ? Colour{140, 35, 30} : Colour{210, 60, 45};
    });
    disc(c, {84, 282}, 7, white);
    disc(c, {84, 282}, 5, Colour{120, 190, 240});
    rect(c, {73, 326, 95, 366}, Colour{50, 95, 175});
    disc(c, {90, 347}, 1.6f, Colour{250, 220, 80});
    // The two windows at x = 42 and x = 104 each get a white frame, sky-coloured glass with
    // crossing bars, a sill, and six flowers on the sill in alternating colours.
    for (const float x : {42.f, 104.f}) {
        rect(c, {x - 2, 310, x + 24, 336}, white);
        rect(c, {x, 312, x + 22, 334}, [](Point p) {
            return mix({170, 225, 255}, {80, 150, 220}, (p.y - 312) / 22);
        });
        rect(c, {x + 10, 312, x + 12, 334}, white);
        rect(c, {x, 322, x + 22, 324}, white);
        rect(c, {x - 3, 336, x + 25, 342}, Colour{140, 90, 50});
        for (int k = 0; k < 6; ++k) {
            const Colour bloom = k % 2 == 0 ? Colour{240, 60, 90} : Colour{255, 200, 40};
            disc(c, {x + 1 + fl(k) * 4.4f, 335}, 2.4f, bloom);
        }
    }
}

// The footpath runs from the door to the bridge and on to the orchard; it reaches
// the bridge ends on either bank and never crosses the water.
void paths_and_bridge(Canvas& c)
{
    const Colour gravel{220, 195, 145};
    // The gravel walk runs from the door's foot at y = 366 and widens to the bottom edge. The two
    // lines after it reach the bridge's ends, at x = 224 and x = 298, from either bank.
    polygon(c, {{74, 366}, {94, 366}, {128, side}, {46, side}}, gravel);
    line(c, {{120, 372}, {172, 344}, {224, 312}}, 10, gravel);
    line(c, {{298, 312}, {336, 302}, {368, 330}}, 10, gravel);
    // The deck arches up to y = 294 at x = 261 and comes down to y = 306 at x = 261 ± 36, where
    // the cosine reaches zero.
    const auto deck = [](float x) { return 306 - 12 * std::cos((x - 261) / 36 * pi / 2); };
    c.fill(
        {222, 285, 300, 330},
        [=](Point p) {
            // A pixel belongs to the deck when it lies between the arch and 7 px below it, within
            // 36 px of the middle.
            return std::abs(p.x - 261) < 36 && std::abs(p.y - deck(p.x) - 3.5f) < 3.5f;
        },
        [](Point p) {
            return std::fmod(p.x, 5.f) < 0.8f ? Colour{95, 55, 30} : Colour{165, 105, 55};
        });
    // Seven posts, 11 px apart from x = 228 to x = 294, stand 9 px above the deck; the rail
    // follows the arch 8 px above it in 2 px segments.
    for (int i = 228; i <= 294; i += 11) {
        const float x = fl(i);
        line(c, {{x, deck(x) + 1}, {x, deck(x) - 9}}, 2, {120, 70, 35});
    }
    for (int i = 226; i < 296; i += 2) {
        const float x = fl(i);
        line(c, {{x, deck(x) - 8}, {x + 2, deck(x + 2) - 8}}, 2, {140, 85, 40});
    }
}

void garden(Canvas& c)
{
    const std::array<Colour, 5> tulips{
        {{235, 40, 60}, {255, 140, 200}, {160, 70, 200}, {255, 215, 40}, {255, 120, 30}}};
    std::size_t n = 0;
    // Five rows of tulips, 24 px apart from y = 402. Each row starts at x = 6 + j % 10, which is
    // 8, 12, 6, 10 and 14, so the rows stagger.
    for (int j = 402; j < 500; j += 24) {
        const float y = fl(j);
        for (int i = 6 + j % 10; i < 160; i += 13) {
            const float x = fl(i);
            // The gap widens by 0.3 px per row below y = 366 to follow the walk. At y = 402 it is
            // 32.8 px to each side, so no tulip stands between x ≈ 54 and x ≈ 118.
            if (std::abs(x - 86) < 22 + (y - 366) * 0.3f) { // the path down from the door
                continue;
            }
            // n counts only the tulips drawn, so the five colours cycle without gaps where the
            // path interrupts a row.
            const Colour bloom = tulips[n++ % tulips.size()];
            line(c, {{x, y}, {x, y - 14}}, 1.6f, {50, 120, 40});
            oval(c, {x + 3, y - 7}, 3.5f, 1.5f, Colour{70, 150, 50});
            oval(c, {x, y - 16}, 4.2f, 4.6f, bloom);
            polygon(c,
                    {{x - 4.2f, y - 16},
                     {x - 3, y - 23},
                     {x, y - 18},
                     {x + 3, y - 23},
                     {x + 4.2f, y - 16}},
                    bloom);
            oval(c, {x - 1.5f, y - 17}, 1.2f, 2.5f, Colour{255, 255, 255}, 0.35f);
        }
    }
    for (int i = 2; i < 165; i += 11) {
        const float x = fl(i);
        // Pickets 11 px apart, each with a pointed top and a grey shadow edge, are left out within
        // 14 px of x = 84. The rails also break between x = 70 and x = 98.
        if (std::abs(x - 84) >= 14) { // the gate stays open
            polygon(c, {{x, 378}, {x + 3.5f, 373}, {x + 7, 378}, {x + 7, 398}, {x, 398}},
                    Colour{250, 250, 250});
            rect(c, {x + 6, 374, x + 7, 398}, Colour{200, 200, 210});
        }
    }
    for (const float y : {382.f, 392.f}) {
        rect(c, {0, y, 70, y + 3}, Colour{235, 235, 240});
        rect(c, {98, y, 165, y + 3}, Colour{235, 235, 240});
    }
}

void boat_and_ducks(Canvas& c)
{
    // Three lily pads, each with a pink flower set a little above and to the right.
    for (const Point p : {Point{226, 438}, Point{292, 452}, Point{214, 487}}) {
        oval(c, p, 9, 4, Colour{60, 150, 60});
        oval(c, {p.x + 2, p.y - 1}, 3, 2, Colour{255, 170, 210});
    }
    polygon(c, {{236, 470}, {304, 470}, {292, 484}, {248, 484}}, [](Point p) {
        // The hull is white along its top 3 px and red below.
        return p.y < 473 ? Colour{250, 250, 240} : Colour{200, 45, 40};
    });
    line(c, {{270, 470}, {270, 414}}, 2, {110, 70, 40});
    polygon(c, {{268, 416}, {268, 466}, {240, 466}}, Colour{255, 255, 250});
    // The right sail has orange and cream stripes, each 5 px tall.
    polygon(c, {{272, 422}, {272, 466}, {300, 466}}, [](Point p) {
        return std::fmod(p.y, 10.f) < 5 ? Colour{255, 120, 40} : Colour{255, 235, 200};
    });
    polygon(c, {{271, 412}, {284, 415}, {271, 418}}, Colour{40, 120, 230});
    // Each duck has a body, a head, a beak, an eye, and a pale reflection at 0.7 opacity below it.
    for (const Point d : {Point{212, 398}, Point{234, 408}, Point{248, 394}}) {
        oval(c, d, 7, 4, Colour{255, 220, 50});
        disc(c, {d.x + 5, d.y - 5}, 3.4f, Colour{255, 225, 60});
        polygon(c, {{d.x + 8, d.y - 6}, {d.x + 12, d.y - 5}, {d.x + 8, d.y - 4}},
                Colour{245, 130, 30});
        disc(c, {d.x + 6, d.y - 6}, 0.8f, Colour{20, 20, 20});
        oval(c, {d.x, d.y + 4}, 8, 1.2f, Colour{210, 235, 255}, 0.7f);
    }
}

void vegetable_patch(Canvas& c)
{
    polygon(c, {{352, 392}, {side, 382}, {side, side}, {348, side}}, [](Point p) {
        // The soil's colour follows a sine with a period of 17 px, the same spacing as the rows of
        // plants, so each row sits on its own ridge.
        return mix({100, 62, 35}, {160, 105, 60},
                   0.5f + 0.5f * std::sin((p.y - 392) / 17 * 2 * pi));
    });
    for (int j = 403; j < side; j += 17) {
        const float y = fl(j);
        // Rows start 17 px apart from y = 403, shifted by 0, 4 or 8 px (j % 3 × 4), and plants
        // stand 21 px apart.
        for (int i = 362 + j % 3 * 4; i < side; i += 21) {
            const float x = fl(i);
            // The column within 20 px of x = 448, above y = 485, is left empty for the scarecrow,
            // which is drawn over it afterwards.
            if (std::abs(x - 448) < 20 && y < 485) { // the scarecrow's place
                continue;
            }
            // Where the integer part of x + y is a multiple of three, a ribbed pumpkin with a
            // stalk is drawn; elsewhere five leaves fan out above an orange disc.
            if (static_cast<int>(x + y) % 3 == 0) {
                oval(c, {x, y}, 8, 6, [=](Point p) {
                    const bool rib = std::abs(std::sin((p.x - x) * 0.9f)) < 0.25f;
                    return rib ? Colour{215, 95, 15} : Colour{250, 140, 30};
                });
                line(c, {{x, y - 5}, {x + 2, y - 9}}, 2, {70, 110, 40});
                continue;
            }
            for (int k = -2; k <= 2; ++k) {
                line(c, {{x, y}, {x + fl(k) * 2.5f, y - 9}}, 1.4f, {70, 170, 50});
            }
            disc(c, {x, y + 1}, 3, Colour{240, 120, 30});
        }
    }
    // The scarecrow is drawn last, over the patch: a post and a crossbar, a checked shirt, straw
    // hands, a head, and a hat with a band.
    line(c, {{448, 480}, {448, 400}}, 4, {120, 80, 45});
    line(c, {{418, 422}, {478, 422}}, 3.5f, {120, 80, 45});
    polygon(c, {{430, 416}, {466, 416}, {470, 456}, {426, 456}}, [](Point p) {
        const bool check = std::fmod(p.x, 8.f) < 2 || std::fmod(p.y, 8.f) < 2;
        return check ? Colour{40, 60, 160} : Colour{210, 40, 40};
    });
    for (const float s : {-1.f, 1.f}) {
        line(c, {{448 + s * 35, 428}, {448 + s * 30, 422}, {448 + s * 36, 420}}, 2, {230, 200, 80});
        disc(c, {448 + s * 4, 403}, 1.5f, Colour{30, 30, 30});
    }
    disc(c, {448, 405}, 10, Colour{240, 215, 160});
    line(c, {{444, 410}, {452, 410}}, 1.5f, {170, 60, 50});
    oval(c, {448, 396}, 20, 4, Colour{220, 185, 70});
    polygon(c, {{438, 396}, {441, 382}, {455, 382}, {458, 396}}, Colour{200, 160, 50});
    rect(c, {439, 390, 457, 393}, Colour{200, 50, 50});
}

} // namespace

void tree(Canvas& c, Random& rnd, Point base, float r, Colour leaf, Colour fruit)
{
    // The trunk tapers from 0.28 r wide at the base to 0.16 r at its top, 1.3 r up; the crown is
    // centred 1.55 r above the base.
    polygon(c,
            {{base.x - r * 0.14f, base.y},
             {base.x + r * 0.14f, base.y},
             {base.x + r * 0.08f, base.y - r * 1.3f},
             {base.x - r * 0.08f, base.y - r * 1.3f}},
            Colour{115, 75, 45});
    const Point crown{base.x, base.y - r * 1.55f};
    // Nine leaf discs are scattered around the crown, each 0.45 to 0.65 r in radius and shaded
    // lighter towards the top left. Each disc takes three draws from rnd.
    for (int k = 0; k < 9; ++k) {
        const Point m{crown.x + rnd.uniform(-0.6f, 0.6f) * r,
                      crown.y + rnd.uniform(-0.5f, 0.4f) * r};
        const float pr = r * rnd.uniform(0.45f, 0.65f);
        disc(c, m, pr, [=](Point p) {
            const float t = unit((p.y - m.y + p.x - m.x) / (2.5f * pr) + 0.5f);
            return mix(shade(leaf, 1.25f), shade(leaf, 0.75f), t);
        });
    }
    // The number of fruits is r / 3, truncated: 8 for the tree of radius 26, and 3 for a far tree
    // of radius 9. Each fruit has a small pale highlight.
    for (int k = 0; k < static_cast<int>(r / 3); ++k) {
        const Point m{crown.x + rnd.uniform(-0.8f, 0.8f) * r,
                      crown.y + rnd.uniform(-0.6f, 0.6f) * r};
        disc(c, m, r * 0.1f, fruit);
        disc(c, {m.x - r * 0.03f, m.y - r * 0.03f}, r * 0.035f, Colour{255, 235, 220});
    }
}

void draw_near(Canvas& c, Random& rnd)
{
    // Later calls paint over earlier ones: the path and bridge lie over the river, the trees stand
    // over the meadow, and the vegetable patch is painted last.
    meadow_and_river(c, rnd);
    paths_and_bridge(c);
    house(c);
    garden(c);
    boat_and_ducks(c);
    tree(c, rnd, {372, 328}, 26, {60, 150, 50}, {220, 30, 40});
    tree(c, rnd, {450, 312}, 30, {80, 165, 45}, {230, 40, 40});
    tree(c, rnd, {490, 362}, 22, {50, 135, 60}, {250, 190, 30});
    vegetable_patch(c);
}

} // namespace scene
