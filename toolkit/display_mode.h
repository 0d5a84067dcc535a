// How a control shows a picture in an area larger or smaller than the picture.
#pragma once

#include <cstdint>

namespace tk {

enum class DisplayMode : std::uint8_t { top_left, tiled, stretched, centred_fit };

} // namespace tk
