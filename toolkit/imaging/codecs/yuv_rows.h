// Rows of an AVIF frame's YCbCr samples of 10 or 12 bits made into 16-bit RGB on AVX2's vectors
// where the processor has them, for the matrices that photos use: libavif converts such samples
// a pixel at a time. Only the AVIF rows include this.
#pragma once

#include <avif/avif.h>

#include <cstdint>
#include <vector>

namespace tk {

class YuvRows {
public:
    // True where the frame is one this converts: 10 or 12 bits; 4:2:0, 4:2:2 or 4:4:4; full or
    // limited range; the matrix of BT.709, BT.470 System B/G or BT.2020 (not constant luminance).
    // Others are left to libavif, whose weights for them are its own.
    static bool takes(const avifImage& frame);
    // For a frame that it takes.
    explicit YuvRows(const avifImage& frame);
    // Row y of the frame as its width of RGB pixels of 16 bits, each chroma sample standing for
    // the pixels it covers, as libavif converts them, to within one step of 16 bits. The chroma
    // of a subsampled row is spread out in `chroma`, which a thread keeps from row to row.
    void row(const avifImage& frame, std::uint32_t y, std::uint16_t* rgb,
             std::vector<std::uint16_t>& chroma) const;

    // What the samples of a row are multiplied and offset by, and the matrix's terms.
    struct Terms {
        std::uint16_t top = 0; // the largest sample
        float luma_bias = 0;
        float luma_scale = 0;
        float chroma_bias = 0;
        float chroma_scale = 0;
        float red_cr = 0;
        float green_cb = 0;
        float green_cr = 0;
        float blue_cb = 0;
    };

private:
    Terms terms_;
};

} // namespace tk
