// HEIF (HEIC) and AVIF decoding through libheif: the primary image, upright as its own rotation
// and mirror properties say, as 8 bits per channel, with its colour box's description (samples
// of more than 8 bits turned into the screen's colours at their precision). AVIF stills of
// standard dynamic range go to libavif first.
#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/codecs/heif_hevc.h"
#include "toolkit/imaging/codecs/heif_item.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/threads.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace tk {

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

bool ok(const heif_error& error)
{
    return error.code == heif_error_Ok;
}

// What the file says of its colours: its ICC profile, else the code points of its nclx box,
// which may name a picture of high dynamic range.
struct Colours {
    ColourDescription sdr;
    bool hdr = false;
    HdrDescription high;
};

Colours colours_of(const heif_image_handle* handle)
{
    Colours colours;
    ColourDescription& description = colours.sdr;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > 0 && size <= max_profile_bytes) {
            description.icc.resize(size);
            if (!ok(heif_image_handle_get_raw_color_profile(handle, description.icc.data()))) {
                description.icc.clear();
            }
        }
        if (!description.icc.empty()) {
            return colours;
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (ok(heif_image_handle_get_nclx_color_profile(handle, &nclx)) && nclx != nullptr) {
        description.primaries = h273_colours(nclx->color_primaries, nclx->transfer_characteristics);
        colours.hdr = h273_hdr(nclx->color_primaries, nclx->transfer_characteristics, colours.high);
    }
    heif_nclx_color_profile_free(nclx);
    return colours;
}

// The brightest the picture reaches, as its content light level or mastering display says.
double peak_nits(const heif_image* image)
{
    if (heif_image_has_content_light_level(image) != 0) {
        heif_content_light_level level{};
        heif_image_get_content_light_level(image, &level);
        if (level.max_content_light_level > 0) {
            return level.max_content_light_level;
        }
    }
    if (heif_image_has_mastering_display_colour_volume(image) != 0) {
        heif_mastering_display_colour_volume volume{};
        heif_image_get_mastering_display_colour_volume(image, &volume);
        heif_decoded_mastering_display_colour_volume decoded{};
        if (ok(heif_mastering_display_colour_volume_decode(&volume, &decoded)) &&
            decoded.max_display_mastering_luminance > 0) {
            return decoded.max_display_mastering_luminance;
        }
    }
    return default_peak_nits;
}

// Colours multiplied by their alpha, as some files store them, taken back to the colours
// themselves in the decoded plane (RGBA of 8 bits, or of 16-bit words of `bits`), before any
// step reads them, as Qt's ARGB32 holds them.
template <typename Sample>
void unpremultiply(Sample* plane, int width, int height, std::size_t stride, int bits)
{
    const int top = (1 << bits) - 1;
    for (int y = 0; y < height; ++y) {
        Sample* p = plane + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, p += 4) {
            const std::int64_t a = std::min<std::int64_t>(p[3], top);
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<Sample>(
                    a == 0 ? 0
                           : std::min<std::int64_t>(
                                 top, (std::min<std::int64_t>(p[c], top) * top + a / 2) / a));
            }
        }
    }
}

// libheif bounds what it decodes by one side, its context's limit: it refuses an item that
// declares a longer side as it reads the file, and, as it decodes, a coded picture or grid
// tile with a longer side, or a grid with a side as long. A file may code a picture larger
// than it declares, so before decoding the limit comes down to the picture's declared longer
// side, rounded up to the 64-pixel blocks that HEVC encoders pad to, and to no less than a
// grid's tile as phones write them (512) twice over: a grid of a small picture still holds
// whole tiles. It leaves the coded picture no larger than a square of that side.
int coded_side_limit(int declared_width, int declared_height)
{
    constexpr int block = 64;
    constexpr int largest_tile = 1024;
    const int side = std::max({declared_width, declared_height, largest_tile});
    return (side + block - 1) / block * block + 1;
}

} // namespace

CodecPicture decode_heif(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    if (CodecPicture still = decode_avif_still(bytes, request); !still.image.isNull()) {
        return still;
    }
    clear_vector_registers();
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) {
        return {};
    }
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(max_picture_side));
    // The tiles of a grid decode on the cores at once.
    heif_context_set_max_decoding_threads(context.get(), request.threads);
    if (!ok(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                       nullptr))) {
        return {};
    }
    heif_image_handle* raw_handle = nullptr;
    if (!ok(heif_context_get_primary_image_handle(context.get(), &raw_handle))) {
        return {};
    }
    const std::unique_ptr<heif_image_handle, HandleDeleter> handle(raw_handle);
    // The size as shown, after the container's rotation and crop; checked before libheif
    // decodes anything, since it would decode a 17000 x 17000 picture whole.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const int declared_width = heif_image_handle_get_ispe_width(handle.get());
    const int declared_height = heif_image_handle_get_ispe_height(handle.get());
    if (!within_limits(width, height) || !within_limits(declared_width, declared_height)) {
        return {};
    }
    heif_context_set_maximum_image_size_limit(context.get(),
                                              coded_side_limit(declared_width, declared_height));
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;

    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif_decoding_options_alloc());
    if (!options) {
        return {};
    }
    const Colours colours = colours_of(handle.get());
    // Samples of more than 8 bits keep them where a colour step reads them.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 &&
                      (colours.hdr || !colours.sdr.empty());
    // The container's own rotation and mirror apply; an Exif block that repeats them does not.
    // A quarter turn alone of an opaque 8-bit picture, as phones store a photo taken upright,
    // is made here with the conversion into Qt's order.
    heif_item_id item = 0;
    const ItemFacts facts = ok(heif_context_get_primary_image_ID(context.get(), &item))
                                ? item_facts(bytes, item)
                                : ItemFacts{};
    const int turns = alpha || deep || colours.hdr ? -1 : facts.quarter_turns;
    // libheif decodes the tiles of a grid on the cores itself, and one coded picture on one.
    const std::unique_ptr<HevcWorkers> workers =
        facts.one_hevc_picture ? decode_hevc_on_the_cores(context.get(), request.threads) : nullptr;
    options->ignore_transformations = turns > 0 ? 1 : 0;
    options->convert_hdr_to_8bit = deep ? 0 : 1;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw_image = nullptr;
    if (!ok(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma,
                              options.get()))) {
        return {};
    }
    const std::unique_ptr<heif_image, ImageDeleter> image(raw_image);
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int plane_width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int plane_height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    if (pixels == nullptr || !within_limits(plane_width, plane_height) ||
        (deep ? bits <= 8 || bits > 16 : bits != 8)) {
        return {};
    }
    if (alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0) {
        if (deep) {
            unpremultiply(reinterpret_cast<std::uint16_t*>(pixels), plane_width, plane_height,
                          static_cast<std::size_t>(stride) / 2, bits);
        } else {
            unpremultiply(pixels, plane_width, plane_height, static_cast<std::size_t>(stride), 8);
        }
    }
    QImage result;
    if (deep) {
        // Little-endian words as the chroma asks for, which this machine's words are.
        const DeepSamples samples{
            reinterpret_cast<const std::uint16_t*>(pixels), plane_width,   plane_height,
            static_cast<std::size_t>(stride) / 2,           alpha ? 4 : 3, bits};
        HdrDescription high = colours.high;
        high.peak_nits = peak_nits(image.get());
        result = colours.hdr ? hdr_to_screen(samples, high, request)
                             : deep_to_screen(samples, colours.sdr, request);
    } else if (colours.hdr) {
        // PQ or HLG in 8 bits, as some encoders write it: tone mapped all the same.
        DeepSamples samples{nullptr,       plane_width,
                            plane_height,  static_cast<std::size_t>(stride),
                            alpha ? 4 : 3, 16};
        samples.narrow = pixels;
        HdrDescription high = colours.high;
        high.peak_nits = peak_nits(image.get());
        result = hdr_to_screen(samples, high, request);
    } else if (turns > 0) {
        result = turned_rgb32(pixels, plane_width, plane_height, stride, turns, request.threads);
    } else {
        const QImage view(pixels, plane_width, plane_height, stride,
                          alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        result = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    // Samples of 8 bits are turned where they are shown: for a photo, a small part of them.
    const bool turned = deep || colours.hdr;
    return {std::move(result),
            !turned,
            turned ? ColourDescription{} : colours.sdr,
            Stored::rgb,
            1,
            {},
            {}};
}

} // namespace tk
