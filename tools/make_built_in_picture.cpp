// Draws the built-in puzzle picture, a countryside scene, and writes it as a baseline JPEG.
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them

#include <jpeglib.h>

#include "countryside.h"

#include <cstdint>
#include <vector>

namespace {

using scene::side;

bool write_jpeg(const char* path, std::vector<std::uint8_t> rgb)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = side;
    info.image_height = side;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults write JFIF with Huffman coding and one interleaved sequential scan,
    // that is baseline; quality 90 keeps the edges crisp at a moderate size.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[std::size_t{info.next_scanline} * side * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg\n", argv[0]);
        return 2;
    }
    // Both halves draw from one random sequence, so the picture regenerates byte for byte.
    scene::Canvas canvas;
    scene::Random rnd;
    scene::draw_far(canvas, rnd);
    scene::draw_near(canvas, rnd);
    if (!write_jpeg(argv[1], canvas.pixels())) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
