// Checks the embedded built-in picture: a baseline JFIF file whose twelve pieces all differ.
#include "assets/assets.h"
#include "tests/assets/picture_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

using asset_checks::decode_jpeg;
using asset_checks::Image;
using asset_checks::JpegLayout;
using asset_checks::walk_markers;

constexpr int picture_side = 497;
constexpr int piece_width = 165;
constexpr int piece_height = 124;
constexpr int columns = 3;
constexpr int rows = 4;

// Pieces are numbered row by row from the top left, as the player first sees them.
int piece_left(int piece)
{
    return piece % columns * piece_width;
}
int piece_top(int piece)
{
    return piece / columns * piece_height;
}

// Mean over every pixel and channel of |a - b|, in 8-bit levels.
double mean_abs_difference(const Image& image, int a, int b)
{
    long total = 0;
    for (int y = 0; y < piece_height; ++y) {
        for (int x = 0; x < piece_width; ++x) {
            for (int c = 0; c < 3; ++c) {
                total += std::abs(image.at(piece_left(a) + x, piece_top(a) + y, c) -
                                  image.at(piece_left(b) + x, piece_top(b) + y, c));
            }
        }
    }
    return static_cast<double>(total) / (piece_width * piece_height * 3);
}

// Share of a piece's pixels whose colour, taken at 8 levels a channel, the other
// piece lacks: half the L1 distance between the two normalised histograms, 0..1.
double histogram_distance(const Image& image, int a, int b)
{
    const auto histogram = [&](int piece) {
        std::vector<int> bins(512);
        for (int y = 0; y < piece_height; ++y) {
            for (int x = 0; x < piece_width; ++x) {
                int bin = 0;
                for (int c = 0; c < 3; ++c) {
                    bin = bin * 8 + image.at(piece_left(piece) + x, piece_top(piece) + y, c) / 32;
                }
                ++bins[static_cast<std::size_t>(bin)];
            }
        }
        return bins;
    };
    const std::vector<int> ha = histogram(a);
    const std::vector<int> hb = histogram(b);
    long total = 0;
    for (std::size_t i = 0; i < ha.size(); ++i) {
        total += std::abs(ha[i] - hb[i]);
    }
    return static_cast<double>(total) / (2.0 * piece_width * piece_height);
}

// JPEG noise at quality 90 moves pixels by a few levels, so a piece compared with a
// lightly retouched copy of itself scores far below 20 levels. Two pieces the eye
// tells apart at a glance differ in layout (a large mean difference) and in their
// colours (a large histogram distance); lacking either, the player has to compare
// them pixel by pixel.
constexpr double min_mean_abs_difference = 30.0;
constexpr double min_histogram_distance = 0.4;

struct Lookalikes {
    std::vector<std::pair<int, int>> pairs;
    double smallest_difference = 1e9;
    double smallest_distance = 1e9;
};

Lookalikes find_lookalikes(const Image& image)
{
    Lookalikes out;
    for (int a = 0; a < columns * rows; ++a) {
        for (int b = a + 1; b < columns * rows; ++b) {
            const double difference = mean_abs_difference(image, a, b);
            const double distance = histogram_distance(image, a, b);
            out.smallest_difference = std::min(out.smallest_difference, difference);
            out.smallest_distance = std::min(out.smallest_distance, distance);
            if (difference < min_mean_abs_difference || distance < min_histogram_distance) {
                out.pairs.emplace_back(a, b);
            }
        }
    }
    return out;
}

std::string describe(const std::vector<std::pair<int, int>>& pairs)
{
    std::string text;
    for (const auto& [a, b] : pairs) {
        text.append(" ").append(std::to_string(a)).append("~").append(std::to_string(b));
    }
    return text;
}

Image solid_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Image image{picture_side, picture_side, 3, {}};
    for (int i = 0; i < picture_side * picture_side; ++i) {
        image.samples.insert(image.samples.end(), {r, g, b});
    }
    return image;
}

std::vector<std::uint8_t> encode_progressive(const Image& image)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row_copy(static_cast<std::size_t>(image.width) * 3);
    while (info.next_scanline < info.image_height) {
        const auto* row = &image.samples[info.next_scanline * row_copy.size()];
        std::copy(row, row + row_copy.size(), row_copy.begin());
        JSAMPROW rows_out = row_copy.data();
        jpeg_write_scanlines(&info, &rows_out, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

TEST(BuiltInPicture, IsABaselineJfifFileWithOneScan)
{
    const JpegLayout layout = walk_markers(assets::built_in_picture);
    EXPECT_TRUE(layout.complete);
    EXPECT_TRUE(layout.jfif);
    EXPECT_EQ(layout.frames, std::vector<int>{0xC0});
    EXPECT_EQ(layout.precision, 8);
    EXPECT_EQ(layout.width, picture_side);
    EXPECT_EQ(layout.height, picture_side);
    EXPECT_EQ(layout.components, 3);
    EXPECT_EQ(layout.scans, 1);
}

TEST(BuiltInPicture, EveryPieceIsClearlyDifferentFromEveryOther)
{
    const Image image = decode_jpeg(assets::built_in_picture);
    ASSERT_EQ(image.width, picture_side);
    ASSERT_EQ(image.height, picture_side);
    ASSERT_EQ(image.components, 3);
    const Lookalikes found = find_lookalikes(image);
    RecordProperty("smallest_mean_abs_difference", std::to_string(found.smallest_difference));
    RecordProperty("smallest_histogram_distance", std::to_string(found.smallest_distance));
    EXPECT_TRUE(found.pairs.empty()) << "pieces too alike:" << describe(found.pairs);
}

// The checks above are only worth something if they reject bad pictures.
TEST(PictureChecks, RejectPicturesWithLookalikePieces)
{
    EXPECT_EQ(find_lookalikes(solid_picture(90, 160, 230)).pairs.size(), 66U);

    Image two_tone = solid_picture(250, 240, 60);
    for (std::size_t i = 0; i < two_tone.samples.size(); i += 3) {
        if (i / 3 % picture_side >= picture_side / 2) {
            two_tone.samples[i] = 30;
        }
    }
    EXPECT_FALSE(find_lookalikes(two_tone).pairs.empty());

    // The real picture with its last piece replaced by a slightly brightened copy of
    // the first: only that pair may be flagged.
    Image copied = decode_jpeg(assets::built_in_picture);
    ASSERT_EQ(copied.width, picture_side);
    const std::size_t stride = static_cast<std::size_t>(picture_side) * 3;
    for (int y = 0; y < piece_height; ++y) {
        for (int x = 0; x < piece_width * 3; ++x) {
            const std::size_t to =
                (piece_top(11) + y) * stride + static_cast<std::size_t>(piece_left(11)) * 3 + x;
            const std::size_t from = static_cast<std::size_t>(y) * stride + x;
            copied.samples[to] =
                static_cast<std::uint8_t>(std::min(copied.samples[from] + 12, 255));
        }
    }
    EXPECT_EQ(find_lookalikes(copied).pairs, (std::vector<std::pair<int, int>>{{0, 11}}));
}

TEST(PictureChecks, RejectAProgressiveFile)
{
    const JpegLayout layout = walk_markers(encode_progressive(solid_picture(200, 80, 40)));
    EXPECT_TRUE(layout.complete);
    EXPECT_EQ(layout.frames, std::vector<int>{0xC2});
    EXPECT_GT(layout.scans, 1);
}

} // namespace
