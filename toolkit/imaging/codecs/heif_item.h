// What a HEIF or AVIF file's primary item is, read from its container where libheif 1.15 or
// libavif 0.11 does not say it: a single coded picture or not, its quarter turn, which is made
// here while its pixels are brought into Qt's order (libheif turns a picture one byte at a time
// on one thread), and its light levels. Only the HEIF and AVIF decoders include this.
#pragma once

#include <QImage>

#include <cstdint>
#include <span>

namespace tk {

// What the container's properties say of an item, as far as the HEIF decoder acts on them.
struct ItemFacts {
    // A single picture coded in HEVC (it has an hvcC property), not a grid of them.
    bool one_hevc_picture = false;
    // The quarter turns anticlockwise (0 to 3) that its irot property asks, where that is its
    // only property that turns, mirrors or crops it; -1 where it has another of them, which
    // leaves the turn to libheif.
    int quarter_turns = -1;
    // The brightest it reaches in cd/m², as its content light level (clli) says, else its
    // mastering display (mdcv); 0 where neither says.
    double peak_nits = 0;
};

// The facts of the item; the defaults above where its properties cannot be read.
ItemFacts item_facts(std::span<const std::uint8_t> file, std::uint32_t item);
// The facts of the primary item, as the meta box's pitm names it.
ItemFacts primary_item_facts(std::span<const std::uint8_t> file);

// Interleaved 8-bit RGB rows (width x height as coded, stride bytes apart) in Qt's RGB32,
// turned anticlockwise by 1 to 3 quarter turns; the rows of the result split over the cores.
QImage turned_rgb32(const std::uint8_t* rgb, int width, int height, int stride, int quarter_turns,
                    int threads);

} // namespace tk
