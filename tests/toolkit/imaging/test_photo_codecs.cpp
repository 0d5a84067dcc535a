// Loading the photo codecs' module: the module built with the program keeps the contract, and
// a module that is missing or breaks it is refused with a reason, never called.
#include "tests/support/colour_checks.h"
#include "tests/support/fixtures.h"
#include "toolkit/imaging/codecs/codecs.h"

#include <gtest/gtest.h>
#include <jxl/decode.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tavelin_test {
namespace {

TEST(PhotoCodecsModule, TheModuleBuiltWithTheProgramIsTaken)
{
    std::string why;
    const tk::PhotoCodecs* codecs = tk::load_photo_codecs(TAVELIN_TEST_PHOTO_CODECS, why);
    ASSERT_NE(codecs, nullptr) << why;
    EXPECT_EQ(codecs->abi, tk::photo_codecs_abi);
    // Each decoder of the table is the one its name says.
    const fixtures::Pixels picture = fixtures::four_colour(8, 6);
    const fixtures::Bytes heic = fixtures::heif(picture, fixtures::HeifCodec::hevc);
    const fixtures::Bytes sequence = fixtures::avif_sequence({picture, picture}, 40);
    const fixtures::Bytes jxl = fixtures::jxl(picture);
    EXPECT_EQ(codecs->decode_heif(heic, {}).image.size(), QSize(8, 6));
    EXPECT_EQ(codecs->decode_avif(sequence, {}).size(), QSize(8, 6));
    EXPECT_EQ(codecs->avif_frame_count(sequence), 2);
    EXPECT_NE(codecs->play_avif(sequence, {}), nullptr);
    EXPECT_EQ(codecs->decode_jxl(jxl, {}).image.size(), QSize(8, 6));
    EXPECT_TRUE(codecs->decode_jxl(heic, {}).image.isNull());
}

TEST(PhotoCodecsModule, AMissingOrForeignModuleIsRefusedWithItsReason)
{
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent/tavelin-photo-codecs.so", "No such file"},
        {TAVELIN_TEST_STAND_IN_NO_ENTRY, "no tavelin_photo_codecs in it"},
        {TAVELIN_TEST_STAND_IN_NO_TABLE, "it hands out no decoders"},
        {TAVELIN_TEST_STAND_IN_OTHER_BUILD, "it is built for another program"},
        {TAVELIN_TEST_STAND_IN_MISSING_ONE, "it lacks a decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string why;
        EXPECT_EQ(tk::load_photo_codecs(c.file, why), nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// The alpha of each pixel as libjxl decodes the file, colours not multiplied by it.
std::vector<std::uint8_t> jxl_alpha(const fixtures::Bytes& file, QSize& size)
{
    const std::unique_ptr<JxlDecoder, decltype(&JxlDecoderDestroy)> decoder(
        JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE);
    JxlDecoderSetInput(decoder.get(), file.data(), file.size());
    JxlDecoderCloseInput(decoder.get());
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<std::uint8_t> rgba;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info{};
            JxlDecoderGetBasicInfo(decoder.get(), &info);
            size = QSize(static_cast<int>(info.xsize), static_cast<int>(info.ysize));
            rgba.resize(std::size_t{4} * info.xsize * info.ysize);
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            JxlDecoderSetImageOutBuffer(decoder.get(), &format, rgba.data(), rgba.size());
            break;
        case JXL_DEC_FULL_IMAGE: {
            std::vector<std::uint8_t> alpha;
            for (std::size_t i = 3; i < rgba.size(); i += 4) {
                alpha.push_back(rgba[i]);
            }
            return alpha;
        }
        default:
            return {};
        }
    }
}

// Each pixel comes as the word Qt's 32-bit formats hold, 0xAARRGGBB: red and blue in their
// places, the alpha as the file has it, and opaque pixels with all alpha bits set, as RGB32
// needs them. One thread, as below: libjxl's threads are left to the threads test.
TEST(PhotoCodecsModule, AJpegXlComesInQtsWordsWithItsAlpha)
{
    std::string why;
    const tk::PhotoCodecs* codecs = tk::load_photo_codecs(TAVELIN_TEST_PHOTO_CODECS, why);
    ASSERT_NE(codecs, nullptr) << why;
    const fixtures::Pixels picture = fixtures::four_colour(64, 33);
    std::vector<std::uint8_t> alpha;
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        alpha.push_back(static_cast<std::uint8_t>(1 + i % 255));
    }
    const struct {
        const char* what;
        fixtures::Bytes file;
        QImage::Format format;
        std::vector<std::uint8_t> alpha;
    } cases[] = {
        {"opaque", fixtures::jxl(picture), QImage::Format_RGB32,
         std::vector<std::uint8_t>(picture.rgb.size(), 255)},
        {"with alpha", fixtures::jxl_with_alpha(picture, alpha), QImage::Format_ARGB32, alpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage decoded = codecs->decode_jxl(c.file, {}).image;
        ASSERT_EQ(decoded.size(), QSize(picture.width, picture.height));
        ASSERT_EQ(decoded.format(), c.format);
        int wrong = 0;
        for (int y = 0; y < decoded.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
            for (int x = 0; x < decoded.width(); ++x) {
                const auto i = static_cast<std::size_t>(y * picture.width + x);
                wrong += row[x] != ((QRgb{c.alpha[i]} << 24) | picture.rgb[i]) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// libjxl's bytes in RGBA order become Qt's ARGB32, each pixel's alpha with it, whether the file
// stores its colours multiplied by their alpha or not.
TEST(PhotoCodecsModule, AJpegXlKeepsTheAlphaLibjxlGivesIt)
{
    std::string why;
    const tk::PhotoCodecs* codecs = tk::load_photo_codecs(TAVELIN_TEST_PHOTO_CODECS, why);
    ASSERT_NE(codecs, nullptr) << why;
    // On one thread: this holds the alpha, and libjxl's own threads, built without
    // ThreadSanitizer, are reported by it on these files.
    for (const char* name : {"libjxl-conformance/alpha_nonpremultiplied/input.jxl",
                             "libjxl-conformance/alpha_premultiplied/input.jxl"}) {
        const fixtures::Bytes file = colour_checks::corpus_file(name);
        if (file.empty()) {
            continue; // no picture corpus beside the source tree
        }
        SCOPED_TRACE(name);
        QSize size;
        const std::vector<std::uint8_t> wanted = jxl_alpha(file, size);
        ASSERT_FALSE(wanted.empty());
        EXPECT_NE(std::ranges::count(wanted, std::uint8_t{255}), std::ssize(wanted));
        const QImage decoded = codecs->decode_jxl(file, {}).image;
        ASSERT_EQ(decoded.size(), size);
        ASSERT_EQ(decoded.format(), QImage::Format_ARGB32);
        std::vector<std::uint8_t> alpha;
        for (int y = 0; y < decoded.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
            for (int x = 0; x < decoded.width(); ++x) {
                alpha.push_back(static_cast<std::uint8_t>(qAlpha(row[x])));
            }
        }
        EXPECT_TRUE(alpha == wanted);
    }
}

} // namespace
} // namespace tavelin_test
