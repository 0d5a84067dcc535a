// The colour step: pictures whose files say what their colours mean are shown in sRGB as a
// colour-managed viewer shows them, measured in CIEDE2000 against lcms2 in floating point;
// what no file describes, or describes with a profile that cannot be used, is left as stored.
#include "tests/support/colour_checks.h"
#include "tests/support/test_window.h"
#include "toolkit/imaging/colour/colour.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <jpeglib.h>
#include <libheif/heif.h>

namespace {

using fixtures::Bytes;
using fixtures::Gamut;
using fixtures::Pixels;
using support::delta_e_2000;
using support::Lab;

// The tolerance of 0.00005 is half a unit in the table's fourth decimal place.
TEST(ColourDifference, GivesSharmaWuAndDalalsPublishedValues)
{
    struct Pair {
        Lab first;
        Lab second;
        double delta_e;
    };
    // Pairs 1-4, 7-18 and 25-34 of their table: hue angles around their edges, neutral
    // colours, and colours at each lightness.
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 3.1571, -77.2803}, {50, 0, -82.7485}, 2.8615},
        {{50, 2.8361, -74.0200}, {50, 0, -82.7485}, 3.4412},
        {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, -1, 2}, {50, 0, 0}, 2.3669},
        {{50, 2.4900, -0.0010}, {50, -2.4900, 0.0009}, 7.1792},
        {{50, 2.4900, -0.0010}, {50, -2.4900, 0.0010}, 7.1792},
        {{50, 2.4900, -0.0010}, {50, -2.4900, 0.0011}, 7.2195},
        {{50, 2.4900, -0.0010}, {50, -2.4900, 0.0012}, 7.2195},
        {{50, -0.0010, 2.4900}, {50, 0.0009, -2.4900}, 4.8045},
        {{50, -0.0010, 2.4900}, {50, 0.0010, -2.4900}, 4.8045},
        {{50, -0.0010, 2.4900}, {50, 0.0011, -2.4900}, 4.7461},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {61, -5, 29}, 22.8977},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
        {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
        {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
        {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& pair : pairs) {
        // Writing out the first colour tells which pair failed.
        EXPECT_NEAR(delta_e_2000(pair.first, pair.second), pair.delta_e, 0.00005)
            << pair.first.l << " " << pair.first.a << " " << pair.first.b;
    }
}

using namespace colour_checks;
using ToolkitColour = test_window::WindowTest;

// For each case, the untagged file gives the stored numbers, and reference() turns them through
// the profile into the colours expected. The tagged file must come within a mean CIEDE2000
// difference of 0.5 and a worst of 1.0 of them.
TEST_F(ToolkitColour, TaggedPicturesAreShownInSrgbAsAColourManagedViewerShowsThem)
{
    const Pixels chart = colour_chart(false);
    const Pixels grey_chart = colour_chart(true);
    const Bytes jpeg = fixtures::jpeg(chart, fixtures::Jpeg::baseline);
    const Bytes grey_jpeg = fixtures::jpeg(grey_chart, fixtures::Jpeg::grey);
    const Bytes png = fixtures::png(chart, fixtures::Png::rgb);
    const Bytes webp = fixtures::webp(chart);
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    const Bytes adobe = fixtures::icc_profile(Gamut::adobe_rgb);
    const Bytes pro_photo = fixtures::icc_profile(Gamut::pro_photo);
    const Bytes bt2020 = fixtures::icc_profile(Gamut::bt2020);
    const Bytes grey_18 = fixtures::icc_profile(Gamut::grey_gamma_1_8);
    // Printers' profiles run to hundreds of kilobytes; the bytes after its tags are no tag's.
    Bytes p3_padded = p3;
    // 300u << 10 is 307200 bytes of zeros after the tags. The reference still uses the unpadded
    // p3, so the padding must change nothing that is shown.
    p3_padded.resize(300u << 10, 0);
    struct Case {
        const char* what;
        Bytes tagged;
        Bytes untagged;
        Bytes icc;
        bool grey = false;
    };
    // The Exif case carries no profile of its own, yet its reference is Adobe RGB: the
    // interoperability index alone must select it. The ProPhoto case splits its profile into
    // 100-byte APP2 parts, so the parts must be joined again in order.
    const Case cases[] = {
        {"JPEG, Display P3", fixtures::with_jpeg_icc(jpeg, p3), jpeg, p3},
        {"JPEG, Adobe RGB", fixtures::with_jpeg_icc(jpeg, adobe), jpeg, adobe},
        {"JPEG, ProPhoto in parts of 100 bytes", fixtures::with_jpeg_icc(jpeg, pro_photo, 100),
         jpeg, pro_photo},
        {"JPEG, BT.2020", fixtures::with_jpeg_icc(jpeg, bt2020), jpeg, bt2020},
        {"JPEG, Exif interoperability index R03", fixtures::with_exif_adobe_rgb(jpeg), jpeg, adobe},
        {"grey JPEG, gamma 1.8", fixtures::with_jpeg_icc(grey_jpeg, grey_18), grey_jpeg, grey_18,
         true},
        {"PNG, Display P3", fixtures::with_png_icc(png, p3), png, p3},
        {"PNG, ProPhoto", fixtures::with_png_icc(png, pro_photo), png, pro_photo},
        {"PNG, Display P3 in a profile of 300 KiB", fixtures::with_png_icc(png, p3_padded), png,
         p3},
        {"WebP, Display P3", fixtures::with_webp_icc(webp, p3), webp, p3},
        {"WebP, Adobe RGB", fixtures::with_webp_icc(webp, adobe), webp, adobe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels stored = tk::testing::decode(tk::PictureBytes(c.untagged));
        const Pixels shown = tk::testing::decode(tk::PictureBytes(c.tagged));
        // The sizes are checked first, because gap() compares the two pictures pixel for pixel.
        ASSERT_EQ(shown.rgb.size(), stored.rgb.size());
        const Gap g = gap(shown, reference(stored, c.icc, c.grey));
        EXPECT_LE(g.mean, 0.5);
        EXPECT_LE(g.worst, 1.0);
        // The step is there to be measured: the stored numbers themselves are far off.
        EXPECT_GT(gap(stored, reference(stored, c.icc, c.grey)).worst, 2.0);
    }
}

// 32-bit big-endian words, as PNG chunks hold them.
Bytes big_endian_words(std::initializer_list<std::uint32_t> words)
{
    // Most significant byte first, so 2000 gives 00 00 07 D0.
    Bytes bytes;
    for (const std::uint32_t word : words) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return bytes;
}

// Each unusable description must decode to exactly the same pixels as the same file without it;
// not even a small shift is allowed.
TEST_F(ToolkitColour, UnusableDescriptionsLeaveThePictureAsStored)
{
    const Pixels chart = colour_chart(false);
    const Bytes jpeg = fixtures::jpeg(chart, fixtures::Jpeg::baseline);
    const Bytes grey_jpeg = fixtures::jpeg(colour_chart(true), fixtures::Jpeg::grey);
    const Bytes png = fixtures::png(chart, fixtures::Png::rgb);
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    Bytes damaged = p3;
    // Keeps the 128-byte ICC header and turns everything after it, the tag table included, into a
    // repeated byte.
    std::fill(damaged.begin() + 128, damaged.end(), 0xA5);
    const Bytes cut_short(p3.begin(), p3.begin() + static_cast<std::ptrdiff_t>(p3.size() / 2));
    Bytes huge = p3;
    // 5u << 20 is 5 MiB, past the 4 MiB named in the cases that use it.
    huge.resize(5u << 20, 0);
    struct Case {
        const char* what;
        Bytes tagged;
        Bytes untagged;
    };
    const Case cases[] = {
        {"JPEG, a profile of noise", fixtures::with_jpeg_icc(jpeg, damaged), jpeg},
        {"JPEG, half a profile", fixtures::with_jpeg_icc(jpeg, cut_short), jpeg},
        {"JPEG, a profile over 4 MiB", fixtures::with_jpeg_icc(jpeg, huge), jpeg},
        {"JPEG, an RGB profile on grey", fixtures::with_jpeg_icc(grey_jpeg, p3), grey_jpeg},
        {"JPEG, a grey profile on colours",
         fixtures::with_jpeg_icc(jpeg, fixtures::icc_profile(Gamut::grey_gamma_1_8)), jpeg},
        {"PNG, a profile of noise", fixtures::with_png_icc(png, damaged), png},
        {"PNG, a profile inflating past 4 MiB", fixtures::with_png_icc(png, huge), png},
        // sRGB's primaries around a white that lies outside them.
        {"PNG, gAMA with a cHRM whose white is no mix of its primaries",
         fixtures::with_png_chunk(
             fixtures::with_png_chunk(fixtures::without_colour_chunks(png), "gAMA",
                                      {0x00, 0x00, 0xB1, 0x8F}),
             "cHRM", big_endian_words({2000, 33000, 64000, 33000, 30000, 60000, 15000, 6000})),
         fixtures::without_colour_chunks(png)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels shown = tk::testing::decode(tk::PictureBytes(c.tagged));
        EXPECT_EQ(shown.rgb, tk::testing::decode(tk::PictureBytes(c.untagged)).rgb);
    }
}

// pub must stay the first member: libjpeg passes back only the jpeg_error_mgr pointer, and the
// error handler casts that pointer to JpegError.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The samples of a CMYK or YCCK JPEG as libjpeg gives them, 4 bytes a pixel; empty on failure.
std::vector<std::uint8_t> cmyk_samples(const Bytes& file, int& width, int& height)
{
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.pub);
    // Replaces libjpeg's default error_exit, which ends the process, with a jump back to the
    // setjmp below.
    error.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    std::vector<std::uint8_t> samples;
    // setjmp gives nonzero when a libjpeg error jumps back here; the decompressor is then
    // destroyed and an empty result marks the failure.
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Asks libjpeg for four samples a pixel; it turns YCCK into CMYK itself.
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    samples.resize(std::size_t{4} * cinfo.output_width * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each call writes one scanline at its own offset, 4 * width bytes into the row.
        JSAMPROW row = samples.data() + std::size_t{4} * cinfo.output_width * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return samples;
}

// A YCCK file as Adobe writes them, inverted, with a printer's CMYK profile in nine APP2 parts,
// from libjpeg-turbo's own test pictures.
TEST_F(ToolkitColour, CmykWithItsProfileIsShownAsLcms2RendersItsInks)
{
    // corpus_file gives an empty result when the corpus is absent, and the test is then skipped
    // rather than failed.
    const Bytes bytes = corpus_file("libjpeg-turbo-seed-corpora/bugs/decompress/8bit/"
                                    "testorig_rot180_cmyk_411_q50_opt_rst1B_test1icc.jpg");
    if (bytes.empty()) {
        GTEST_SKIP() << "no picture corpus at " << TAVELIN_CORPUS_DIR;
    }
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> inks = cmyk_samples(bytes, width, height);
    ASSERT_FALSE(inks.empty());

    // The profile's parts, put together again for the reference.
    Bytes icc;
    // Walks the markers from just after SOI, stopping at the start of scan (0xDA) or at the first
    // byte that is not 0xFF. The length field counts itself but not the two marker bytes, hence at
    // += 2 + length. Parts are joined in the order of the file.
    for (std::size_t at = 2; at + 4 < bytes.size() && bytes[at] == 0xFF && bytes[at + 1] != 0xDA;) {
        const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (bytes[at + 1] == 0xE2) {
            // Skips the 14 bytes that begin each APP2 ICC part (the identifier, then the part's
            // number and count), so that only profile bytes are joined.
            icc.insert(icc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + 14),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        }
        at += 2 + length;
    }
    // ProfileCloser closes both profiles on every way out, including the early return of a failed
    // ASSERT.
    const std::unique_ptr<void, ProfileCloser> from(
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    const std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfile());
    ASSERT_NE(from.get(), nullptr);
    // cmsFLAGS_NOOPTIMIZE keeps lcms2 from building precalculated tables, so the reference stays
    // in floating point.
    cmsHTRANSFORM transform =
        cmsCreateTransform(from.get(), TYPE_CMYK_DBL, srgb.get(), TYPE_RGB_DBL,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    std::vector<Lab> wanted;
    for (std::size_t i = 0; i < inks.size(); i += 4) {
        // Adobe stores 255 for no ink; lcms2 counts ink in percent.
        double ink[4] = {};
        for (std::size_t c = 0; c < 4; ++c) {
            // A stored 255 becomes 0 % ink and a stored 0 becomes 100 %.
            ink[c] = (255 - inks[i + c]) * 100.0 / 255.0;
        }
        double rgb[3] = {};
        cmsDoTransform(transform, ink, rgb, 1);
        // Inks outside sRGB can give values past 0 or 1; each channel is clamped before the
        // conversion to Lab.
        wanted.push_back(support::srgb_to_lab(std::clamp(rgb[0], 0.0, 1.0),
                                              std::clamp(rgb[1], 0.0, 1.0),
                                              std::clamp(rgb[2], 0.0, 1.0)));
    }
    cmsDeleteTransform(transform);

    const Pixels shown = tk::testing::decode(tk::PictureBytes(bytes));
    ASSERT_EQ(shown.width, width);
    ASSERT_EQ(shown.height, height);
    // wanted runs in the same pixel order as shown, one colour per pixel.
    const Gap g = gap(shown, wanted);
    EXPECT_LE(g.mean, 0.5);
    EXPECT_LE(g.worst, 2.0);
}

// The step turns an image of a format it does not work in itself (one that a stretch or a
// stand-in for natural-size pixels may give) rather than leave it in its file's colours.
TEST_F(ToolkitColour, TheStepTurnsAnImageOfAnyFormat)
{
    const Bytes p3 = fixtures::icc_profile(Gamut::display_p3);
    const Bytes file = fixtures::with_png_icc(
        fixtures::png(fixtures::solid(4, 4, 0x20C040), fixtures::Png::rgb), p3);
    // The tagged file as decoded gives the colour that the step should produce for the stored
    // colour 0x20C040.
    const std::uint32_t shown = tk::testing::decode(tk::PictureBytes(file)).at(0, 0);
    // If the step barely moved this colour, the check against shown below could pass with nothing
    // turned.
    ASSERT_GT(fixtures::channel_gap(shown, 0x20C040), 8); // the step is there to be seen
    for (const QImage::Format format :
         {QImage::Format_RGB888, QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        QImage packed(4, 4, format);
        packed.fill(QColor(0x20, 0xC0, 0x40));
        // apply() works on packed in place, changing both its pixels and its format.
        tk::ColourStep({p3, {}}, tk::Stored::rgb, {}).apply(packed);
        // Images with alpha come back as ARGB32 and those without as RGB32, whichever format they
        // went in with.
        EXPECT_EQ(packed.format(),
                  packed.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // The alpha byte is masked off so that only red, green and blue are compared with the
        // decoded colour.
        EXPECT_LE(fixtures::channel_gap(packed.pixel(3, 3) & 0xFFFFFFu, shown), 1);
    }
}

} // namespace
