// The colour step for the photo formats: HEIF, AVIF and JPEG XL pictures in sRGB as their colour
// boxes say, pictures of high dynamic range tone mapped to an sRGB screen, and phones' photos.
#include "tests/support/colour_checks.h"
#include "tests/support/test_window.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/imaging.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using colour_checks::Bytes;
using colour_checks::Gap;
using colour_checks::Pixels;
using fixtures::Gamut;
using support::delta_e_2000;
using support::Lab;
using namespace colour_checks;

using ToolkitColour = test_window::WindowTest;

TEST_F(ToolkitColour, PhotoFormatsAreShownInSrgbAsTheirColourBoxesSay)
{
    const Pixels chart = colour_chart(false);
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    const Bytes adobe = fixtures::icc_profile(Gamut::adobe_rgb);
    const Bytes bt2020 = fixtures::icc_profile(Gamut::bt2020);
    using fixtures::HeifCodec;
    struct Case {
        const char* what;
        Bytes file;
        Bytes icc; // of the reference
        bool heif = true;
    };
    const Case cases[] = {
        {"HEIC, Display P3 profile", fixtures::heif(chart, HeifCodec::hevc, 1, {p3}), p3},
        {"AVIF, Adobe RGB profile", fixtures::heif(chart, HeifCodec::av1, 1, {adobe}), adobe},
        // libheif 1.15 writes an nclx box for AV1 only; phones write HEIC with a profile.
        {"AVIF, nclx Display P3", fixtures::heif(chart, HeifCodec::av1, 1, {{}, 12, 13}), p3},
        {"AVIF, nclx BT.2020", fixtures::heif(chart, HeifCodec::av1, 1, {{}, 9, 14}), bt2020},
        {"JPEG XL, Display P3 profile", fixtures::jxl(chart, 1, p3), p3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels stored = c.heif ? heif_stored(c.file) : chart;
        const Pixels shown = tk::testing::decode(tk::PictureBytes(c.file));
        ASSERT_EQ(shown.rgb.size(), stored.rgb.size());
        const Gap g = gap(shown, reference(stored, c.icc, false));
        EXPECT_LE(g.mean, 0.5);
        EXPECT_LE(g.worst, 1.0);
        EXPECT_GT(gap(stored, reference(stored, c.icc, false)).worst, 2.0);
    }
}

// An iPhone-style grid HEIC with a Display P3 profile, from pillow-heif's test pictures.
TEST_F(ToolkitColour, AGridHeicFromAPhoneIsShownThroughItsProfile)
{
    const Bytes bytes = corpus_file("pillow-heif/heif_other/pug.heic");
    if (bytes.empty()) {
        GTEST_SKIP() << "no picture corpus at " << TAVELIN_CORPUS_DIR;
    }
    Bytes icc;
    const Pixels stored = heif_stored(bytes, &icc);
    ASSERT_FALSE(icc.empty());
    const Pixels shown = tk::testing::decode(tk::PictureBytes(bytes));
    ASSERT_EQ(shown.rgb.size(), stored.rgb.size());
    // Every 16th pixel across and down: twelve million pixels measured in floating point
    // would take the test half a minute.
    const Pixels some = every(stored, 16);
    const Gap g = gap(every(shown, 16), reference(some, icc, false));
    EXPECT_LE(g.mean, 0.5);
    EXPECT_LE(g.worst, 1.0);
}

// The 10-bit PQ sample of light in cd/m² (SMPTE ST 2084).
std::uint16_t pq_sample(double nits)
{
    constexpr double m1 = 2610.0 / 16384;
    constexpr double m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096;
    constexpr double c2 = 2413.0 / 4096 * 32;
    constexpr double c3 = 2392.0 / 4096 * 32;
    const double y = std::pow(nits / 10000, m1);
    return static_cast<std::uint16_t>(
        std::lround(std::pow((c1 + c2 * y) / (1 + c3 * y), m2) * 1023));
}

// Linear sRGB light as BT.2020's primaries hold it (ITU-R BT.2087's matrix).
std::array<double, 3> srgb_in_bt2020(const std::array<double, 3>& c)
{
    return {0.6274 * c[0] + 0.3293 * c[1] + 0.0433 * c[2],
            0.0691 * c[0] + 0.9195 * c[1] + 0.0114 * c[2],
            0.0164 * c[0] + 0.0880 * c[1] + 0.8956 * c[2]};
}

double hue_gap(double first, double second)
{
    const double gap = std::abs(first - second);
    return std::min(gap, 360 - gap);
}

// A PQ picture in BT.2020, which does not say how bright it gets: a grey ramp up to
// 4000 cd/m², diffuse white, sRGB colours at 100 cd/m² and BT.2020's own green, which no sRGB
// screen shows.
constexpr double pq_ramp[] = {0.5, 2, 5, 10, 20, 50, 100, 150, 203, 300, 500, 700, 1000, 4000};
constexpr std::array<double, 3> pq_colours[] = {
    {1, 0.5, 0.1}, {0.2, 0.6, 1}, {0.1, 0.8, 0.3}, {0.9, 0.2, 0.6}, {0, 0, 1}};

// What the PQ picture shows: the ramp of light, then the colours, each a block of 2 x 2 pixels.
void expect_tone_mapped(const Pixels& shown, std::size_t count)
{
    ASSERT_EQ(shown.rgb.size(), 4 * count);
    const auto at = [&shown](std::size_t i) { return shown.rgb[2 * i]; };

    const std::size_t white = 8;
    EXPECT_LE(delta_e_2000(support::srgb_to_lab(at(white)), support::srgb_to_lab(0xFFFFFF)), 2.0);
    for (std::size_t i = 1; i < std::size(pq_ramp); ++i) {
        SCOPED_TRACE(pq_ramp[i]);
        const double before = support::srgb_to_lab(at(i - 1)).l;
        const double now = support::srgb_to_lab(at(i)).l;
        // Brighter light is never shown darker, and up to the peak always brighter.
        EXPECT_GE(now, before);
        if (pq_ramp[i] <= 1000) {
            EXPECT_GT(now, before);
        }
    }
    for (std::size_t i = 0; i <= std::size(pq_colours); ++i) {
        SCOPED_TRACE(i);
        const Lab seen = support::srgb_to_lab(at(std::size(pq_ramp) + i));
        // BT.2020's green in linear sRGB: beyond the gamut, so desaturated, its hue kept.
        const std::array<double, 3> wanted = i < std::size(pq_colours)
                                                 ? pq_colours[i]
                                                 : std::array<double, 3>{-0.5876, 1.1329, -0.1006};
        const Lab meant = support::linear_srgb_to_lab(wanted[0], wanted[1], wanted[2]);
        EXPECT_LE(hue_gap(support::hue_angle(seen), support::hue_angle(meant)), 5.0);
    }
}

// In an AVIF, as HDR phones and cameras write it, in a 16-bit PNG that says so in cICP, and in a
// JPEG XL.
TEST_F(ToolkitColour, PqPictureIsToneMappedWithDiffuseWhiteAsTheScreensWhite)
{
    std::vector<std::array<std::uint16_t, 3>> samples;
    for (const double nits : pq_ramp) {
        const std::uint16_t v = pq_sample(nits);
        samples.push_back({v, v, v});
    }
    for (const auto& colour : pq_colours) {
        const auto wide = srgb_in_bt2020(colour);
        samples.push_back(
            {pq_sample(100 * wide[0]), pq_sample(100 * wide[1]), pq_sample(100 * wide[2])});
    }
    samples.push_back({pq_sample(0), pq_sample(100), pq_sample(0)});
    const auto count = static_cast<int>(samples.size());
    const std::pair<const char*, Bytes> files[] = {
        {"AVIF", fixtures::avif_deep(samples, count, {9, 16})},
        {"PNG", fixtures::png_deep(samples, count, {9, 16})},
        {"JPEG XL", fixtures::jxl_deep(samples, count, {9, 16})},
    };
    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        expect_tone_mapped(tk::testing::decode(tk::PictureBytes(file)), samples.size());
    }
}

// Colours that the file stores multiplied by their alpha are divided by it before they are
// mapped, not after: diffuse white at half alpha is white.
TEST_F(ToolkitColour, PremultipliedHdrIsMappedFromItsOwnColours)
{
    const std::uint16_t white = pq_sample(tk::diffuse_white_nits);
    const Bytes file = fixtures::avif_deep({{white, white, white}}, 1, {9, 16}, 512);
    const QImage shown = tk::decode_image(file, {});
    ASSERT_FALSE(shown.isNull());
    EXPECT_NEAR(qAlpha(shown.pixel(0, 0)), 128, 1);
    EXPECT_LE(delta_e_2000(support::srgb_to_lab(shown.pixel(0, 0) & 0xFFFFFFu),
                           support::srgb_to_lab(0xFFFFFF)),
              2.0);
}

// An HLG picture: its reference white, 75 % of the signal, is the screen's white.
// In a 10-bit AVIF, in an 8-bit one, and in an 8-bit PNG with alpha, which libpng hands out at
// 8 bits.
TEST_F(ToolkitColour, HlgReferenceWhiteIsTheScreensWhite)
{
    const auto v = static_cast<std::uint16_t>(std::lround(0.75 * 1023));
    const Bytes png =
        fixtures::png(fixtures::blocks(2, 1, {0xBFBFBF, 0xFFFFFF}), fixtures::Png::rgba);
    const std::pair<const char*, Bytes> files[] = {
        {"AVIF", fixtures::avif_deep({{v, v, v}, {1023, 1023, 1023}}, 2, {9, 18})},
        {"8-bit AVIF", fixtures::heif(fixtures::blocks(2, 1, {0xBFBFBF, 0xFFFFFF}),
                                      fixtures::HeifCodec::av1, 1, {{}, 9, 18})},
        {"PNG",
         fixtures::with_png_chunk(fixtures::without_colour_chunks(png), "cICP", {9, 18, 0, 1})},
    };
    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        const Pixels shown = tk::testing::decode(tk::PictureBytes(file));
        ASSERT_FALSE(shown.rgb.empty());
        const std::uint32_t white = shown.at(0, 0);
        const std::uint32_t top = shown.at(shown.width - 1, 0);
        EXPECT_LE(delta_e_2000(support::srgb_to_lab(white), support::srgb_to_lab(0xFFFFFF)), 2.0);
        EXPECT_GE(support::srgb_to_lab(top).l, support::srgb_to_lab(white).l);
    }
}

// A photo with an HDR gain map, from libavif's test pictures: an SDR screen shows its base
// picture, in the base picture's own colours, and leaves the gain map aside.
TEST_F(ToolkitColour, AGainMapPhotoShowsItsBasePicture)
{
    const Bytes bytes = corpus_file("libavif/seine_sdr_gainmap_srgb.avif");
    if (bytes.empty()) {
        GTEST_SKIP() << "no picture corpus at " << TAVELIN_CORPUS_DIR;
    }
    const Pixels base = avif_stored(bytes);
    const Pixels shown = tk::testing::decode(tk::PictureBytes(bytes));
    ASSERT_EQ(shown.width, base.width);
    ASSERT_EQ(shown.height, base.height);
    std::vector<Lab> wanted;
    for (const std::uint32_t rgb : base.rgb) {
        wanted.push_back(support::srgb_to_lab(rgb));
    }
    const Gap g = gap(shown, wanted);
    EXPECT_LE(g.mean, 0.5);
    EXPECT_LE(g.worst, 1.0);
}

// A 16-bit PNG in BT.2020's colours (by cICP, and by a profile) and a 16-bit JPEG XL are
// turned from all their bits, nearly as lcms2 turns their samples in floating point, not from
// the 8 bits they would be cut to first.
TEST_F(ToolkitColour, SixteenBitPicturesAreTurnedAtTheirFullPrecision)
{
    std::vector<std::array<std::uint16_t, 3>> samples;
    // Colours near grey, within sRGB's gamut, dark ones the most: where 8 bits are too few.
    for (int v = 0; v < 1024; v += 3) {
        const int d = v / 16;
        samples.push_back({static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v - d),
                           static_cast<std::uint16_t>(std::max(0, v - 2 * d))});
    }
    const auto count = static_cast<int>(samples.size());
    const Bytes bt2020 = fixtures::icc_profile(Gamut::bt2020);
    const Bytes by_code_points = fixtures::png_deep(samples, count, {9, 1});
    const std::pair<const char*, Bytes> files[] = {
        {"cICP", by_code_points},
        {"profile",
         fixtures::with_png_icc(fixtures::without_colour_chunks(by_code_points), bt2020)},
        {"JPEG XL", fixtures::jxl_deep(samples, count, {9, 1})},
    };
    const std::unique_ptr<void, ProfileCloser> from(
        cmsOpenProfileFromMem(bt2020.data(), static_cast<cmsUInt32Number>(bt2020.size())));
    const std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), TYPE_RGB_DBL, srgb.get(), TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        const Pixels shown = tk::testing::decode(tk::PictureBytes(file));
        ASSERT_EQ(shown.width, 2 * count);
        int worst = 0;
        int off = 0;
        for (int i = 0; i < count; ++i) {
            const auto& sample = samples[static_cast<std::size_t>(i)];
            const double in[3] = {sample[0] / 1023.0, sample[1] / 1023.0, sample[2] / 1023.0};
            double out[3] = {};
            cmsDoTransform(transform, in, out, 1);
            std::uint32_t wanted = 0;
            for (const double channel : out) {
                wanted = wanted << 8 | static_cast<std::uint32_t>(
                                           std::lround(std::clamp(channel, 0.0, 1.0) * 255));
            }
            const int gap = fixtures::channel_gap(shown.at(2 * i, 0), wanted);
            worst = std::max(worst, gap);
            off += gap > 0 ? 1 : 0;
        }
        // Cut to 8 bits first, two pixels in three are off.
        EXPECT_LE(off, count / 5);
        EXPECT_LE(worst, 2);
    }
    cmsDeleteTransform(transform);
}

// A 16-bit PNG with the common sRGB profile (Hewlett-Packard's and Microsoft's, which libpng
// knows by its bytes and takes for an sRGB chunk) is shown as the same PNG untagged: its samples
// are read as stored, not handed out as linear light.
TEST_F(ToolkitColour, ASixteenBitPngWithTheCommonSrgbProfileIsShownAsUntagged)
{
    const Bytes jpeg = corpus_file("pillow/truncated_app14.jpg");
    if (jpeg.empty()) {
        GTEST_SKIP() << "no picture corpus at " << TAVELIN_CORPUS_DIR;
    }
    // The profile, whole in one APP2 part.
    constexpr std::string_view tag{"ICC_PROFILE\0", 12};
    const auto at = std::search(jpeg.begin(), jpeg.end(), tag.begin(), tag.end());
    ASSERT_NE(at, jpeg.end());
    const auto start = static_cast<std::size_t>(at - jpeg.begin());
    const std::size_t length = (std::size_t{jpeg[start - 2]} << 8) | jpeg[start - 1];
    const Bytes icc(jpeg.begin() + static_cast<std::ptrdiff_t>(start + 14),
                    jpeg.begin() + static_cast<std::ptrdiff_t>(start - 2 + length));
    ASSERT_EQ(icc.size(), 3144u);
    std::vector<std::array<std::uint16_t, 3>> samples;
    for (std::uint16_t v = 0; v < 1024; v += 31) {
        samples.push_back({v, static_cast<std::uint16_t>(1023 - v), 512});
    }
    const auto count = static_cast<int>(samples.size());
    const Bytes untagged =
        fixtures::without_colour_chunks(fixtures::png_deep(samples, count, {1, 13}));
    const Pixels plain = tk::testing::decode(tk::PictureBytes(untagged));
    const Pixels tagged =
        tk::testing::decode(tk::PictureBytes(fixtures::with_png_icc(untagged, icc)));
    ASSERT_EQ(tagged.rgb.size(), plain.rgb.size());
    int worst = 0;
    for (std::size_t i = 0; i < plain.rgb.size(); ++i) {
        worst = std::max(worst, fixtures::channel_gap(tagged.rgb[i], plain.rgb[i]));
    }
    EXPECT_LE(worst, 1);
}

// Primaries that a file gives as chromaticities (JPEG XL's) are checked before a picture of high
// dynamic range is mapped with them, as the colour step checks them: those of no real colours
// count as sRGB's, and no number the mapping makes is out of its tables.
TEST(HighDynamicRange, PrimariesOfNoRealColoursAreTakenAsSrgbs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<double, 8> srgb{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    // PQ samples of 10 bits: black, diffuse white, a bright green, the top.
    const std::vector<std::uint16_t> samples{0,   0,   0,   520,  520,  520,
                                             300, 900, 300, 1023, 1023, 1023};
    const tk::DeepSamples deep{samples.data(), 4, 1, samples.size(), 3, 10};
    tk::HdrDescription as_srgb;
    as_srgb.xy = srgb;
    const QImage wanted = tk::hdr_to_screen(deep, as_srgb, {});
    ASSERT_FALSE(wanted.isNull());
    struct Case {
        const char* what;
        std::array<double, 8> xy;
    };
    const Case cases[] = {
        {"green's y of 0", {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.0, 0.15, 0.06}},
        {"white outside the triangle", {0.9, 0.05, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06}},
        {"NaN", {nan, nan, nan, nan, nan, nan, nan, nan}},
    };
    for (const tk::HdrTransfer transfer : {tk::HdrTransfer::pq, tk::HdrTransfer::hlg}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            tk::HdrDescription description;
            description.transfer = transfer;
            description.xy = c.xy;
            as_srgb.transfer = transfer;
            EXPECT_EQ(tk::hdr_to_screen(deep, description, {}),
                      tk::hdr_to_screen(deep, as_srgb, {}));
        }
    }
}

// A picture too large to map pixel by pixel is mapped through a lattice: its colours are those
// that each of its rows, mapped pixel by pixel, shows, all but imperceptibly, except along the
// steep edge where bright yellows lose their chroma near white.
TEST(HighDynamicRange, ALargePictureIsMappedAsItsRowsArePixelByPixel)
{
    constexpr int width = 640;
    constexpr int height = 360; // more pixels than are mapped each
    std::vector<std::uint16_t> samples(std::size_t{3} * width * height);
    std::uint32_t state = 12345;
    for (std::uint16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::uint16_t>(state >> 22); // 10 bits
    }
    for (const int transfer : {16, 18}) {
        SCOPED_TRACE(transfer);
        tk::HdrDescription description;
        ASSERT_TRUE(tk::h273_hdr(9, transfer, description));
        const QImage whole = tk::hdr_to_screen(
            {samples.data(), width, height, std::size_t{3} * width, 3, 10}, description, {});
        ASSERT_EQ(whole.size(), QSize(width, height));
        double sum = 0;
        int far = 0;
        for (int y = 0; y < height; ++y) {
            const QImage row = tk::hdr_to_screen({samples.data() + std::size_t{3} * width * y,
                                                  width, 1, std::size_t{3} * width, 3, 10},
                                                 description, {});
            for (int x = 0; x < width; ++x) {
                const double gap = delta_e_2000(support::srgb_to_lab(whole.pixel(x, y) & 0xFFFFFFu),
                                                support::srgb_to_lab(row.pixel(x, 0) & 0xFFFFFFu));
                sum += gap;
                far += gap > 3 ? 1 : 0;
            }
        }
        EXPECT_LE(sum / (width * height), 0.25);
        EXPECT_LE(far, width * height / 100);
    }
}

} // namespace
