// The encoders behind make_photos for HEIC, AVIF, WebP and JPEG XL.
#include "bench/photo_encoders.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include <avif/avif.h>
#include <jxl/encode.h>
#include <libheif/heif.h>
#include <webp/encode.h>

namespace bench {

namespace {

// The lossy quality on libheif's and libwebp's 0 to 100 scales; write_jxl and write_avif_deep set
// their own strength and do not read it.
constexpr int quality = 90;

// Each writer ends the program through here with the path and the reason, so none of them ever
// returns an error to its caller.
[[noreturn]] void fail(const std::string& path, const std::string& what)
{
    std::cerr << "make_photos: cannot write " << path << ": " << what << "\n";
    std::exit(1);
}

// The stream is closed before the check, so a failure while flushing the buffered bytes also
// counts as a file that cannot be written.
void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        fail(path, "the file cannot be written");
    }
}

// libheif reports failure in the returned struct rather than by a flag; any code other than
// heif_error_Ok ends the program with the library's own message.
void check_heif(const heif_error& error, const std::string& path)
{
    if (error.code != heif_error_Ok) {
        fail(path, error.message);
    }
}

// These deleters let unique_ptr free the library objects when a writer returns normally; std::exit
// in fail does not unwind, so on failure they are left to the exiting process.
struct HeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifEncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct JxlEncoderDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};
struct AvifImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct AvifEncoderDeleter {
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};

} // namespace

void write_heif(std::span<const std::uint8_t> rgb, int width, int height, HeifCodec codec,
                const std::string& path)
{
    const std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    heif_image* raw_image = nullptr;
    check_heif(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                 &raw_image),
               path);
    const std::unique_ptr<heif_image, HeifImageDeleter> image(raw_image);
    check_heif(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8), path);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // libheif's plane may have rows wider than the picture's, so each row of the packed input is
    // copied to its own start: width 1000 gives 3000 bytes per row, placed stride bytes apart.
    const auto row_bytes = static_cast<std::size_t>(width) * 3;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::memcpy(plane + y * static_cast<std::size_t>(stride), rgb.data() + y * row_bytes,
                    row_bytes);
    }
    heif_encoder* raw_encoder = nullptr;
    // The codec picks AV1 or HEVC compression, and the encoder found for that format is then the
    // one that receives the quality.
    check_heif(heif_context_get_encoder_for_format(context.get(),
                                                   codec == HeifCodec::av1 ? heif_compression_AV1
                                                                           : heif_compression_HEVC,
                                                   &raw_encoder),
               path);
    const std::unique_ptr<heif_encoder, HeifEncoderDeleter> encoder(raw_encoder);
    check_heif(heif_encoder_set_lossy_quality(encoder.get(), quality), path);
    check_heif(
        heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr),
        path);
    check_heif(heif_context_write_to_file(context.get(), path.c_str()), path);
}

void write_webp(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path)
{
    std::uint8_t* encoded = nullptr;
    // The row stride of width * 3 means the input rows are packed tightly; a size of 0 marks a
    // failure, and the buffer that libwebp allocates is released with WebPFree after it is
    // written.
    const std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, quality, &encoded);
    if (size == 0) {
        fail(path, "libwebp did not encode the picture");
    }
    write_bytes(path, encoded, size);
    WebPFree(encoded);
}

void write_jxl(std::span<const std::uint8_t> rgb, int width, int height, const std::string& path)
{
    const std::unique_ptr<JxlEncoder, JxlEncoderDeleter> encoder(JxlEncoderCreate(nullptr));
    JxlBasicInfo info{};
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(width);
    info.ysize = static_cast<std::uint32_t>(height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_FALSE; // lossy: XYB inside, as encoders write photos
    JxlColorEncoding colour{};
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    // Three 8-bit channels in native byte order; an alignment of 0 means the rows have no padding,
    // matching the packed input.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // The calls are chained so that the first failure stops the chain; the frame takes all of rgb,
    // which must hold width * height * 3 bytes.
    if (!encoder || JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS ||
        JxlEncoderAddImageFrame(JxlEncoderFrameSettingsCreate(encoder.get(), nullptr), &format,
                                rgb.data(), rgb.size()) != JXL_ENC_SUCCESS) {
        fail(path, "libjxl did not take the picture");
    }
    JxlEncoderCloseInput(encoder.get());
    // Output starts at 1 MiB and doubles on each NEED_MORE_OUTPUT; next and left are worked out
    // again on each pass because resizing may move the buffer, and used keeps the encoder's place.
    // A 2.5 MiB result passes through buffers of 1, 2 and 4 MiB.
    std::vector<std::uint8_t> out(std::size_t{1} << 20);
    std::size_t used = 0;
    for (;;) {
        std::uint8_t* next = out.data() + used;
        std::size_t left = out.size() - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &left);
        used = static_cast<std::size_t>(next - out.data());
        if (status == JXL_ENC_SUCCESS) {
            break;
        }
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            fail(path, "libjxl did not encode the picture");
        }
        out.resize(out.size() * 2);
    }
    write_bytes(path, out.data(), used);
}

void write_avif_deep(std::span<const std::uint8_t> rgb, int width, int height, int transfer,
                     const std::string& path)
{
    const std::unique_ptr<avifImage, AvifImageDeleter> image(
        avifImageCreate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 10,
                        AVIF_PIXEL_FORMAT_YUV420));
    if (!image) {
        fail(path, "no image");
    }
    // Transfer 16 selects BT.2020 primaries and matrix; any other value selects BT.709 primaries
    // with the BT.601 matrix, and the transfer number itself is stored as given.
    image->colorPrimaries =
        transfer == 16 ? AVIF_COLOR_PRIMARIES_BT2020 : AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = static_cast<avifTransferCharacteristics>(transfer);
    image->matrixCoefficients =
        transfer == 16 ? AVIF_MATRIX_COEFFICIENTS_BT2020_NCL : AVIF_MATRIX_COEFFICIENTS_BT601;
    image->yuvRange = AVIF_RANGE_FULL;
    // The 8-bit samples at 10 bits, the same numbers whatever the transfer says of them.
    std::vector<std::uint16_t> samples(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Rounded scaling from 0..255 to 0..1023: 255 becomes (260865 + 127) / 255 = 1023, and 128
        // becomes 131071 / 255 = 514.
        samples[i] = static_cast<std::uint16_t>((rgb[i] * 1023 + 127) / 255);
    }
    avifRGBImage pixels{};
    avifRGBImageSetDefaults(&pixels, image.get());
    pixels.format = AVIF_RGB_FORMAT_RGB;
    pixels.depth = 10;
    pixels.pixels = reinterpret_cast<std::uint8_t*>(samples.data());
    // At depth 10 libavif reads each sample as a 16-bit word, so a row of three samples per pixel
    // takes width * 6 bytes.
    pixels.rowBytes = static_cast<std::uint32_t>(width * 6);
    const std::unique_ptr<avifEncoder, AvifEncoderDeleter> encoder(avifEncoderCreate());
    encoder->speed = 8;
    encoder->maxThreads = 2;
    // About what quality 90 asks of libheif's aom encoder.
    encoder->minQuantizer = 8;
    encoder->maxQuantizer = 12;
    avifRWData output{};
    // The RGB is converted into the image's 4:2:0 YUV planes, then added as the only frame and
    // encoded; a failure at any step ends the program.
    if (avifImageRGBToYUV(image.get(), &pixels) != AVIF_RESULT_OK ||
        avifEncoderAddImage(encoder.get(), image.get(), 1, AVIF_ADD_IMAGE_FLAG_SINGLE) !=
            AVIF_RESULT_OK ||
        avifEncoderFinish(encoder.get(), &output) != AVIF_RESULT_OK) {
        fail(path, "libavif cannot encode it");
    }
    write_bytes(path, output.data, output.size);
    // The encoded bytes belong to libavif's buffer and are freed only after they have been
    // written.
    avifRWDataFree(&output);
}

} // namespace bench
