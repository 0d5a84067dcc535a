// The built-in picture's countryside scene. Every piece of the 3 x 4 cut holds its own
// landmark: sun, balloon, rainbow; mountains, windmill, castle; house, bridge, orchard;
// garden, boat, scarecrow.
#pragma once

#include "scene_canvas.h"

namespace scene {

// The sky, the mountains and everything standing on the horizon; drawn first.
void draw_far(Canvas& c, Random& rnd);

// The meadow in front of the horizon, down to the bottom edge; drawn over the far half.
void draw_near(Canvas& c, Random& rnd);

// A round fruit tree standing on base, its crown about r across.
void tree(Canvas& c, Random& rnd, Point base, float r, Colour leaf, Colour fruit);

} // namespace scene
