// Writes photo-like test pictures (gradients, value noise, thin lines, text-like strokes).
//
// make_photos FOLDER [--seed N] [--tiny]
// Writes photo-4000x3000.jpg, photo-6000x4000.jpg, photo-8000x6000.jpg (baseline JPEG,
// quality 90) and photo-4000x3000.png (RGB, 8 bits, default compression); and at a phone's
// size, photo-4032x3024.heic, .avif, .webp and .jxl, -pq.avif and -sdr10.avif (the same 10-bit
// numbers as BT.2020 PQ and as sRGB), and photo-4032x3024-exif6.jpg, a JPEG
// whose Exif block says it is shown turned a quarter clockwise (orientation 6), as a phone
// held upright stores it; photo-8064x6048-grid.heic, 48 megapixels in tiles of 512 x 512 as
// phones write their biggest photos; beside photo-4000x3000.jpg and .png, the same files with a
// Display P3 profile (-p3.jpg, -p3.png), as phones tag them. --tiny writes the same set at a tenth
// of the size. The same seed always gives the same bytes.
#include "bench/photo_encoders.h"
#include "tests/support/photo_scene.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <zlib.h>

namespace {

using support::Scene;

// An Exif block that holds the orientation alone.
std::array<std::uint8_t, 32> exif_with_orientation(std::uint8_t orientation)
{
    return {
        'E',  'x',  'i',  'f', 0, 0,                             // what the APP1 block holds
        'I',  'I',  0x2A, 0,   8, 0, 0, 0,                       // little-endian TIFF, IFD at 8
        1,    0,                                                 // the first IFD: one entry
        0x12, 0x01, 3,    0,   1, 0, 0, 0, orientation, 0, 0, 0, // 0x0112, SHORT, 1 value
        0,    0,    0,    0,                                     // no further IFD
    };
}

// With an orientation of 2 to 8, the file carries an Exif block that records it.
void write_jpeg(const Scene& scene, int width, int height, int orientation, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::cerr << "make_photos: cannot write " << path << "\n";
        std::exit(1);
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors); // the default error exit ends the program
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (orientation > 1) {
        const auto exif = exif_with_orientation(static_cast<std::uint8_t>(orientation));
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), exif.size());
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        scene.row(y, row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// The whole scene as 8-bit RGB triples, row after row.
std::vector<std::uint8_t> scene_pixels(const Scene& scene, int width, int height)
{
    const auto stride = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        scene.row(y, pixels.data() + stride * static_cast<std::size_t>(y));
    }
    return pixels;
}

void write_png(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::cerr << "make_photos: cannot write " << path << ": " << image.message << "\n";
        std::exit(1);
    }
}

enum class Kind : std::uint8_t {
    jpeg,
    jpeg_exif6,
    png,
    heic,
    heic_grid,
    avif,
    avif_pq,
    avif_sdr10,
    webp,
    jxl
};

struct Photo {
    int width;
    int height;
    Kind kind;
};

const char* file_ending(Kind kind)
{
    switch (kind) {
    case Kind::jpeg:
        return ".jpg";
    case Kind::jpeg_exif6:
        return "-exif6.jpg";
    case Kind::png:
        return ".png";
    case Kind::heic:
        return ".heic";
    case Kind::heic_grid:
        return "-grid.heic";
    case Kind::avif:
        return ".avif";
    case Kind::avif_pq:
        return "-pq.avif";
    case Kind::avif_sdr10:
        return "-sdr10.avif";
    case Kind::webp:
        return ".webp";
    case Kind::jxl:
        return ".jxl";
    }
    return "";
}

void write_photo(const Photo& photo, int width, int height, std::uint64_t seed,
                 const std::string& path)
{
    const Scene scene(width, height, seed);
    if (photo.kind == Kind::jpeg || photo.kind == Kind::jpeg_exif6) {
        write_jpeg(scene, width, height, photo.kind == Kind::jpeg_exif6 ? 6 : 1, path);
        return;
    }
    const std::vector<std::uint8_t> rgb = scene_pixels(scene, width, height);
    switch (photo.kind) {
    case Kind::png:
        write_png(rgb, width, height, path);
        break;
    case Kind::heic:
    case Kind::avif:
        bench::write_heif(rgb, width, height,
                          photo.kind == Kind::avif ? bench::HeifCodec::av1 : bench::HeifCodec::hevc,
                          path);
        break;
    case Kind::heic_grid:
        bench::write_heif_grid(rgb, width, height, path);
        break;
    case Kind::avif_pq:
    case Kind::avif_sdr10:
        bench::write_avif_deep(rgb, width, height, photo.kind == Kind::avif_pq ? 16 : 13, path);
        break;
    case Kind::webp:
        bench::write_webp(rgb, width, height, path);
        break;
    case Kind::jxl:
        bench::write_jxl(rgb, width, height, path);
        break;
    case Kind::jpeg:
    case Kind::jpeg_exif6:
        break;
    }
}

// A Display P3 profile, as phones embed it: a matrix and sRGB's curves.
std::vector<std::uint8_t> display_p3_profile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

void append_be32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (const int shift : {24, 16, 8, 0}) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The file at path again with the profile, as its format carries one: an APP2 segment after a
// JPEG's SOI, an iCCP chunk after a PNG's IHDR.
std::vector<std::uint8_t> with_profile(const std::string& path, bool jpeg,
                                       const std::vector<std::uint8_t>& icc)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::uint8_t> block;
    std::size_t at = 0;
    if (jpeg) {
        const std::string name = "ICC_PROFILE";
        block = {0xFF, 0xE2, 0, 0};
        block.insert(block.end(), name.begin(), name.end());
        block.insert(block.end(), {0, 1, 1});
        block.insert(block.end(), icc.begin(), icc.end());
        block[2] = static_cast<std::uint8_t>((block.size() - 2) >> 8);
        block[3] = static_cast<std::uint8_t>(block.size() - 2);
        at = 2;
    } else {
        uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
        std::vector<std::uint8_t> data{'P', '3', 0, 0};
        data.resize(4 + packed_size);
        compress(data.data() + 4, &packed_size, icc.data(), static_cast<uLong>(icc.size()));
        data.resize(4 + packed_size);
        append_be32(block, static_cast<std::uint32_t>(data.size()));
        const std::size_t type_at = block.size();
        block.insert(block.end(), {'i', 'C', 'C', 'P'});
        block.insert(block.end(), data.begin(), data.end());
        append_be32(block,
                    static_cast<std::uint32_t>(crc32(0, block.data() + type_at,
                                                     static_cast<uInt>(block.size() - type_at))));
        at = 8 + 25;
    }
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: make_photos FOLDER [--seed N] [--tiny]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::uint64_t seed = 1;
    int divisor = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--tiny") {
            divisor = 10;
        } else {
            std::cerr << "make_photos: unknown argument " << arg << "\n";
            return 2;
        }
    }
    std::filesystem::create_directories(folder);
    const Photo photos[] = {{4000, 3000, Kind::jpeg},
                            {6000, 4000, Kind::jpeg},
                            {8000, 6000, Kind::jpeg},
                            {4000, 3000, Kind::png},
                            {4032, 3024, Kind::heic},
                            {4032, 3024, Kind::avif},
                            // The same numbers in 10 bits, as PQ and as sRGB.
                            {4032, 3024, Kind::avif_pq},
                            {4032, 3024, Kind::avif_sdr10},
                            {4032, 3024, Kind::webp},
                            {4032, 3024, Kind::jxl},
                            {4032, 3024, Kind::jpeg_exif6},
                            // A 48-megapixel phone photo: 16 x 12 tiles of 512 x 512.
                            {8064, 6048, Kind::heic_grid},
                            // A 200-megapixel phone camera's photo.
                            {16320, 12240, Kind::jpeg}};
    for (const Photo& photo : photos) {
        const int w = photo.width / divisor;
        const int h = photo.height / divisor;
        const std::string name =
            "photo-" + std::to_string(w) + "x" + std::to_string(h) + file_ending(photo.kind);
        const std::string path = (folder / name).string();
        const auto start = std::chrono::steady_clock::now();
        write_photo(photo, w, h, seed, path);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::cout << path << "  " << std::filesystem::file_size(path) / 1024 << " KiB  "
                  << took.count() << " s\n";
        if (photo.width == 4000 && (photo.kind == Kind::jpeg || photo.kind == Kind::png)) {
            const bool jpeg = photo.kind == Kind::jpeg;
            const std::string tagged =
                path.substr(0, path.size() - 4) + (jpeg ? "-p3.jpg" : "-p3.png");
            const std::vector<std::uint8_t> bytes = with_profile(path, jpeg, display_p3_profile());
            std::ofstream(tagged, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            std::cout << tagged << "  with a Display P3 profile\n";
        }
    }
    return 0;
}
