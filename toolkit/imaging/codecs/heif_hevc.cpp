// libde265 on the cores as a libheif decoder plugin: the coded picture's units in, its planes
// and the colours its stream signals out, in the form libheif converts from.
#include "toolkit/imaging/codecs/heif_hevc.h"

#include "toolkit/imaging/threads.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <cstring>
#include <memory>
#include <new>

namespace tk {

namespace {

struct Decoder {
    de265_decoder_context* context = nullptr;
    bool strict = false;
};

heif_error failure(heif_error_code code, const char* message)
{
    return {code, heif_suberror_Unspecified, message};
}

const heif_error success{heif_error_Ok, heif_suberror_Unspecified, "Success"};

const char* plugin_name()
{
    return "libde265 on the cores";
}

// Above libheif's own plugins, which stand at 100.
int priority(heif_compression_format format)
{
    return format == heif_compression_HEVC ? 200 : 0;
}

// The worker threads asked for on this thread, by the decode that registered the plugin.
thread_local int workers = 1;

heif_error new_decoder(void** out)
{
    auto decoder = std::unique_ptr<Decoder>(new (std::nothrow) Decoder);
    if (!decoder || (decoder->context = de265_new_decoder()) == nullptr) {
        return failure(heif_error_Memory_allocation_error, "No memory for a decoder");
    }
    // A worker a core; with one core, libde265 decodes on the calling thread.
    if (workers > 1) {
        de265_start_worker_threads(decoder->context, workers);
    }
    *out = decoder.release();
    return success;
}

// Ends the worker threads with the decoder.
void free_decoder(void* opaque)
{
    auto* decoder = static_cast<Decoder*>(opaque);
    de265_free_decoder(decoder->context);
    delete decoder;
}

void set_strict(void* opaque, int strict)
{
    static_cast<Decoder*>(opaque)->strict = strict != 0;
}

// libheif hands the parameter sets and the picture as units, each after its length in four
// bytes, most significant first.
heif_error push_data(void* opaque, const void* data, std::size_t size)
{
    auto* decoder = static_cast<Decoder*>(opaque);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::uint32_t length = std::uint32_t{bytes[at]} << 24U |
                                     std::uint32_t{bytes[at + 1]} << 16U |
                                     std::uint32_t{bytes[at + 2]} << 8U | bytes[at + 3];
        at += 4;
        if (length > size - at || length > 0x7fffffffU) {
            return failure(heif_error_Invalid_input, "A coded unit runs past its data");
        }
        if (!de265_isOK(de265_push_NAL(decoder->context, bytes + at, static_cast<int>(length), 0,
                                       nullptr))) {
            return failure(heif_error_Decoder_plugin_error, "libde265 refused a coded unit");
        }
        at += length;
    }
    if (at != size) {
        return failure(heif_error_Invalid_input, "A coded unit's length is cut short");
    }
    return success;
}

struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

struct NclxDeleter {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// The colours the stream's own parameters signal, which the container's colour box, where it
// has one, overrides; a value unknown to libheif is a fault only to strict decoding.
heif_error add_signalled_colours(const de265_image* picture, heif_image* image, bool strict)
{
    const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(
        heif_nclx_color_profile_alloc());
    if (!nclx) {
        return failure(heif_error_Memory_allocation_error, "No memory for colours");
    }
    const auto code = [](int value) { return static_cast<std::uint16_t>(value); };
    const heif_error errors[] = {
        heif_nclx_color_profile_set_color_primaries(
            nclx.get(), code(de265_get_image_colour_primaries(picture))),
        heif_nclx_color_profile_set_transfer_characteristics(
            nclx.get(), code(de265_get_image_transfer_characteristics(picture))),
        heif_nclx_color_profile_set_matrix_coefficients(
            nclx.get(), code(de265_get_image_matrix_coefficients(picture))),
    };
    for (const heif_error& error : errors) {
        if (error.code != heif_error_Ok) {
            if (strict) {
                return error;
            }
            heif_image_add_decoding_warning(image, error);
        }
    }
    nclx->full_range_flag = de265_get_image_full_range_flag(picture) != 0 ? 1 : 0;
    return heif_image_set_nclx_color_profile(image, nclx.get());
}

// The decoded planes, copied into an image of libheif's that outlives the decoder.
heif_error to_heif_image(const de265_image* picture, bool strict, heif_image** out)
{
    const de265_chroma format = de265_get_chroma_format(picture);
    const bool mono = format == de265_chroma_mono;
    const heif_chroma chroma = mono                         ? heif_chroma_monochrome
                               : format == de265_chroma_420 ? heif_chroma_420
                               : format == de265_chroma_422 ? heif_chroma_422
                                                            : heif_chroma_444;
    heif_image* raw = nullptr;
    heif_error error =
        heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                          mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &raw);
    if (error.code != heif_error_Ok) {
        return error;
    }
    std::unique_ptr<heif_image, ImageDeleter> image(raw);
    constexpr heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c);
        const int height = de265_get_image_height(picture, c);
        const int bits = de265_get_bits_per_pixel(picture, c);
        int from_stride = 0;
        const std::uint8_t* from = de265_get_image_plane(picture, c, &from_stride);
        // libheif converts planes of one depth, and refuses others.
        if (from == nullptr || width <= 0 || height <= 0 || bits <= 0 || bits > 16 ||
            bits != de265_get_bits_per_pixel(picture, 0)) {
            return failure(heif_error_Unsupported_feature, "libde265 gave no usable plane");
        }
        error = heif_image_add_plane(image.get(), channels[c], width, height, bits);
        if (error.code != heif_error_Ok) {
            return error;
        }
        int to_stride = 0;
        std::uint8_t* to = heif_image_get_plane(image.get(), channels[c], &to_stride);
        const std::size_t row = static_cast<std::size_t>(width) * (bits > 8 ? 2 : 1);
        for (int y = 0; y < height; ++y) {
            std::memcpy(to + static_cast<std::ptrdiff_t>(y) * to_stride,
                        from + static_cast<std::ptrdiff_t>(y) * from_stride, row);
        }
    }
    error = add_signalled_colours(picture, image.get(), strict);
    if (error.code != heif_error_Ok) {
        return error;
    }
    *out = image.release();
    return success;
}

// The first picture the units decode to. libde265 stops at an error, or with its picture
// buffer full, and says so with a result that is not OK: a file that makes it hold back more
// pictures than its buffer takes would otherwise stall the decode for good.
heif_error decode_image(void* opaque, heif_image** out)
{
    auto* decoder = static_cast<Decoder*>(opaque);
    if (!de265_isOK(de265_flush_data(decoder->context))) {
        return failure(heif_error_Decoder_plugin_error, "libde265 took no more data");
    }
    for (int more = 1; more != 0 && de265_peek_next_picture(decoder->context) == nullptr;) {
        if (!de265_isOK(de265_decode(decoder->context, &more))) {
            break;
        }
    }
    const de265_image* picture = de265_peek_next_picture(decoder->context);
    if (picture == nullptr) {
        return failure(heif_error_Decoder_plugin_error, "libde265 gave no picture");
    }
    const heif_error error = to_heif_image(picture, decoder->strict, out);
    de265_release_next_picture(decoder->context);
    return error;
}

const heif_decoder_plugin plugin{
    3,         plugin_name,  nullptr,    nullptr,          priority, new_decoder, free_decoder,
    push_data, decode_image, set_strict, "libde265-cores",
};

} // namespace

HevcWorkers::~HevcWorkers()
{
    workers = 1;
}

std::unique_ptr<HevcWorkers> decode_hevc_on_the_cores(heif_context* context, int threads)
{
    workers = threads;
    // Where the plugin cannot be registered, libheif's own decodes the picture on one thread.
    static_cast<void>(heif_register_decoder(context, &plugin));
    return std::make_unique<HevcWorkers>();
}

} // namespace tk
