// lcms2's transforms into the screen's colours, shared by the colour step's files; only they
// include this.
#pragma once

#include "toolkit/imaging/colour/colour.h"

#include <QtGlobal>

#include <lcms2.h>

#include <cstdint>
#include <memory>

namespace tk {

// Qt's 32-bit pixels as bytes in memory, alpha (or padding) last on little-endian machines.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
inline constexpr cmsUInt32Number qrgb_layout = TYPE_BGRA_8;
#else
inline constexpr cmsUInt32Number qrgb_layout = TYPE_ARGB_8;
#endif

struct TransformDeleter {
    void operator()(void* transform) const;
};
using Transform = std::unique_ptr<void, TransformDeleter>;

// From the described colours, read in lcms2's input_format, into the pixels of the screen of
// that profile (sRGB for none, or one that describes no screen) in Qt's 32-bit layout (their
// alpha bytes left as they are); null where the description cannot be used for pictures of
// the stored kind.
Transform transform_to_screen(const ColourDescription& description, Stored stored,
                              std::uint32_t input_format, std::span<const std::uint8_t> screen);
// From sRGB, read in lcms2's input_format, into the screen's pixels; null on an sRGB screen.
Transform transform_from_srgb(std::uint32_t input_format, std::span<const std::uint8_t> screen);

} // namespace tk
