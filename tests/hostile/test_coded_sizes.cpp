// Files whose coded parts are larger than they look: pictures larger than the sizes they
// declare, text that inflates to megabytes. The limits bound what the libraries allocate, not
// only what the headers say.
#include "tests/hostile/process_memory.h"
#include "tests/support/fixtures.h"
#include "tests/support/png_rows.h"

#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

using fixtures::Bytes;
using fixtures::HeifCodec;
using tk::testing::Pixels;

constexpr std::uint32_t blue = 0x2060C0;

struct Case {
    const char* what;
    Bytes bytes;
};

// Refused, and the process's peak stays far below what the 4 million pixels coded take as they
// are decoded (over 30 MB), where the kernel lets the peak be measured.
void expect_refused_unallocated(const Case& c)
{
    SCOPED_TRACE(c.what);
    constexpr std::int64_t most = std::int64_t{16} << 20;
    const std::int64_t before = hostile::resident_bytes();
    const bool measured = hostile::reset_peak();
    EXPECT_EQ(tk::load_image(tk::PictureBytes(c.bytes)), 0U);
    if (measured) {
        EXPECT_LT(hostile::peak_resident_bytes() - before, most);
    }
}

// Each codes a picture of 2048 x 2048 (in AV1, which encodes it in a moment) and declares
// 64 x 64.
TEST(HostileCodedSizes, HeifCodingMoreThanItDeclaresIsRefusedUnallocated)
{
    const Bytes large = fixtures::heif(fixtures::solid(2048, 2048, blue), HeifCodec::av1);
    const Case cases[] = {
        {"a picture", fixtures::claim_heif_size(large, 64, 64)},
        {"a grid of one tile", fixtures::heif_grid(large, 1, 1, 64, 64)},
        {"a grid of 255 x 256 tiles", fixtures::heif_grid(large, 255, 256, 64, 64)},
    };
    for (const Case& c : cases) {
        expect_refused_unallocated(c);
    }
}

// libjxl decoded all of the layer, for a picture of 64 x 64.
TEST(HostileCodedSizes, JpegXlLayerFarLargerThanThePictureIsRefusedUnallocated)
{
    expect_refused_unallocated({"a layer of 2048 x 2048", fixtures::jxl_layer(64, 64, 2048, 2048)});
}

// What encoders write still decodes: HEVC coded in whole 64-pixel blocks, a grid, a grid of a
// small picture inside one tile, and JPEG XL layers within and a little past their picture.
// Each shows its colour at the top left.
TEST(HostileCodedSizes, CodedBlocksTilesAndLayersAsEncodersWriteThemDecode)
{
    constexpr std::uint32_t grey = 0x808080;
    const Bytes tile = fixtures::heif(fixtures::solid(64, 64, blue), HeifCodec::av1);
    const struct {
        const char* what;
        Bytes bytes;
        int width;
        int height;
        std::uint32_t colour;
    } cases[] = {
        {"HEVC of 61 x 45", fixtures::heif(fixtures::solid(61, 45, blue), HeifCodec::hevc), 61, 45,
         blue},
        {"a grid of 3 x 2 tiles", fixtures::heif_grid(tile, 2, 3, 192, 128), 192, 128, blue},
        {"a grid of 30 x 20 in one tile", fixtures::heif_grid(tile, 1, 1, 30, 20), 30, 20, blue},
        {"a JPEG XL layer of 32 x 24 in 64 x 48", fixtures::jxl_layer(64, 48, 32, 24), 64, 48,
         grey},
        {"a JPEG XL layer of 64 x 64 past 48 x 40", fixtures::jxl_layer(48, 40, 64, 64), 48, 40,
         grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels shown = tk::testing::decode(tk::PictureBytes(c.bytes));
        ASSERT_EQ(shown.width, c.width);
        ASSERT_EQ(shown.height, c.height);
        EXPECT_LE(fixtures::channel_gap(shown.at(0, 0), c.colour), 8);
    }
}

// Twenty zTXt chunks of 7 KB, each inflating to 7 MB, in a PNG of 16 x 16: libpng inflates
// and keeps every chunk of text it reads. The picture is dealt as it is without them, and its
// text is never inflated.
TEST(HostileCodedSizes, PngTextThatInflatesToMegabytesIsLeftUnread)
{
    const std::vector<std::uint8_t> text(std::size_t{7} << 20, 'A');
    uLongf packed_size = compressBound(static_cast<uLong>(text.size()));
    Bytes packed(packed_size);
    ASSERT_EQ(compress2(packed.data(), &packed_size, text.data(), text.size(), 9), Z_OK);
    packed.resize(packed_size);
    constexpr std::string_view keyword("Comment\0\0", 9); // its end, then deflate's number
    Bytes ztxt(keyword.size() + packed.size());
    std::copy(keyword.begin(), keyword.end(), ztxt.begin());
    std::copy(packed.begin(), packed.end(), ztxt.begin() + keyword.size());
    const auto grey_rows = [](int, std::uint16_t* row) { std::fill_n(row, 16 * 3, 30000); };
    const struct {
        const char* what;
        Bytes png;
    } files[] = {
        {"8 bits, sRGB's numbers",
         fixtures::png(fixtures::solid(16, 16, blue), fixtures::Png::rgb)},
        {"16 bits of PQ",
         support::png_of_rows({16, 16, 16, false, false, false, std::array<std::uint8_t, 2>{9, 16}},
                              grey_rows)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        Bytes bomb = file.png;
        for (int i = 0; i < 20; ++i) {
            bomb = fixtures::with_png_chunk(std::move(bomb), "zTXt", ztxt);
        }
        const Pixels plain = tk::testing::decode(tk::PictureBytes(file.png));
        const std::int64_t before = hostile::resident_bytes();
        const bool measured = hostile::reset_peak();
        const Pixels shown = tk::testing::decode(tk::PictureBytes(bomb));
        if (measured) {
            EXPECT_LT(hostile::peak_resident_bytes() - before, std::int64_t{16} << 20);
        }
        ASSERT_EQ(shown.width, 16);
        EXPECT_EQ(shown.rgb, plain.rgb);
    }
}

} // namespace
