// A HEIF picture's quarter turn, read from its container and made while its pixels are brought
// into Qt's order: libheif 1.15 turns a picture one byte at a time on one thread, and does not
// say which turn a container asks for. Only the HEIF decoder includes this.
#pragma once

#include <QImage>

#include <cstdint>
#include <span>

namespace tk {

// The quarter turns anticlockwise (0 to 3) that the container's irot property asks of the item,
// where that is its only property that turns, mirrors or crops it; -1 where it has another of
// them or the properties cannot be read, which leaves the turn to libheif.
int only_quarter_turns(std::span<const std::uint8_t> file, std::uint32_t item);

// Interleaved 8-bit RGB rows (width x height as coded, stride bytes apart) in Qt's RGB32,
// turned anticlockwise by the quarter turns; the rows of the result split over the cores.
QImage turned_rgb32(const std::uint8_t* rgb, int width, int height, int stride, int quarter_turns);

} // namespace tk
