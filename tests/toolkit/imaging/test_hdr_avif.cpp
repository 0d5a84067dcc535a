// AVIFs of high dynamic range through libavif: tone mapped at the peak that their container's
// light levels give, and held reduced where they are turned as their container says.
#include "tests/support/fixtures.h"
#include "tests/toolkit/imaging/held_reduced.h"

#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/imaging.h"

#include <gtest/gtest.h>

#include <avif/avif.h>
#include <libheif/heif.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using fixtures::Bytes;
using fixtures::Pixels;

// The peak that libheif reads from the file's light levels: its content's, else its mastering
// display's, else none (0).
double libheif_peak(const Bytes& file)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr);
    heif_image_handle* raw_handle = nullptr;
    heif_context_get_primary_image_handle(context.get(), &raw_handle);
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        raw_handle, heif_image_handle_release);
    heif_image* raw_image = nullptr;
    if (!handle || heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                                     heif_chroma_interleaved_RGB, nullptr)
                           .code != heif_error_Ok) {
        return -1;
    }
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw_image,
                                                                           heif_image_release);
    heif_content_light_level level{};
    if (heif_image_has_content_light_level(image.get()) != 0) {
        heif_image_get_content_light_level(image.get(), &level);
    }
    heif_mastering_display_colour_volume volume{};
    if (heif_image_has_mastering_display_colour_volume(image.get()) != 0) {
        heif_image_get_mastering_display_colour_volume(image.get(), &volume);
    }
    return level.max_content_light_level > 0 ? level.max_content_light_level
                                             : volume.max_display_mastering_luminance / 10000.0;
}

// The PQ file's samples as libavif gives them, tone mapped at the peak, or at the default
// where it is 0.
QImage tone_mapped(const Bytes& file, double peak)
{
    const std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(),
                                                                              avifDecoderDestroy);
    if (avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK ||
        avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        return {};
    }
    avifRGBImage rgb{};
    avifRGBImageSetDefaults(&rgb, decoder->image);
    rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 16;
    std::vector<std::uint16_t> samples(std::size_t{4} * rgb.width * rgb.height);
    rgb.pixels = reinterpret_cast<std::uint8_t*>(samples.data());
    rgb.rowBytes = 8 * rgb.width;
    if (avifImageYUVToRGB(decoder->image, &rgb) != AVIF_RESULT_OK) {
        return {};
    }
    tk::HdrDescription high;
    EXPECT_TRUE(tk::h273_hdr(9, 16, high));
    if (peak > 0) {
        high.peak_nits = peak;
    }
    return tk::hdr_to_screen({samples.data(), static_cast<int>(rgb.width),
                              static_cast<int>(rgb.height), std::size_t{4} * rgb.width, 4, 16},
                             high, {});
}

// Highlights from diffuse white to the top of PQ, where the peak decides what is shown.
Pixels highlights(int width, int height)
{
    Pixels picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto level = static_cast<std::uint32_t>(150 + 105 * x / (width - 1));
            const auto tint = static_cast<std::uint32_t>(120 + 100 * y / (height - 1));
            picture.rgb.push_back(level << 16 | tint << 8 | level);
        }
    }
    return picture;
}

int far_apart(const QImage& a, const QImage& b, int tolerance)
{
    EXPECT_EQ(a.size(), b.size());
    int far = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            far += fixtures::channel_gap(a.pixel(x, y) & 0xFFFFFFu, b.pixel(x, y) & 0xFFFFFFu) >
                   tolerance;
        }
    }
    return far;
}

// libavif 0.11 reads no light levels: the peak comes from the container, as libheif reads it.
// A small picture is mapped a pixel at a time; a large one through the lattice, its rows turned as
// they are converted, as the whole picture's samples are.
TEST(HdrAvif, IsToneMappedAtThePeakItsLightLevelsGive)
{
    const struct {
        std::uint16_t content_light;
        std::uint32_t mastering_light;
    } levels[] = {{0, 0}, {4000, 0}, {0, 600}, {300, 4000}};
    for (const QSize size : {QSize(96, 64), QSize(400, 376)}) {
        const Pixels picture = highlights(size.width(), size.height());
        std::vector<QImage> shown;
        for (const auto& l : levels) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << ", clli "
                                            << l.content_light << ", mdcv " << l.mastering_light);
            const Bytes file = fixtures::heif(picture, fixtures::HeifCodec::av1, 1,
                                              {{}, 9, 16, l.content_light, l.mastering_light});
            const double peak = libheif_peak(file);
            ASSERT_GE(peak, 0);
            shown.push_back(tk::decode_image(file, {}));
            EXPECT_EQ(far_apart(shown.back(), tone_mapped(file, peak), 1), 0);
        }
        // The peak changes the highlights: the levels were read, not left at their default.
        EXPECT_GT(far_apart(shown[0], shown[1], 10), 0);
        EXPECT_GT(far_apart(shown[1], shown[2], 10), 0);
    }
}

// The picture at 10 bits in 4:2:0, as phones and cameras write PQ, coded by libavif.
Bytes ten_bit_pq(const Pixels& picture)
{
    const std::unique_ptr<avifImage, decltype(&avifImageDestroy)> image(
        avifImageCreate(static_cast<std::uint32_t>(picture.width),
                        static_cast<std::uint32_t>(picture.height), 10, AVIF_PIXEL_FORMAT_YUV420),
        avifImageDestroy);
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084;
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
    image->yuvRange = AVIF_RANGE_LIMITED;
    std::vector<std::uint16_t> samples;
    for (const std::uint32_t pixel : picture.rgb) {
        for (const int shift : {16, 8, 0}) {
            samples.push_back(static_cast<std::uint16_t>(((pixel >> shift) & 0xFF) * 1023 / 255));
        }
    }
    avifRGBImage rgb{};
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 10;
    rgb.pixels = reinterpret_cast<std::uint8_t*>(samples.data());
    rgb.rowBytes = static_cast<std::uint32_t>(picture.width * 6);
    const std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)> encoder(avifEncoderCreate(),
                                                                              avifEncoderDestroy);
    encoder->speed = 9;
    avifRWData output{};
    if (avifImageRGBToYUV(image.get(), &rgb) != AVIF_RESULT_OK ||
        avifEncoderAddImage(encoder.get(), image.get(), 1, AVIF_ADD_IMAGE_FLAG_SINGLE) !=
            AVIF_RESULT_OK ||
        avifEncoderFinish(encoder.get(), &output) != AVIF_RESULT_OK) {
        return {};
    }
    Bytes file(output.data, output.data + output.size);
    avifRWDataFree(&output);
    return file;
}

// Converted from YCbCr on wide vectors a row at a time and tone mapped as it comes, the picture
// shows what libavif's conversion of the whole shows.
TEST(HdrAvif, TenBitPqShowsWhatLibavifsConversionShows)
{
    const Bytes file = ten_bit_pq(highlights(400, 376));
    ASSERT_FALSE(file.empty());
    const QImage shown = tk::decode_image(file, {});
    ASSERT_EQ(shown.size(), QSize(400, 376));
    EXPECT_EQ(far_apart(shown, tone_mapped(file, 0), 1), 0);
}

// Four flat quarters whose edges fall on the blocks of a reduction of 3 and on its chroma's: each
// held pixel shows the colour that the whole picture shows at the middle of its block, wherever
// the container's rotation and mirror put the blocks that stand for fewer pixels.
TEST(HdrAvif, HeldReducedIsPlacedAsItsContainerTurnsIt)
{
    constexpr int width = 205; // 3 x 68 + 1: two natural pixels short of 69 blocks
    constexpr int height = 157;
    Pixels quarters{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t quarter = (x < 102 ? 0 : 1) + (y < 78 ? 0 : 2);
            quarters.rgb.push_back(
                std::array<std::uint32_t, 4>{0x30A0E0, 0xE0E040, 0x20C050, 0xF0F0F0}[quarter]);
        }
    }
    for (const int orientation : {1, 2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(orientation);
        const Bytes file =
            fixtures::heif(quarters, fixtures::HeifCodec::av1, orientation, {{}, 9, 16});
        const bool turned = orientation >= 5;
        held_reduced::expect_placed_as_whole(file,
                                             turned ? QSize(height, width) : QSize(width, height),
                                             turned ? QSize(52, 68) : QSize(68, 52), 12);
    }
}

} // namespace
