// Pictures on a screen with a profile of its own: every format turned into the screen's colours,
// the program's own pictures as drawn, and profiles that describe no screen refused.
#include "tests/support/colour_checks.h"
#include "tests/support/test_window.h"
#include "toolkit/imaging/imaging.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using colour_checks::Bytes;
using colour_checks::Pixels;
using fixtures::Gamut;
using fixtures::HeifCodec;

// Each test starts and ends on an sRGB screen.
class ScreenColours : public test_window::WindowTest {
protected:
    void SetUp() override
    {
        test_window::WindowTest::SetUp();
        tk::testing::set_screen_profile({});
    }
    void TearDown() override
    {
        tk::testing::set_screen_profile({});
        test_window::WindowTest::TearDown();
    }
};

Pixels decoded(const Bytes& file)
{
    return tk::testing::decode(tk::PictureBytes(file));
}

// The sRGB numbers as a screen of the profile shows them, by lcms2 in floating point.
Pixels on_screen(const Pixels& srgb, const Bytes& screen)
{
    const std::unique_ptr<void, colour_checks::ProfileCloser> from(cmsCreate_sRGBProfile());
    const std::unique_ptr<void, colour_checks::ProfileCloser> to(
        cmsOpenProfileFromMem(screen.data(), static_cast<cmsUInt32Number>(screen.size())));
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), TYPE_RGB_DBL, to.get(), TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    Pixels shown = srgb;
    for (std::uint32_t& rgb : shown.rgb) {
        const double in[3] = {fixtures::red(rgb) / 255.0, fixtures::green(rgb) / 255.0,
                              fixtures::blue(rgb) / 255.0};
        double out[3] = {};
        cmsDoTransform(transform, in, out, 1);
        const auto level = [&out](int i) {
            return static_cast<std::uint32_t>(std::lround(std::clamp(out[i], 0.0, 1.0) * 255));
        };
        rgb = (rgb & 0xFF000000u) | level(0) << 16 | level(1) << 8 | level(2);
    }
    cmsDeleteTransform(transform);
    return shown;
}

int largest_gap(const Pixels& a, const Pixels& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        largest = std::max(largest, fixtures::channel_gap(a.rgb[i], b.rgb[i]));
    }
    return largest;
}

struct Case {
    const char* what;
    Bytes file;
};

// One picture in every format a decoder of its own reads, none of them saying what its colours
// are; the HEIF, AVIF and JPEG XL decoders sit in the photo codecs' module.
std::vector<Case> untagged_pictures()
{
    const Pixels chart = colour_checks::colour_chart(false);
    return {
        {"JPEG", fixtures::jpeg(chart, fixtures::Jpeg::baseline)},
        {"PNG", fixtures::png(chart, fixtures::Png::rgb)},
        {"WebP", fixtures::webp(chart)},
        {"BMP", fixtures::bmp24(chart)},
        {"PCX", fixtures::pcx24(chart)},
        {"HEIC", fixtures::heif(chart, HeifCodec::hevc)},
        {"AVIF", fixtures::heif(chart, HeifCodec::av1)},
        {"JPEG XL", fixtures::jxl(chart)},
    };
}

TEST_F(ScreenColours, UntaggedPicturesOfEveryFormatAreTurnedFromSrgbIntoTheScreens)
{
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    for (const Case& c : untagged_pictures()) {
        SCOPED_TRACE(c.what);
        tk::testing::set_screen_profile({});
        const Pixels srgb = decoded(c.file);
        ASSERT_FALSE(srgb.rgb.empty());
        ASSERT_TRUE(tk::testing::set_screen_profile(p3));
        const Pixels shown = decoded(c.file);
        ASSERT_EQ(shown.rgb.size(), srgb.rgb.size());
        // lcms2's 8-bit transform against its own floating point: a level at most.
        EXPECT_LE(largest_gap(shown, on_screen(srgb, p3)), 1);
        // Saturated red is well inside Display P3: its numbers move far.
        EXPECT_GT(largest_gap(shown, srgb), 20);
    }
}

TEST_F(ScreenColours, PicturesInTheScreensOwnColoursKeepTheirNumbers)
{
    const Pixels chart = colour_checks::colour_chart(false);
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    const Case cases[] = {
        {"PNG", fixtures::with_png_icc(fixtures::png(chart, fixtures::Png::rgb), p3)},
        {"WebP", fixtures::with_webp_icc(fixtures::webp(chart), p3)},
        {"JPEG XL", fixtures::jxl(chart, 1, p3)},
    };
    ASSERT_TRUE(tk::testing::set_screen_profile(p3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels shown = decoded(c.file);
        ASSERT_EQ(shown.rgb.size(), chart.rgb.size());
        EXPECT_LE(largest_gap(shown, chart), 1);
    }
}

// The colour step keeps the transform it built last for the next picture of the same
// description: a change of screen must not let a picture through the old one.
TEST_F(ScreenColours, AChangeOfScreenCountsFromTheNextPicture)
{
    const Pixels chart = colour_checks::colour_chart(false);
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    const Bytes adobe = fixtures::icc_profile(Gamut::adobe_rgb);
    const Bytes file = fixtures::with_png_icc(fixtures::png(chart, fixtures::Png::rgb), p3);
    const Pixels on_srgb = decoded(file);
    ASSERT_TRUE(tk::testing::set_screen_profile(p3));
    const Pixels on_p3 = decoded(file);
    EXPECT_LE(largest_gap(on_p3, chart), 1);
    ASSERT_TRUE(tk::testing::set_screen_profile(adobe));
    const Pixels on_adobe = decoded(file);
    EXPECT_GT(largest_gap(on_adobe, on_p3), 5);
    EXPECT_GT(largest_gap(on_adobe, on_srgb), 5);
    ASSERT_TRUE(tk::testing::set_screen_profile(p3));
    EXPECT_EQ(decoded(file).rgb, on_p3.rgb);
    ASSERT_TRUE(tk::testing::set_screen_profile({}));
    EXPECT_EQ(decoded(file).rgb, on_srgb.rgb);
}

TEST_F(ScreenColours, ProfilesThatDescribeNoScreenLeavePicturesAsOnAnSrgbScreen)
{
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    Bytes lab;
    {
        const std::unique_ptr<void, colour_checks::ProfileCloser> profile(
            cmsCreateLab4Profile(nullptr));
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(profile.get(), nullptr, &size);
        lab.resize(size);
        cmsSaveProfileToMem(profile.get(), lab.data(), &size);
    }
    const Case profiles[] = {
        {"grey", fixtures::icc_profile(Gamut::grey_gamma_1_8)},
        {"Lab", lab},
        {"cut short", Bytes(p3.begin(), p3.begin() + static_cast<std::ptrdiff_t>(p3.size() / 2))},
        {"no profile at all", fixtures::text("not a profile, though long enough to be one")},
        {"over the limit", Bytes(tk::max_profile_bytes + 1, 0)},
    };
    const std::vector<Case> pictures = untagged_pictures();
    std::vector<Pixels> srgb;
    for (const Case& picture : pictures) {
        srgb.push_back(decoded(picture.file));
    }
    for (const Case& profile : profiles) {
        SCOPED_TRACE(profile.what);
        ASSERT_TRUE(tk::testing::set_screen_profile(p3));
        EXPECT_FALSE(tk::testing::set_screen_profile(profile.file));
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(pictures[i].what);
            EXPECT_EQ(decoded(pictures[i].file).rgb, srgb[i].rgb);
            // And asked of a decode directly.
            EXPECT_EQ(tk::decode_image(pictures[i].file, {{}, profile.file, 1}),
                      tk::decode_image(pictures[i].file, {}));
        }
    }
}

TEST_F(ScreenColours, TheProgramsOwnPicturesStayAsDrawn)
{
    const Pixels chart = colour_checks::colour_chart(false);
    const Bytes jpeg = fixtures::jpeg(chart, fixtures::Jpeg::baseline);
    const Bytes tagged = fixtures::with_png_icc(fixtures::png(chart, fixtures::Png::rgb),
                                                fixtures::icc_profile(Gamut::adobe_rgb));
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    for (const Bytes& file : {jpeg, tagged}) {
        const QImage srgb = tk::decode_image(file, {});
        ASSERT_TRUE(tk::testing::set_screen_profile(p3));
        const QImage shown = tk::decode_image(file, {{}, p3, 1});
        EXPECT_EQ(tk::decode_as_drawn(file), srgb);
        EXPECT_NE(shown, srgb);
        tk::testing::set_screen_profile({});
    }
}

// The window's JPEGs are read on another thread while it is made; what decode_as_drawn finishes
// of them is what it decodes of the same bytes, whatever the screen's colours meanwhile.
TEST_F(ScreenColours, TheProgramsOwnJpegsReadAheadAreAsDecodedHere)
{
    const Pixels chart = colour_checks::colour_chart(false);
    const Bytes tagged = fixtures::with_jpeg_icc(fixtures::jpeg(chart, fixtures::Jpeg::baseline),
                                                 fixtures::icc_profile(Gamut::adobe_rgb));
    struct Picture {
        const char* what;
        Bytes file;
        bool read_ahead;
    };
    std::vector<Picture> pictures{
        {"JPEG", fixtures::jpeg(chart, fixtures::Jpeg::baseline), true},
        {"grey JPEG", fixtures::jpeg(chart, fixtures::Jpeg::grey), true},
        {"JPEG turned by Exif",
         fixtures::with_exif_orientation(fixtures::jpeg(chart, fixtures::Jpeg::progressive), 6),
         true},
        {"JPEG with a profile", tagged, true},
        {"PNG, decoded where asked", fixtures::png(chart, fixtures::Png::rgba), false},
    };
    std::vector<QImage> decoded;
    std::vector<std::span<const std::uint8_t>> bytes;
    for (const Picture& picture : pictures) {
        decoded.push_back(tk::decode_as_drawn(picture.file));
        bytes.emplace_back(picture.file);
    }
    ASSERT_TRUE(tk::testing::set_screen_profile(fixtures::icc_profile(Gamut::display_p3)));
    {
        const tk::OwnPicturesReadAhead ahead(bytes);
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(pictures[i].what);
        ASSERT_FALSE(decoded[i].isNull());
        // Spoiled after the read, the bytes themselves would give nothing: a picture shown
        // comes from what the other thread read.
        if (pictures[i].read_ahead) {
            std::fill(pictures[i].file.begin() + 2, pictures[i].file.end(), std::uint8_t{0});
        }
        EXPECT_EQ(tk::decode_as_drawn(bytes[i]), decoded[i]);
    }
    tk::testing::set_screen_profile({});
}

TEST_F(ScreenColours, FramesOfQtsGifPlayerAreTurnedWhateverTheirPixelFormat)
{
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    QImage on_srgb = indexed;
    tk::to_screen_colours(on_srgb, {});
    EXPECT_EQ(on_srgb, indexed); // an sRGB screen: nothing to do

    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    QImage frame = indexed;
    tk::to_screen_colours(frame, {{}, p3, 1});
    ASSERT_EQ(frame.format(), QImage::Format_RGB32);
    Pixels srgb{2, 1, {0xFFFF0000u, 0xFF0000FFu}};
    const Pixels wanted = on_screen(srgb, p3);
    for (int x = 0; x < 2; ++x) {
        EXPECT_LE(fixtures::channel_gap(frame.pixel(x, 0), wanted.rgb[static_cast<std::size_t>(x)]),
                  1);
    }
}

} // namespace
