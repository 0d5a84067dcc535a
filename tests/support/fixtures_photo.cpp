// Test pictures in the photo formats, each made by its own library's encoder, Exif blocks
// that say how a picture is turned, and headers that claim other sizes.
#include "tests/support/fixtures.h"

#include <avif/avif.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace fixtures {

// Each packed pixel becomes three bytes in red, green, blue order, so the result is tightly packed
// with a row stride of width * 3, which every encoder call below is given.
std::vector<std::uint8_t> rgb_bytes(const Pixels& picture)
{
    std::vector<std::uint8_t> bytes;
    // Exactly three bytes per pixel, so the inserts never reallocate.
    bytes.reserve(picture.rgb.size() * 3);
    for (const std::uint32_t pixel : picture.rgb) {
        bytes.insert(bytes.end(), {red(pixel), green(pixel), blue(pixel)});
    }
    return bytes;
}

namespace {

// A TIFF structure with one IFD of one entry: the orientation, little-endian.
Bytes tiff_with_orientation(int orientation)
{
    // Exif orientations run from 1 to 8, so one byte holds the value; it sits in the low byte of
    // the entry's little-endian value field.
    const auto o = static_cast<std::uint8_t>(orientation);
    // 26 bytes in all. Bytes 0 to 7 are "II", 42 and the IFD's offset 8. At 8 is a two-byte entry
    // count. At 10 is one 12-byte entry: tag 0x0112, type 3 (SHORT), count 1 and the value kept
    // inline in its four-byte field. A four-byte zero next-IFD offset ends it.
    return {'I',  'I',  42, 0, 8, 0, 0, 0,             // header, first IFD at 8
            1,    0,                                   // one entry
            0x12, 0x01, 3,  0, 1, 0, 0, 0, o, 0, 0, 0, // 0x0112, SHORT, 1 value
            0,    0,    0,  0};                        // no next IFD
}

// Most significant byte first, as PNG stores chunk lengths and CRCs; 26 is appended as 00 00 00
// 1A.
void append_be32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Builds an APP1 segment of "Exif\0\0" followed by the TIFF and puts it straight after the two SOI
// bytes, ahead of every other segment. The length counts its own two bytes and the payload but not
// the FF E1 marker. For the 26-byte TIFF above that is 2 + 6 + 26 = 34, written 00 22. The caller
// has already checked the FF D8 start.
Bytes with_jpeg_exif(Bytes jpeg, const Bytes& tiff)
{
    Bytes segment{0xFF, 0xE1};
    const std::size_t length = 2 + 6 + tiff.size();
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end()); // after SOI
    return jpeg;
}

// Builds a whole eXIf chunk (length, type, data, CRC) and splices it in directly behind IHDR. For
// the 26-byte TIFF the chunk is 4 + 4 + 26 + 4 = 38 bytes.
Bytes with_png_exif(Bytes png, const Bytes& tiff)
{
    Bytes chunk;
    append_be32(chunk, static_cast<std::uint32_t>(tiff.size()));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    // The chunk's length field is not covered by the CRC, which starts at the type, so the first
    // four bytes are skipped. Starting zlib's crc32 from 0 gives the CRC that PNG specifies.
    const auto crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    append_be32(chunk, static_cast<std::uint32_t>(crc));
    // 8 bytes of PNG signature, then IHDR as 4 bytes of length, 4 of type, 13 of data and 4 of
    // CRC. This holds because PNG requires IHDR to be the first chunk.
    constexpr std::ptrdiff_t after_ihdr = 8 + 25;
    png.insert(png.begin() + after_ihdr, chunk.begin(), chunk.end());
    return png;
}

// libwebp's muxer parses the file, adds an EXIF chunk and assembles a new file. The copy flags of
// 1 make the mux hold its own copies rather than pointing into webp and tiff. A file with metadata
// is assembled with the extended VP8X header, which claim_webp_size counts on.
Bytes with_webp_exif(const Bytes& webp, const Bytes& tiff)
{
    const WebPData image{webp.data(), webp.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    const WebPData exif{tiff.data(), tiff.size()};
    WebPData assembled{};
    const bool ok = mux != nullptr && WebPMuxSetChunk(mux, "EXIF", &exif, 1) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    // The mux is deleted before the result is tested, so both paths free it. The assembled data is
    // a separate buffer, copied out and then released with WebPDataClear.
    WebPMuxDelete(mux);
    if (!ok) {
        throw std::runtime_error("WebP mux failed");
    }
    Bytes result(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return result;
}

// libheif's writer callback. user is the Bytes handed to heif_context_write, and every call
// appends, so the file builds up in the order libheif writes it. Returning heif_error_Ok reports
// the write as done.
heif_error write_to_bytes(heif_context*, const void* data, std::size_t size, void* user)
{
    auto* out = static_cast<Bytes*>(user);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), begin, begin + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Any libheif result other than Ok becomes an exception with libheif's message. Each call in
// heif() stays a single line, and unwinding releases the unique_ptrs it holds.
void check(const heif_error& error)
{
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif: ") + error.message);
    }
}

} // namespace

// The container is chosen by its first bytes: FF D8 starts a JPEG and 0x89 'P' a PNG signature.
// Anything else goes to the WebP muxer, which throws if it cannot parse it. The same 26-byte TIFF
// is embedded in each case.
Bytes with_exif_orientation(const Bytes& file, int orientation)
{
    const Bytes tiff = tiff_with_orientation(orientation);
    if (file.size() > 2 && file[0] == 0xFF && file[1] == 0xD8) {
        return with_jpeg_exif(file, tiff);
    }
    if (file.size() > 8 && file[0] == 0x89 && file[1] == 'P') {
        return with_png_exif(file, tiff);
    }
    return with_webp_exif(file, tiff);
}

// Lossless encode. libwebp allocates out and returns its size, or 0 on failure; the buffer is
// copied and then released with WebPFree.
Bytes webp(const Pixels& picture)
{
    const std::vector<std::uint8_t> rgb = rgb_bytes(picture);
    std::uint8_t* out = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGB(rgb.data(), picture.width, picture.height, picture.width * 3, &out);
    if (size == 0) {
        throw std::runtime_error("WebP encoding failed");
    }
    Bytes result(out, out + size);
    WebPFree(out);
    return result;
}

// Same path as webp() but lossy, at quality 90 on libwebp's 0 to 100 scale.
Bytes webp_lossy(const Pixels& picture)
{
    const std::vector<std::uint8_t> rgb = rgb_bytes(picture);
    std::uint8_t* out = nullptr;
    const std::size_t size =
        WebPEncodeRGB(rgb.data(), picture.width, picture.height, picture.width * 3, 90, &out);
    if (size == 0) {
        throw std::runtime_error("WebP encoding failed");
    }
    Bytes result(out, out + size);
    WebPFree(out);
    return result;
}

// Every frame is encoded losslessly at the first frame's width and height, and its RGB is imported
// as width * 3 bytes for height rows. Timestamps start at 0 and step by delay_ms: three frames at
// 100 ms get 0, 100 and 200.
Bytes webp_animation(const std::vector<Pixels>& frames, int delay_ms)
{
    WebPAnimEncoderOptions options{};
    WebPAnimEncoderOptionsInit(&options);
    const int width = frames.front().width;
    const int height = frames.front().height;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config{};
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const Pixels& frame : frames) {
        WebPPicture picture{};
        WebPPictureInit(&picture);
        picture.width = width;
        picture.height = height;
        // Pixels are stored as ARGB, the form lossless encoding works from.
        picture.use_argb = 1;
        const std::vector<std::uint8_t> rgb = rgb_bytes(frame);
        WebPPictureImportRGB(&picture, rgb.data(), width * 3);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += delay_ms;
    }
    // A null frame ends the stream. Its timestamp, 300 in the example above, sets how long the
    // last frame lasts.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData assembled{};
    const bool ok = WebPAnimEncoderAssemble(encoder, &assembled) != 0;
    WebPAnimEncoderDelete(encoder);
    if (!ok) {
        throw std::runtime_error("WebP animation failed");
    }
    Bytes result(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return result;
}

Bytes webp_animation_of_one(const Pixels& frame)
{
    // libwebp's encoder and muxer both make a still picture of a single frame, so the chunks of
    // an animation are written here around the still picture's VP8L chunk.
    const Bytes still = webp(frame);
    // webp() output is "RIFF", a four-byte size and "WEBP" (12 bytes), followed by the VP8L chunk
    // with its own header. That chunk becomes the ANMF frame's image data.
    const Bytes image(still.begin() + 12, still.end()); // behind "RIFF", its size and "WEBP"
    // VP8X and ANMF store sizes, offsets and durations as 24-bit little-endian fields.
    const auto le24 = [](Bytes& out, std::uint32_t value) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                    static_cast<std::uint8_t>(value >> 16)});
    };
    // A RIFF chunk is a four-character type, then the 32-bit little-endian size of the data
    // without padding, then the data. A zero byte follows odd sizes so the next chunk starts on an
    // even offset.
    const auto chunk = [](Bytes& out, const char* type, const Bytes& data) {
        out.insert(out.end(), type, type + 4);
        const auto size = static_cast<std::uint32_t>(data.size());
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                    static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
        out.insert(out.end(), data.begin(), data.end());
        if (data.size() % 2 != 0) {
            out.push_back(0);
        }
    };
    const auto width = static_cast<std::uint32_t>(frame.width);
    const auto height = static_cast<std::uint32_t>(frame.height);
    Bytes header{0x02, 0, 0, 0}; // the animation flag
    // The canvas is stored as size less one; a 64 × 48 frame writes 63 and 47.
    le24(header, width - 1);
    le24(header, height - 1);
    const Bytes animation{0, 0, 0, 0, 0, 0}; // background colour; loop forever
    // ANMF data is the frame's X and Y offsets (0 here), its width and height less one, its
    // duration, a flags byte, and then the frame's image chunk.
    Bytes frame_data;
    le24(frame_data, 0);
    le24(frame_data, 0);
    le24(frame_data, width - 1);
    le24(frame_data, height - 1);
    le24(frame_data, 100);      // milliseconds
    frame_data.push_back(0x02); // no blending, no disposal
    frame_data.insert(frame_data.end(), image.begin(), image.end());
    // The RIFF chunk's data is the "WEBP" form type followed by the three chunks. The outer size
    // therefore counts everything after the first eight bytes and stays even because chunk() pads.
    Bytes chunks{'W', 'E', 'B', 'P'};
    chunk(chunks, "VP8X", header);
    chunk(chunks, "ANIM", animation);
    chunk(chunks, "ANMF", frame_data);
    Bytes file;
    chunk(file, "RIFF", chunks);
    return file;
}

// A single encoder takes every frame. Each frame becomes a new 8-bit YUV 4:4:4 image converted
// from its RGB bytes and is added with a duration of delay_ms in a timescale of 1000 per second,
// so 40 means 40 ms. The same crop, rotation and mirror are set on every frame. The unique_ptrs
// destroy the encoder and images when a failure throws.
Bytes avif_sequence(const std::vector<Pixels>& frames, std::uint64_t delay_ms,
                    const AvifTransforms& transforms)
{
    const std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)> encoder(avifEncoderCreate(),
                                                                              avifEncoderDestroy);
    encoder->speed = AVIF_SPEED_FASTEST;
    encoder->timescale = 1000; // durations in milliseconds
    for (const Pixels& frame : frames) {
        const std::unique_ptr<avifImage, decltype(&avifImageDestroy)> image(
            avifImageCreate(static_cast<std::uint32_t>(frame.width),
                            static_cast<std::uint32_t>(frame.height), 8, AVIF_PIXEL_FORMAT_YUV444),
            avifImageDestroy);
        std::vector<std::uint8_t> rgb_pixels = rgb_bytes(frame);
        avifRGBImage rgb{};
        avifRGBImageSetDefaults(&rgb, image.get());
        rgb.format = AVIF_RGB_FORMAT_RGB;
        rgb.pixels = rgb_pixels.data();
        rgb.rowBytes = static_cast<std::uint32_t>(frame.width * 3);
        // Example: a 100-pixel-wide frame cropped to 50 from x = 10 gives 2·10 + 50 − 100 = −30
        // over 2. The crop's centre is then 15 pixels left of the frame's (35 against 50). The
        // unsigned field carries the negative offset's bits.
        if (transforms.crop_width > 0) {
            // The box as the crop's centre, offset from the frame's, in halves of a pixel; past
            // the frame as readily as within it.
            image->clap = {static_cast<std::uint32_t>(transforms.crop_width),
                           1,
                           static_cast<std::uint32_t>(transforms.crop_height),
                           1,
                           static_cast<std::uint32_t>(2 * transforms.crop_x +
                                                      transforms.crop_width - frame.width),
                           2,
                           static_cast<std::uint32_t>(2 * transforms.crop_y +
                                                      transforms.crop_height - frame.height),
                           2};
            image->transformFlags |= AVIF_TRANSFORM_CLAP;
        }
        // A rotation of 0 leaves the irot box out.
        if (transforms.rotation != 0) {
            image->irot.angle = static_cast<std::uint8_t>(transforms.rotation);
            image->transformFlags |= AVIF_TRANSFORM_IROT;
        }
        // A negative mirror leaves the imir box out. Mode 0 is a real mode, so the test is >= 0.
        if (transforms.mirror >= 0) {
            image->imir.mode = static_cast<std::uint8_t>(transforms.mirror);
            image->transformFlags |= AVIF_TRANSFORM_IMIR;
        }
        // A frame that fails either to convert or to add throws before any output is made; its
        // image is destroyed by the unique_ptr in both cases.
        if (avifImageRGBToYUV(image.get(), &rgb) != AVIF_RESULT_OK ||
            avifEncoderAddImage(encoder.get(), image.get(), delay_ms, AVIF_ADD_IMAGE_FLAG_NONE) !=
                AVIF_RESULT_OK) {
            throw std::runtime_error("AVIF sequence encoding failed");
        }
    }
    avifRWData output{};
    if (avifEncoderFinish(encoder.get(), &output) != AVIF_RESULT_OK) {
        throw std::runtime_error("AVIF sequence output failed");
    }
    Bytes result(output.data, output.data + output.size);
    avifRWDataFree(&output);
    return result;
}

// The steps are: an HEVC or AV1 encoder at lossy quality 95, an interleaved 8-bit RGB image filled
// row by row, optional colour metadata, and encoding with the orientation. The file is then
// written into memory.
Bytes heif(const Pixels& picture, HeifCodec codec, int orientation, const HeifColour& colour)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_encoder* raw_encoder = nullptr;
    check(heif_context_get_encoder_for_format(
        context.get(), codec == HeifCodec::hevc ? heif_compression_HEVC : heif_compression_AV1,
        &raw_encoder));
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(
        raw_encoder, heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder.get(), 95));

    heif_image* raw_image = nullptr;
    check(heif_image_create(picture.width, picture.height, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &raw_image));
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw_image,
                                                                           heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width, picture.height,
                               8));
    // libheif picks the plane's stride, which may be more than width * 3. Each row's width * 3
    // bytes are copied to plane + y * stride instead of in one block.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const std::vector<std::uint8_t> rgb = rgb_bytes(picture);
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3,
                    picture.width * 3, plane + static_cast<std::ptrdiff_t>(y) * stride);
    }
    // An ICC profile comes first. Only without one, and with nonzero primaries, is an nclx profile
    // written, giving primaries and transfer only. With neither, the image has no colour profile.
    if (!colour.icc.empty()) {
        check(heif_image_set_raw_color_profile(image.get(), "prof", colour.icc.data(),
                                               colour.icc.size()));
    } else if (colour.primaries != 0) {
        const std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)>
            nclx(heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
        check(heif_nclx_color_profile_set_color_primaries(
            nclx.get(), static_cast<std::uint16_t>(colour.primaries)));
        check(heif_nclx_color_profile_set_transfer_characteristics(
            nclx.get(), static_cast<std::uint16_t>(colour.transfer)));
        check(heif_image_set_nclx_color_profile(image.get(), nclx.get()));
    }
    // Only the maximum content light level is set, in cd/m²; the frame-average maximum stays 0.
    if (colour.content_light > 0) {
        const heif_content_light_level level{colour.content_light, 0};
        heif_image_set_content_light_level(image.get(), &level);
    }
    // The maximum luminance is mastering_light × 10000, so 1000 cd/m² becomes 10,000,000. The
    // minimum of 50 means 0.005 cd/m².
    if (colour.mastering_light > 0) {
        // BT.2020's primaries (green, blue, red) and D65, in units of 0.00002; the light in
        // units of 0.0001 cd/m².
        const heif_mastering_display_colour_volume volume{{8500, 6550, 35400},
                                                          {39850, 2300, 14600},
                                                          15635,
                                                          16450,
                                                          colour.mastering_light * 10000,
                                                          50};
        heif_image_set_mastering_display_colour_volume(image.get(), &volume);
    }
    // libheif writes the orientation as the container's own rotation and mirror.
    const std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // heif_orientation's values follow Exif numbering, 1 to 8, so the orientation casts straight
    // across.
    options->image_orientation = static_cast<heif_orientation>(orientation);
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                    nullptr));
    // For Exif orientations 5 to 8, the ones that swap width and height, every ispe box is
    // afterwards reset to the picture's own width and height.
    Bytes result;
    heif_writer writer{1, write_to_bytes};
    check(heif_context_write(context.get(), &writer, &result));
    // libheif 1.15 writes the size after a quarter turn as the image's spatial extent, which
    // by the standard, and as cameras write it, is the size as coded.
    return orientation >= 5 ? claim_heif_size(result, static_cast<std::uint32_t>(picture.width),
                                              static_cast<std::uint32_t>(picture.height))
                            : result;
}

// Returns a WebP whose VP8X canvas claims width × height whatever the bitstream holds. An
// orientation-1 Exif chunk is added only so that the muxer writes a VP8X header.
Bytes claim_webp_size(Bytes webp, std::uint32_t width, std::uint32_t height)
{
    // Give it an extended header first; its canvas size is 24 bits a side, less one.
    webp = with_webp_exif(webp, tiff_with_orientation(1));
    // 12 bytes of RIFF header, 8 of VP8X chunk header and 4 of flags put the canvas at offset 24.
    // Width less one and height less one follow, 3 bytes each, little-endian; a width of 5000
    // stores 4999 as 87 13 00.
    constexpr std::size_t canvas = 24;
    for (int i = 0; i < 3; ++i) {
        const auto shift = static_cast<unsigned>(8 * i);
        webp[canvas + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((width - 1) >> shift);
        webp[canvas + 3 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((height - 1) >> shift);
    }
    return webp;
}

// Each match is the box type; four bytes of version and flags follow it, then the 32-bit
// big-endian width and height. That puts them 8 and 12 bytes past the match.
Bytes claim_heif_size(Bytes heif, std::uint32_t width, std::uint32_t height)
{
    // Every image spatial extent: 'ispe', version and flags, then width and height.
    static constexpr std::array<std::uint8_t, 4> ispe{'i', 's', 'p', 'e'};
    // The search resumes one byte past each match, so every occurrence is rewritten exactly once.
    for (auto at = heif.begin();
         (at = std::search(at, heif.end(), ispe.begin(), ispe.end())) != heif.end(); ++at) {
        const auto offset = static_cast<std::size_t>(at - heif.begin()) + 8;
        // A match fewer than 16 bytes from the end has no room for both values and ends the
        // search; every write stays inside the buffer.
        if (offset + 8 > heif.size()) {
            break;
        }
        for (int i = 0; i < 4; ++i) {
            const auto shift = static_cast<unsigned>(24 - 8 * i);
            heif[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> shift);
            heif[offset + 4 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(height >> shift);
        }
    }
    return heif;
}

} // namespace fixtures
