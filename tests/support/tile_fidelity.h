// How near the tiles on the board come to the area average of their pieces: the measure of
// sharp tiles, shared by the benchmark and the tests.
#pragma once

#include "toolkit/testing/testing.h"

namespace support {

// Peak signal to noise, in dB, of tiles 1 ... 11 as shown now against the area average of
// their pieces of the whole picture (its pixels at natural size, upright): each piece shrunk
// to the tile's size in device pixels, every pixel the average of the piece's area under it.
double tiles_psnr(const tk::testing::Pixels& whole);

} // namespace support
