// HEIF (HEIC) and AVIF decoding through libheif: the primary image, upright as its own rotation
// and mirror properties say, reduced to 8 bits per channel, in sRGB as its colour box says.
#include "toolkit/pictures/codecs/codecs.h"
#include "toolkit/pictures/colour/colour.h"

#include <libheif/heif.h>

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

// The file's ICC profile, else the code points of its nclx box.
ColourDescription colour_of(const heif_image_handle* handle)
{
    ColourDescription description;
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
            return description;
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (ok(heif_image_handle_get_nclx_color_profile(handle, &nclx)) && nclx != nullptr) {
        description.primaries =
            h273_colours(nclx->color_primaries, nclx->transfer_characteristics);
    }
    heif_nclx_color_profile_free(nclx);
    return description;
}

} // namespace

QImage decode_heif(std::span<const std::uint8_t> bytes)
{
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context || !ok(heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                                   bytes.size(), nullptr))) {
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
    if (!within_limits(width, height) ||
        !within_limits(heif_image_handle_get_ispe_width(handle.get()),
                       heif_image_handle_get_ispe_height(handle.get()))) {
        return {};
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;

    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif_decoding_options_alloc());
    if (!options) {
        return {};
    }
    // The container's own rotation and mirror apply; an Exif block that repeats them does not.
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* raw_image = nullptr;
    if (!ok(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              options.get()))) {
        return {};
    }
    const std::unique_ptr<heif_image, ImageDeleter> image(raw_image);
    int stride = 0;
    const std::uint8_t* pixels =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int plane_width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int plane_height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (pixels == nullptr || !within_limits(plane_width, plane_height) ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        return {};
    }
    const QImage view(pixels, plane_width, plane_height, stride,
                      alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result = view.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    to_srgb(result, colour_of(handle.get()));
    return result;
}

} // namespace tk
