// What the colour tests measure with.
#include "tests/support/colour_checks.h"

#include <avif/avif.h>
#include <lcms2.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace colour_checks {

// Gives the colour tests their yardsticks. colour_chart builds a 4 x 4 chart of sixteen colours,
// reference sends stored pixels through an ICC profile into sRGB Lab with lcms2, and gap scores
// shown pixels against those Lab values by mean and worst delta E 2000. heif_stored and
// avif_stored turn a file's primary image into 0xRRGGBB pixels, and heif_stored can also hand back
// the embedded raw profile. ProfileCloser is the deleter that lets unique_ptr close lcms2 profiles
// on every return.
void ProfileCloser::operator()(void* profile) const
{
    cmsCloseProfile(profile);
}

Pixels colour_chart(bool grey)
{
    std::vector<std::uint32_t> colours = {
        0xE0AC8E, 0x6A9FD8, 0x4F8A3C, 0xC8242B, 0xF2D13A, 0x3BB8C8, 0x7D4BA0, 0x808080,
        0x202428, 0xF5F5F5, 0xB07050, 0x1E3C78, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF};
    if (grey) {
        for (std::uint32_t& colour : colours) {
            // Grey keeps the green byte as the level: 0xE0AC8E becomes 0xACACAC.
            const std::uint32_t level = (colour >> 8) & 0xFF;
            colour = level * 0x010101;
        }
    }
    return fixtures::blocks(4, 4, colours);
}

std::vector<Lab> reference(const Pixels& stored, const Bytes& icc, bool grey)
{
    // Both profiles are closed by ProfileCloser when the function returns, after the transform
    // that uses them is deleted.
    const std::unique_ptr<void, ProfileCloser> from(
        cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
    const std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(from.get(), grey ? TYPE_GRAY_DBL : TYPE_RGB_DBL, srgb.get(),
                           TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    std::vector<Lab> shown;
    for (const std::uint32_t rgb : stored.rgb) {
        const double in[3] = {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                              (rgb & 0xFF) / 255.0};
        double out[3] = {};
        // A grey transform reads one channel, so it is given the green value at in[1], the level
        // that colour_chart(true) repeats in all three channels.
        cmsDoTransform(transform, grey ? &in[1] : in, out, 1);
        for (double& channel : out) {
            // Clamping to [0, 1] before the Lab step compares each colour as sRGB can show it, not
            // as the unbounded transform result.
            channel = std::clamp(channel, 0.0, 1.0);
        }
        shown.push_back(support::srgb_to_lab(out[0], out[1], out[2]));
    }
    cmsDeleteTransform(transform);
    return shown;
}

std::uint32_t on_screen(std::uint32_t stored, const Bytes& icc, const Bytes& screen)
{
    const auto open = [](const Bytes& profile) {
        // An empty profile, on either side, stands for sRGB.
        return profile.empty() ? cmsCreate_sRGBProfile()
                               : cmsOpenProfileFromMem(
                                     profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    };
    const std::unique_ptr<void, ProfileCloser> from(open(icc));
    const std::unique_ptr<void, ProfileCloser> to(open(screen));
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), TYPE_RGB_DBL, to.get(), TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    const double in[3] = {((stored >> 16) & 0xFF) / 255.0, ((stored >> 8) & 0xFF) / 255.0,
                          (stored & 0xFF) / 255.0};
    double out[3] = {};
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    std::uint32_t shown = 0;
    // Channels are packed red first: out {1.0, 0.5, 0.0} rounds to 255, 128 and 0, giving
    // 0xFF8000.
    for (const double channel : out) {
        shown = (shown << 8) |
                static_cast<std::uint32_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    }
    return shown;
}

Gap gap(const Pixels& shown, const std::vector<Lab>& wanted)
{
    Gap result;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // The mask drops any alpha byte. shown needs at least as many pixels as wanted, in the
        // same order.
        const double d = delta_e_2000(support::srgb_to_lab(shown.rgb[i] & 0xFFFFFF), wanted[i]);
        // The mean is built as a running sum of d / n. An empty wanted leaves Gap as its defaults
        // make it.
        result.mean += d / static_cast<double>(wanted.size());
        result.worst = std::max(result.worst, d);
    }
    return result;
}

Pixels heif_stored(const Bytes& file, Bytes* icc)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr);
    heif_image_handle* handle = nullptr;
    heif_context_get_primary_image_handle(context.get(), &handle);
    heif_image* image = nullptr;
    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    if (icc != nullptr) {
        // A file without a raw colour profile gives a size of 0 and leaves icc empty.
        icc->resize(heif_image_handle_get_raw_color_profile_size(handle));
        heif_image_handle_get_raw_color_profile(handle, icc->data());
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    Pixels stored{heif_image_get_width(image, heif_channel_interleaved),
                  heif_image_get_height(image, heif_channel_interleaved),
                  {}};
    for (int y = 0; y < stored.height; ++y) {
        for (int x = 0; x < stored.width; ++x) {
            // Interleaved RGB has three bytes per pixel. Rows lie stride bytes apart, which can be
            // more than 3 * width.
            const std::uint8_t* p = plane + static_cast<std::ptrdiff_t>(y) * stride + 3 * x;
            stored.rgb.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    return stored;
}

Pixels avif_stored(const Bytes& file)
{
    const std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(),
                                                                              avifDecoderDestroy);
    // Only the primary item is decoded, so an AVIF sequence yields its primary image rather than a
    // track frame.
    decoder->requestedSource = AVIF_DECODER_SOURCE_PRIMARY_ITEM;
    avifRGBImage rgb{};
    if (avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK ||
        avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        // A file that fails to load, parse or decode gives empty Pixels.
        return {};
    }
    avifRGBImageSetDefaults(&rgb, decoder->image);
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    // Nearest upsampling copies each chroma sample without blending, so flat areas keep their
    // exact colour.
    rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_NEAREST;
    avifRGBImageAllocatePixels(&rgb);
    avifImageYUVToRGB(decoder->image, &rgb);
    Pixels stored{static_cast<int>(rgb.width), static_cast<int>(rgb.height), {}};
    for (std::uint32_t y = 0; y < rgb.height; ++y) {
        for (std::uint32_t x = 0; x < rgb.width; ++x) {
            const std::uint8_t* p = rgb.pixels + std::size_t{y} * rgb.rowBytes + 3 * x;
            stored.rgb.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
    }
    avifRGBImageFreePixels(&rgb);
    return stored;
}

Pixels every(const Pixels& picture, int step)
{
    // Rounding up keeps the partial last block: width 10 with step 4 gives 3 columns, x = 0, 4 and
    // 8.
    Pixels some{(picture.width + step - 1) / step, (picture.height + step - 1) / step, {}};
    for (int y = 0; y < picture.height; y += step) {
        for (int x = 0; x < picture.width; x += step) {
            some.rgb.push_back(picture.at(x, y));
        }
    }
    return some;
}

Bytes corpus_file(const std::string& name)
{
    // A file that is missing or cannot be opened gives empty bytes.
    std::ifstream in(std::filesystem::path(TAVELIN_CORPUS_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace colour_checks
