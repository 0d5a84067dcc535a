// Writes PNGs that cost a decoder far more than their size: 100 megapixels in a few megabytes.
//
// make_hostile FOLDER [--side N]
// Writes PNGs of 10000 x 10000 (or N x N) whose rows are all the same, deflated at level 9:
//   hostile-pq16-flat.png, hostile-hlg16-flat.png   16-bit BT.2020 PQ or HLG (cICP 9/16, 9/18),
//                                                   every pixel (0, 38000, 0): under 1 MB
//   hostile-pq8-flat.png                            8-bit PQ, every pixel (0, 150, 0)
//   hostile-pq16-steps.png                          16-bit PQ, each pixel of a row (1, 3, 5)
//                                                   more than the one before it, which PNG's
//                                                   Sub filter keeps to about 3 MB
//   hostile-pq16-steps-adam7.png                    the same, interlaced
//   hostile-p3-16-steps.png                         the same steps in 16-bit Display P3 of
//                                                   standard range (cICP 12/13), which the
//                                                   colour step turns from all their bits
// Deal them with deal_picture, which prints the processor time and the peak memory.
#include "tests/support/png_rows.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Hostile {
    const char* name;
    int bits;
    std::array<std::uint8_t, 2> code_points;
    bool steps;
    bool interlaced;
};

constexpr Hostile files[] = {
    {"hostile-pq16-flat.png", 16, {9, 16}, false, false},
    {"hostile-hlg16-flat.png", 16, {9, 18}, false, false},
    {"hostile-pq8-flat.png", 8, {9, 16}, false, false},
    {"hostile-pq16-steps.png", 16, {9, 16}, true, false},
    {"hostile-pq16-steps-adam7.png", 16, {9, 16}, true, true},
    {"hostile-p3-16-steps.png", 16, {12, 13}, true, false},
};

} // namespace

int main(int argc, char** argv)
{
    const int side = argc == 4 && std::string(argv[2]) == "--side" ? std::atoi(argv[3]) : 10000;
    if ((argc != 2 && argc != 4) || side < 1 || side > 32768) {
        std::cerr << "usage: make_hostile FOLDER [--side N]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const Hostile& file : files) {
        const support::PngShape shape{
            side, side, file.bits, false, file.interlaced, file.steps, file.code_points};
        const unsigned top = (1u << file.bits) - 1;
        const std::vector<std::uint8_t> bytes =
            support::png_of_rows(shape, [&file, side, top](int, std::uint16_t* row) {
                const std::array<unsigned, 3> flat{0, file.bits == 16 ? 38000u : 150u, 0};
                const std::array<unsigned, 3> step{1, 3, 5};
                for (int x = 0; x < side; ++x) {
                    for (std::size_t c = 0; c < 3; ++c) {
                        const unsigned value =
                            file.steps ? (step[c] * static_cast<unsigned>(x)) & top : flat[c];
                        row[static_cast<std::size_t>(x) * 3 + c] =
                            static_cast<std::uint16_t>(value);
                    }
                }
            });
        const std::string path = (folder / file.name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::cerr << "make_hostile: cannot write " << path << "\n";
            return 1;
        }
        std::cout << path << "  " << bytes.size() << " bytes\n";
    }
    return 0;
}
