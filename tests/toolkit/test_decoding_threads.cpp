// Pictures decoded with the machine's cores are the pictures decoded on one thread, and turned
// into the screen's colours alike.
#include "tests/toolkit/colour_checks.h"
#include "tests/toolkit/test_window.h"
#include "toolkit/pictures/threads.h"

#include <gtest/gtest.h>

namespace {

using colour_checks::Bytes;
using colour_checks::Pixels;
using fixtures::HeifCodec;

class DecodingThreads : public test_window::WindowTest {
protected:
    void TearDown() override
    {
        tk::set_decoding_threads(0);
        test_window::WindowTest::TearDown();
    }
};

TEST_F(DecodingThreads, PicturesDecodedOnSeveralThreadsAreThoseDecodedOnOne)
{
    // Big enough for every library to split: libjxl's groups are 256 x 256, a grid's tiles are
    // decoded each on a thread of its own.
    const Pixels picture = fixtures::four_colour(700, 520);
    const Bytes tile = fixtures::heif(fixtures::four_colour(256, 256), HeifCodec::hevc);
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases = {
        {"a grid HEIC of 2 x 3 tiles", fixtures::heif_grid(tile, 2, 3, 700, 500)},
        {"AVIF", fixtures::heif(picture, HeifCodec::av1)},
        {"JPEG XL", fixtures::jxl(picture)},
        {"WebP", fixtures::webp(picture)},
        // The colour step turns a picture of over half a megapixel in bands, a thread each.
        {"a PNG with a Display P3 profile",
         fixtures::with_png_icc(fixtures::png(fixtures::four_colour(1000, 600), fixtures::Png::rgb),
                                fixtures::icc_profile(fixtures::Gamut::display_p3))},
        {"a phone's grid HEIC", colour_checks::corpus_file("pillow-heif/heif_other/pug.heic")},
        {"a phone's portrait grid HEIC, turned",
         colour_checks::corpus_file("pillow-heif/heif_other/arrow.heic")},
    };
    for (const Case& c : cases) {
        if (c.file.empty()) {
            continue; // no picture corpus beside the source tree
        }
        SCOPED_TRACE(c.what);
        tk::set_decoding_threads(1);
        const Pixels one = tk::testing::decode(tk::PictureBytes(c.file));
        ASSERT_FALSE(one.rgb.empty());
        tk::set_decoding_threads(4);
        const Pixels several = tk::testing::decode(tk::PictureBytes(c.file));
        EXPECT_EQ(several.width, one.width);
        EXPECT_EQ(several.height, one.height);
        EXPECT_TRUE(several.rgb == one.rgb);
    }
}

TEST(DecodingThreadCount, FollowsTheMachineUnlessSet)
{
    tk::set_decoding_threads(0);
    const int machine = tk::decoding_threads();
    EXPECT_GE(machine, 1);
    tk::set_decoding_threads(3);
    EXPECT_EQ(tk::decoding_threads(), 3);
    tk::set_decoding_threads(-5);
    EXPECT_EQ(tk::decoding_threads(), machine);
    tk::set_decoding_threads(0);
}

} // namespace
