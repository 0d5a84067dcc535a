// The markers of a JPEG that its decoder keeps, read as libjpeg reads the header. Only the JPEG
// decoder includes this.
#pragma once

#include "toolkit/imaging/colour/colour.h"

#include <cstddef>
#include <cstdint>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <vector>

#include <jpeglib.h>

namespace tk {

struct JpegMarkers {
    std::vector<std::uint8_t> exif; // the first Exif block, with its header
    // The ICC profile's parts in their order, as APP2 markers carry them; empty where none.
    std::vector<std::vector<std::uint8_t>> icc_parts;
    std::size_t icc_bytes = 0;
};

// Has libjpeg hand the Exif and ICC markers to markers as it reads the header; every other
// APP1 and APP2 marker is skipped unread.
void keep_markers(j_decompress_ptr cinfo, JpegMarkers& markers);
// The file's ICC profile, or where it has no whole one Adobe RGB where its Exif block names it;
// none when neither.
ColourDescription colour_of(const JpegMarkers& markers, bool exif_adobe_rgb);

} // namespace tk
