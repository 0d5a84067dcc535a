// The floor decoders: what any program must spend to turn the file into pixels.
#include "bench/floor_decode.h"
#include "toolkit/imaging/cpu.h"

#include <algorithm>
#include <array>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include <avif/avif.h>
#include <jpeglib.h>
#include <jxl/decode.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/decode.h>

namespace bench {

namespace {

// Every floor decoder reports failure through here: the message goes to standard error and the
// process exits with status 1, so no decode function ever returns a partial or empty result.
[[noreturn]] void fail(const char* what)
{
    std::cerr << "floor decode: " << what << "\n";
    std::exit(1);
}

// Installed as libjpeg's error_exit, which must not return to the library; this one formats
// libjpeg's own message into a stack buffer of the size libjpeg prescribes and ends the process.
[[noreturn]] void jpeg_failed(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    fail(message);
}

// A buffer of width * height pixels of 4 bytes, rows without padding, whose pages are first
// touched by the decoder, as a fresh image's are.
FloorPixels pixel_buffer(int width, int height)
{
    FloorPixels out;
    out.width = width;
    out.height = height;
    // Rows are packed at 4 bytes a pixel, e.g. width 497 gives a stride of 1988 bytes.
    out.stride = static_cast<std::size_t>(width) * 4;
    // Allocated with new[] and left uninitialised, so no page is written until the decoder writes
    // its rows.
    const std::shared_ptr<std::uint8_t[]> buffer(
        new std::uint8_t[out.stride * static_cast<std::size_t>(height)]);
    // The aliasing constructor shares ownership of the array while exposing a plain element
    // pointer; the array is freed when the last copy of pixels goes.
    out.pixels = std::shared_ptr<std::uint8_t>(buffer, buffer.get());
    return out;
}

// The output is 1/denominator of the stored size (scale_num stays 1); the callers pass only 1 or
// 8.
FloorPixels decode_jpeg(std::span<const std::uint8_t> bytes, unsigned denominator)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_failed;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_denom = denominator;
    // A libjpeg-turbo colour space of 4 bytes a pixel, matching pixel_buffer's stride.
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    // The buffer can only be sized here, since output_width and output_height are computed by
    // jpeg_start_decompress from the scale.
    FloorPixels out =
        pixel_buffer(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each call decodes one scanline straight into its row, so no intermediate buffer is
        // copied.
        JSAMPROW row = out.pixels.get() + out.stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

FloorPixels decode_png(std::span<const std::uint8_t> bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        fail(image.message);
    }
    // The format is set between begin_read and finish_read, so libpng converts whatever the file
    // holds to 4 bytes a pixel.
    image.format = PNG_FORMAT_BGRA;
    FloorPixels out = pixel_buffer(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 asks libpng for packed rows, which is what pixel_buffer allocates.
    if (!png_image_finish_read(&image, nullptr, out.pixels.get(), 0, nullptr)) {
        fail(image.message);
    }
    return out;
}

void check_heif(const heif_error& error)
{
    if (error.code != heif_error_Ok) {
        fail(error.message);
    }
}

// The decoded image stays libheif's: the pixels point into its interleaved plane.
FloorPixels decode_heif(std::span<const std::uint8_t> bytes)
{
    const std::shared_ptr<heif_context> context(heif_context_alloc(), heif_context_free);
    // One thread, as the other floors: libheif would decode a grid's tiles on four.
    heif_context_set_max_decoding_threads(context.get(), 1);
    // The context reads the caller's bytes in place, so the span must stay valid while the context
    // is used here.
    check_heif(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                          nullptr));
    heif_image_handle* raw_handle = nullptr;
    check_heif(heif_context_get_primary_image_handle(context.get(), &raw_handle));
    const std::shared_ptr<heif_image_handle> handle(raw_handle, heif_image_handle_release);
    heif_image* raw_image = nullptr;
    check_heif(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                                 heif_chroma_interleaved_RGBA, nullptr));
    const std::shared_ptr<heif_image> image(raw_image, heif_image_release);
    int stride = 0;
    // libheif's stride may exceed width * 4, so it is kept as given rather than recomputed.
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr) {
        fail("libheif gave no interleaved plane");
    }
    FloorPixels out;
    out.width = heif_image_get_width(image.get(), heif_channel_interleaved);
    out.height = heif_image_get_height(image.get(), heif_channel_interleaved);
    out.stride = static_cast<std::size_t>(stride);
    // The pixels share ownership of the heif_image, which stays alive as long as any copy of
    // out.pixels does.
    out.pixels = std::shared_ptr<std::uint8_t>(image, plane);
    return out;
}

// libavif on one thread of dav1d's: libheif, which decodes the program's AVIF stills, lets no
// caller set how many threads dav1d takes.
FloorPixels decode_avif(std::span<const std::uint8_t> bytes)
{
    const std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(),
                                                                              avifDecoderDestroy);
    decoder->maxThreads = 1;
    // Short-circuits: the picture is parsed only if the memory source was set, and the first image
    // decoded only if parsing succeeded.
    if (avifDecoderSetIOMemory(decoder.get(), bytes.data(), bytes.size()) != AVIF_RESULT_OK ||
        avifDecoderParse(decoder.get()) != AVIF_RESULT_OK ||
        avifDecoderNextImage(decoder.get()) != AVIF_RESULT_OK) {
        fail("libavif did not decode the picture");
    }
    FloorPixels out = pixel_buffer(static_cast<int>(decoder->image->width),
                                   static_cast<int>(decoder->image->height));
    avifRGBImage rgb{};
    // Defaults are taken from the decoded image, then overridden to 8-bit RGBA written into our
    // own buffer at our stride.
    avifRGBImageSetDefaults(&rgb, decoder->image);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    rgb.pixels = out.pixels.get();
    rgb.rowBytes = static_cast<std::uint32_t>(out.stride);
    if (avifImageYUVToRGB(decoder->image, &rgb) != AVIF_RESULT_OK) {
        fail("libavif did not convert the picture to RGB");
    }
    return out;
}

FloorPixels decode_webp(std::span<const std::uint8_t> bytes)
{
    int width = 0;
    int height = 0;
    // WebPGetInfo reads only the dimensions, so the buffer can be allocated before the decode.
    if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) == 0) {
        fail("not a WebP picture that libwebp reads");
    }
    FloorPixels out = pixel_buffer(width, height);
    // The buffer size passed is stride * height, the whole allocation, e.g. 1988 * 497 bytes for a
    // 497 x 497 picture.
    if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), out.pixels.get(), out.stride * height,
                           static_cast<int>(out.stride)) == nullptr) {
        fail("libwebp did not decode the picture");
    }
    return out;
}

// No parallel runner: libjxl decodes on the calling thread, as the program runs it.
FloorPixels decode_jxl(std::span<const std::uint8_t> bytes)
{
    const std::shared_ptr<JxlDecoder> decoder(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    if (!decoder ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        fail("libjxl did not take the bytes");
    }
    // All the input is handed over at once, so the decoder is told that no more follows.
    JxlDecoderCloseInput(decoder.get());
    // Four 8-bit channels in native byte order with no row alignment, matching pixel_buffer's
    // packed rows.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    FloorPixels out;
    // The events must come in this order: basic info allocates the buffer, the request for an
    // output buffer hands it over, and the full image returns it; any other status ends the
    // process.
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info{};
            JxlDecoderGetBasicInfo(decoder.get(), &info);
            out = pixel_buffer(static_cast<int>(info.xsize), static_cast<int>(info.ysize));
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (JxlDecoderSetImageOutBuffer(decoder.get(), &format, out.pixels.get(),
                                            out.stride * out.height) != JXL_DEC_SUCCESS) {
                fail("libjxl did not take the pixel buffer");
            }
            break;
        case JXL_DEC_FULL_IMAGE:
            return out;
        default:
            fail("libjxl did not decode the picture");
        }
    }
}

} // namespace

// The checks run in a fixed order and the first match wins; each prefix check first requires
// enough bytes, so a short file falls through to other.
Format format_of(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto starts_with = [bytes](std::span<const std::uint8_t> prefix) {
        return bytes.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    if (starts_with(jpeg)) {
        return Format::jpeg;
    }
    if (starts_with(png)) {
        return Format::png;
    }
    // Compares ASCII text at a byte offset; e.g. a 10-byte file fails text(8, "WEBP") on its size
    // guard before any byte is read.
    const auto text = [bytes](std::size_t at, std::string_view word) {
        return bytes.size() >= at + word.size() &&
               std::equal(word.begin(), word.end(), bytes.begin() + static_cast<long>(at));
    };
    if (text(0, "RIFF") && text(8, "WEBP")) {
        return Format::webp;
    }
    static constexpr std::array<std::uint8_t, 2> jxl_codestream{0xFF, 0x0A};
    static constexpr std::array<std::uint8_t, 8> jxl_container{0, 0, 0, 0x0C, 'J', 'X', 'L', ' '};
    if (starts_with(jxl_codestream) || starts_with(jxl_container)) {
        return Format::jxl;
    }
    // Any file with ftyp at offset 4 whose brand is neither avif nor avis is taken as HEIC.
    if (text(4, "ftyp")) {
        return text(8, "avif") || text(8, "avis") ? Format::avif : Format::heic;
    }
    return Format::other;
}

const char* format_name(Format format)
{
    // Indexed by the enum's value, so this order must follow Format's order from zero; at throws
    // on a value past the end.
    static constexpr std::array<const char*, 7> names{"JPEG", "PNG",     "HEIC",   "AVIF",
                                                      "WebP", "JPEG XL", "unknown"};
    return names.at(static_cast<std::size_t>(format));
}

const char* floor_library(Format format)
{
    // Same indexing as format_name, so both arrays must stay in step with Format.
    static constexpr std::array<const char*, 7> libraries{
        "libjpeg-turbo", "libpng", "libheif", "libavif", "libwebp", "libjxl", "none"};
    return libraries.at(static_cast<std::size_t>(format));
}

FloorPixels decode_floor(std::span<const std::uint8_t> bytes)
{
    // As the program's decoders start: the library at its own speed, whatever Qt left behind.
    tk::clear_vector_registers();
    // The bytes are sniffed again here, so callers need not pass a format.
    switch (format_of(bytes)) {
    case Format::jpeg:
        return decode_jpeg(bytes, 1);
    case Format::png:
        return decode_png(bytes);
    case Format::heic:
        return decode_heif(bytes);
    case Format::avif:
        return decode_avif(bytes);
    case Format::webp:
        return decode_webp(bytes);
    case Format::jxl:
        return decode_jxl(bytes);
    case Format::other:
        break;
    }
    // Reached only for Format::other, since every other case returns.
    fail("no format that the floor decodes");
}

// Clears the vector registers as decode_floor does, then decodes at 1/8 of each side, rounded up
// by libjpeg.
FloorPixels decode_jpeg_eighth(std::span<const std::uint8_t> bytes)
{
    tk::clear_vector_registers();
    return decode_jpeg(bytes, 8);
}

} // namespace bench
