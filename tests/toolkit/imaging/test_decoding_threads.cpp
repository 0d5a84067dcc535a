// Pictures decoded with the machine's cores are the pictures decoded on one thread, and turned
// into the screen's colours alike.
#include "tests/support/colour_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"
#include "toolkit/imaging/threads.h"
#include "toolkit/window/decoding_ahead.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <vector>

namespace {

using colour_checks::Bytes;
using colour_checks::Pixels;
using fixtures::HeifCodec;

class DecodingThreads : public test_window::WindowTest {
protected:
    void TearDown() override
    {
        tk::testing::set_decode_threads(0);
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
        // Brought into Qt's order in two bands: over half a megapixel.
        {"JPEG XL", fixtures::jxl(fixtures::four_colour(1000, 600))},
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
        tk::testing::set_decode_threads(1);
        const Pixels one = tk::testing::decode(tk::PictureBytes(c.file));
        ASSERT_FALSE(one.rgb.empty());
        tk::testing::set_decode_threads(4);
        const Pixels several = tk::testing::decode(tk::PictureBytes(c.file));
        EXPECT_EQ(several.width, one.width);
        EXPECT_EQ(several.height, one.height);
        EXPECT_TRUE(several.rgb == one.rgb);
    }
}

// A quarter turn that the container asks for alone is made with the conversion into Qt's order,
// a photo's rows in bands on two threads; the pixels are those of libheif's own turn.
TEST_F(DecodingThreads, AHeicTurnedByItsContainerIsTurnedAsLibheifTurnsIt)
{
    Pixels picture{640, 480, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto r = static_cast<std::uint32_t>(x * 255 / picture.width);
            const auto g = static_cast<std::uint32_t>(y * 255 / picture.height);
            picture.rgb.push_back((r << 16) | (g << 8) |
                                  static_cast<std::uint32_t>((x ^ y) & 0xFF));
        }
    }
    struct Case {
        std::string what;
        Bytes file;
    };
    // 3, 6 and 8 are a turn alone; 5 is a turn and a mirror, which libheif makes.
    std::vector<Case> cases;
    for (const int orientation : {3, 5, 6, 8}) {
        cases.push_back({"orientation " + std::to_string(orientation),
                         fixtures::heif(picture, HeifCodec::hevc, orientation)});
    }
    cases.push_back({"a phone's portrait grid HEIC",
                     colour_checks::corpus_file("pillow-heif/heif_other/arrow.heic")});
    for (const Case& c : cases) {
        if (c.file.empty()) {
            continue; // no picture corpus beside the source tree
        }
        SCOPED_TRACE(c.what);
        Bytes icc;
        const Pixels turned_by_libheif = colour_checks::heif_stored(c.file, &icc);
        // The phone's photo is in Display P3: its numbers are turned for an sRGB screen.
        const std::vector<support::Lab> wanted =
            icc.empty()
                ? std::vector<support::Lab>{}
                : colour_checks::reference(colour_checks::every(turned_by_libheif, 7), icc, false);
        tk::testing::set_decode_threads(2);
        const Pixels decoded = tk::testing::decode(tk::PictureBytes(c.file));
        ASSERT_EQ(decoded.width, turned_by_libheif.width);
        ASSERT_EQ(decoded.height, turned_by_libheif.height);
        if (icc.empty()) {
            EXPECT_TRUE(decoded.rgb == turned_by_libheif.rgb);
        } else {
            EXPECT_LT(colour_checks::gap(colour_checks::every(decoded, 7), wanted).worst, 1.0);
        }
    }
}

// A single coded picture goes to libde265 with worker threads of ours; its pixels are those of
// libheif's own decoder, colours signalled in the coded stream included.
TEST_F(DecodingThreads, ASingleCodedHeicIsLibheifsOwnDecodeOnTheCores)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // x265 codes rows in wavefronts, which libde265 decodes a row a thread.
    std::vector<Case> cases = {
        {"a picture of wavefront rows",
         fixtures::heif(fixtures::four_colour(700, 520), HeifCodec::hevc)},
        {"colours and range signalled in the stream, alpha beside",
         colour_checks::corpus_file("kimageformats/heic/rgba.heic")},
        {"grey in 12 bits", colour_checks::corpus_file("pillow-heif/heif/L_12__29x100.heif")},
        {"odd sides, half a chroma sample over",
         colour_checks::corpus_file("libheif/tests/data/rainbow-451x461.heic")},
        {"cropped and turned by the container",
         colour_checks::corpus_file("kimageformats/heic/crop_orientation6.heic")},
    };
    for (const Case& c : cases) {
        if (c.file.empty()) {
            continue; // no picture corpus beside the source tree
        }
        SCOPED_TRACE(c.what);
        const Pixels libheifs = colour_checks::heif_stored(c.file);
        tk::testing::set_decode_threads(2);
        const Pixels decoded = tk::testing::decode(tk::PictureBytes(c.file));
        ASSERT_EQ(decoded.width, libheifs.width);
        ASSERT_EQ(decoded.height, libheifs.height);
        EXPECT_TRUE(decoded.rgb == libheifs.rgb);
    }
}

// A decode for the window asks for the cores, or for as many threads as a test says.
TEST_F(DecodingThreads, TheWindowAsksForTheCoresUnlessSet)
{
    const int machine = tk::decoding_threads();
    EXPECT_GE(machine, 1);
    EXPECT_EQ(tk::testing::decode_threads(), machine);
    tk::testing::set_decode_threads(3);
    EXPECT_EQ(tk::testing::decode_threads(), 3);
    tk::testing::set_decode_threads(-5);
    EXPECT_EQ(tk::testing::decode_threads(), machine);
}

// A process narrowed to one core (taskset, a container's cpuset) decodes on one thread.
TEST(DecodingThreadCount, FollowsTheCoresTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int threads = tk::decoding_threads();
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(threads, 1);
}

// Memory that runs short in a helper's band reaches the caller as it would from its own band,
// once every band has ended, and does not end the program.
TEST(DecodingThreadCount, ABandsFailureComesOutOfTheCallAfterEveryBand)
{
    for (const int failing : {0, 1}) {
        std::atomic<int> ended = 0;
        const auto work = [&](int first, int) {
            if ((first > 0 ? 1 : 0) == failing) {
                throw std::bad_alloc();
            }
            ended.fetch_add(1);
        };
        EXPECT_THROW(tk::in_bands(1000, std::int64_t{4} << 20, 2, work), std::bad_alloc);
        EXPECT_EQ(ended.load(), 1);
    }
}

// The worker decodes the file chosen last; a deal takes its picture only for equal bytes and an
// equal request, waiting while it runs; the worker ends with its owner, even mid-decode. A deal's
// own decode on a thread of its own calls the patience's waiting once when it runs out.
TEST_F(DecodingThreads, AFileChosenAheadIsDecodedOnTheWorkerAndTakenOnlyForEqualBytes)
{
    const TempFolder folder;
    const std::string first =
        folder.write("first.webp", fixtures::webp(fixtures::four_colour(90, 60))).string();
    const std::string second =
        folder.write("second.png", fixtures::png(fixtures::four_colour(60, 90), fixtures::Png::rgb))
            .string();
    const std::string big =
        folder.write("big.webp", fixtures::webp_lossy(fixtures::four_colour(3000, 2000))).string();
    const tk::DecodeRequest request{{300, 400}, {}, 2};
    // Patience enough for any machine, sanitizers and all.
    tk::Patience patience{std::chrono::steady_clock::now() + std::chrono::hours{1}, {}};
    {
        tk::DecodingAhead ahead;
        ahead.choose(second, request);
        const auto taken = ahead.take(tk::read_file(second), request, patience);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->size(), QSize(60, 90));
        EXPECT_EQ(ahead.taken(), 1U);

        ahead.choose(first, request);
        EXPECT_FALSE(ahead.take(tk::read_file(first), {{600, 800}, {}, 2}, patience));
        ahead.choose(second, request);
        folder.write("second.png",
                     fixtures::png(fixtures::four_colour(90, 60), fixtures::Png::rgb));
        EXPECT_FALSE(ahead.take(tk::read_file(second), request, patience));
        EXPECT_EQ(ahead.taken(), 1U);
        // Superseded while it may run: a deal of the newer choice takes it, or decodes itself
        // rather than wait behind the older one.
        ahead.choose(big, request);
        ahead.choose(first, request);
        if (const auto newer = ahead.take(tk::read_file(first), request, patience)) {
            EXPECT_EQ(newer->size(), QSize(90, 60));
        }
        ahead.choose(big, request);
    }
    const tk::PictureBytes big_bytes = tk::read_file(big);
    int waited = 0;
    tk::Patience none_left{std::chrono::steady_clock::now(), [&waited] { ++waited; }};
    const auto decoded =
        tk::decode_waiting(tk::format_row(big_bytes.span()), big_bytes, request, none_left);
    EXPECT_EQ(decoded->size(), QSize(3000, 2000));
    EXPECT_EQ(waited, 1);
}

// A decode told to stop gives no picture where its library lets it stop early: libjpeg
// between scans and rows, libjxl between events.
TEST_F(DecodingThreads, ADecodeToldToStopEndsWithNoPicture)
{
    const Pixels picture = fixtures::four_colour(640, 480);
    for (const Bytes& file :
         {fixtures::jpeg(picture, fixtures::Jpeg::baseline),
          fixtures::jpeg(picture, fixtures::Jpeg::progressive), fixtures::jxl(picture)}) {
        std::atomic<bool> stop = false;
        const tk::DecodeRequest request{{}, {}, 2, &stop};
        EXPECT_EQ(tk::decode_reduced(file, request).image.size(), QSize(640, 480));
        stop = true;
        EXPECT_TRUE(tk::decode_reduced(file, request).image.isNull());
    }
}

} // namespace
