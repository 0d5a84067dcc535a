// Test pictures that say what their colours mean: ICC profiles made with lcms2, carried as
// JPEG, PNG and WebP carry them, and an Exif block that names Adobe RGB.
#include "tests/support/fixtures.h"

#include <avif/avif.h>
#include <lcms2.h>
#include <png.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace fixtures {

namespace {

// Deleter that lets a unique_ptr close an lcms2 profile handle with cmsCloseProfile, so each
// profile made here is closed when its Profile goes out of scope, including when saved throws.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// Builds an RGB matrix-shaper profile with one tone curve shared by all three channels, then frees
// that curve, so callers pass a freshly built curve and must not touch it afterwards; a failed
// creation leaves the Profile null, which saved turns into an exception.
Profile rgb_profile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve)
{
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return profile;
}

// sRGB's tone curve, as Display P3 uses it: a line near black, then a power of 2.4.
cmsToneCurve* srgb_curve()
{
    // lcms2 type-4 parameters are gamma, a, b, c, d: Y = (aX + b)^gamma when X >= d, else Y = cX;
    // at X = 0.04045 both pieces give about 0.00313, so the curve is continuous.
    const cmsFloat64Number parameters[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

// BT.709's and BT.2020's tone curve, inverted as a display decodes it.
cmsToneCurve* bt709_curve()
{
    // Same type-4 form with gamma 1/0.45 (about 2.22); at the 0.081 threshold the line gives 0.081
    // / 4.5 = 0.018 and the power piece gives about 0.018 too.
    const cmsFloat64Number parameters[] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

// Two-pass serialisation: a null buffer asks lcms2 only for the size, then a buffer of exactly
// that size receives the profile.
Bytes saved(const Profile& profile)
{
    cmsUInt32Number size = 0;
    if (!profile || cmsSaveProfileToMem(profile.get(), nullptr, &size) == 0) {
        throw std::runtime_error("profile not made");
    }
    Bytes bytes(size);
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

// Most significant byte first, as PNG lengths and CRCs are stored; 0x0000020D becomes 00 00 02 0D.
void append_be32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A JPEG segment of the marker, inserted after SOI.
Bytes with_segment(Bytes jpeg, std::uint8_t marker, const Bytes& data, std::size_t at = 2)
{
    // The length field counts its own two bytes and the data but not the marker: 14 bytes of data
    // give a length of 16, written big-endian.
    Bytes segment{0xFF, marker};
    const std::size_t length = data.size() + 2;
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    segment.insert(segment.end(), data.begin(), data.end());
    // The default position of 2 puts the segment right after the two SOI bytes, ahead of every
    // segment already present; the input must hold at least that many bytes.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return jpeg;
}

} // namespace

Bytes icc_profile(Gamut gamut)
{
    // White point shared by the Display P3, Adobe RGB and BT.2020 profiles; ProPhoto passes its
    // own.
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    switch (gamut) {
    case Gamut::srgb:
        return saved(Profile(cmsCreate_sRGBProfile()));
    case Gamut::display_p3:
        return saved(rgb_profile(d65, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}},
                                 srgb_curve()));
    case Gamut::adobe_rgb:
        return saved(rgb_profile(d65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                                 cmsBuildGamma(nullptr, 563.0 / 256.0)));
    case Gamut::pro_photo:
        return saved(rgb_profile({0.3457, 0.3585, 1.0},
                                 {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                                 cmsBuildGamma(nullptr, 1.8)));
    case Gamut::bt2020:
        return saved(rgb_profile(d65, {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}},
                                 bt709_curve()));
    // Braces scope the local curve to this case; as in rgb_profile, the curve is freed once the
    // profile has been created.
    case Gamut::grey_gamma_1_8: {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
        Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
        cmsFreeToneCurve(curve);
        return saved(profile);
    }
    }
    // Reached only when gamut holds a value outside the listed enumerators, since each case
    // returns.
    throw std::logic_error("no such gamut");
}

// Splits the profile into APP2 segments of at most part_size bytes: a 1000-byte profile with
// part_size 400 gives count 3 and parts of 400, 400 and 200 bytes.
Bytes with_jpeg_icc(const Bytes& jpeg, const Bytes& icc, std::size_t part_size)
{
    const std::size_t count = (icc.size() + part_size - 1) / part_size;
    Bytes result = jpeg;
    std::size_t at = 2;
    for (std::size_t part = 0; part < count; ++part) {
        // The 12-byte signature, its terminating zero included, that opens each part.
        Bytes data{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        // The 1-based sequence number and the total count are each held in a single byte.
        data.push_back(static_cast<std::uint8_t>(part + 1));
        data.push_back(static_cast<std::uint8_t>(count));
        const auto begin = icc.begin() + static_cast<std::ptrdiff_t>(part * part_size);
        data.insert(data.end(), begin,
                    begin + static_cast<std::ptrdiff_t>(
                                std::min(part_size, icc.size() - part * part_size)));
        result = with_segment(result, 0xE2, data, at);
        // Moves past the segment just inserted, which is its data plus two marker and two length
        // bytes, so the parts stay in order: a 400-byte part makes 414 bytes of data and advances
        // by 418.
        at += data.size() + 4;
    }
    return result;
}

// Chunk layout is length of the data only, type, data, then a CRC over type and data, which is why
// the CRC skips the first four bytes.
Bytes with_png_chunk(Bytes png, std::string_view type, const Bytes& data)
{
    Bytes chunk;
    append_be32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    append_be32(chunk, static_cast<std::uint32_t>(
                           crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    // The 8-byte PNG signature plus IHDR's 25 bytes (length, type, 13 bytes of data, CRC), so the
    // new chunk lands right after IHDR.
    constexpr std::ptrdiff_t after_ihdr = 8 + 25;
    png.insert(png.begin() + after_ihdr, chunk.begin(), chunk.end());
    return png;
}

Bytes with_png_icc(Bytes png, const Bytes& icc)
{
    // compressBound gives a worst-case buffer; compress writes the real size back, and the resize
    // trims to it.
    uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
    Bytes packed(packed_size);
    compress(packed.data(), &packed_size, icc.data(), static_cast<uLong>(icc.size()));
    packed.resize(packed_size);
    Bytes data{'i', 'c', 'c', 0, 0}; // the profile's name, its end, compression method 0
    data.insert(data.end(), packed.begin(), packed.end());
    return with_png_chunk(std::move(png), "iCCP", data);
}

// Copy flag 1 makes the mux keep its own copies of the image and the profile; the assembled file
// is allocated by libwebp, copied into Bytes, then released with WebPDataClear.
Bytes with_webp_icc(const Bytes& webp, const Bytes& icc)
{
    const WebPData image{webp.data(), webp.size()};
    const std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&image, 1),
                                                                 WebPMuxDelete);
    const WebPData profile{icc.data(), icc.size()};
    WebPData assembled{};
    if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &profile, 1) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        throw std::runtime_error("WebP profile not set");
    }
    Bytes result(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return result;
}

Bytes with_exif_adobe_rgb(const Bytes& jpeg)
{
    // IFD0 points to the Exif IFD, which points to the interoperability IFD, whose index is
    // "R03"; little-endian, each IFD of one entry.
    const Bytes data{'E', 'x', 'i',  'f',  0, 0,       // header
                     'I', 'I', 42,   0,    8, 0, 0, 0, // TIFF, IFD0 at 8
                     1,   0,   0x69, 0x87, 4, 0, 1, 0, 0, 0, 26,  0,   0,   0, 0, 0, 0, 0,
                     1,   0,   0x05, 0xA0, 4, 0, 1, 0, 0, 0, 44,  0,   0,   0, 0, 0, 0, 0,
                     1,   0,   0x01, 0x00, 2, 0, 4, 0, 0, 0, 'R', '0', '3', 0, 0, 0, 0, 0};
    // Inserted at the default position, right after SOI.
    return with_segment(jpeg, 0xE1, data);
}

// Samples are 10-bit RGB, row-major with width samples a row; integer division drops any samples
// past the last whole row, so 6 samples of width 3 give a 6 by 4 image.
Bytes avif_deep(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
                const DeepColour& colour, std::uint16_t premultiplied_alpha)
{
    // Each sample a block of 2 x 2 pixels.
    const int height = 2 * (static_cast<int>(samples.size()) / width);
    // Doubled only after height is found, because height divides by the count of samples a row.
    width *= 2;
    const std::unique_ptr<avifImage, decltype(&avifImageDestroy)> image(
        avifImageCreate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 10,
                        AVIF_PIXEL_FORMAT_YUV444),
        avifImageDestroy);
    image->colorPrimaries = static_cast<avifColorPrimaries>(colour.primaries);
    image->transferCharacteristics = static_cast<avifTransferCharacteristics>(colour.transfer);
    // The matrix is BT.2020 non-constant luminance whatever primaries and transfer the caller asks
    // for.
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
    image->yuvRange = AVIF_RANGE_FULL;
    // Zero means no alpha channel; any other value becomes every pixel's alpha, and the colour is
    // premultiplied by value times alpha over 1023 with rounding: 600 at alpha 512 gives (307200 +
    // 511) / 1023 = 300.
    const bool alpha = premultiplied_alpha > 0;
    image->alphaPremultiplied = alpha ? AVIF_TRUE : AVIF_FALSE;
    std::vector<std::uint16_t> rgb_samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Maps pixel (x, y) back to its sample; width is already doubled here, so width / 2 is
            // the count of samples a row.
            const auto& sample = samples[static_cast<std::size_t>((y / 2) * (width / 2) + x / 2)];
            for (const std::uint16_t value : sample) {
                rgb_samples.push_back(
                    alpha ? static_cast<std::uint16_t>((value * premultiplied_alpha + 511) / 1023)
                          : value);
            }
            if (alpha) {
                rgb_samples.push_back(premultiplied_alpha);
            }
        }
    }
    avifRGBImage rgb{};
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.alphaPremultiplied = image->alphaPremultiplied;
    rgb.depth = 10;
    rgb.pixels = reinterpret_cast<std::uint8_t*>(rgb_samples.data());
    // Two bytes per channel: three channels make 6 bytes a pixel, four make 8.
    rgb.rowBytes = static_cast<std::uint32_t>(width * (alpha ? 8 : 6));
    const std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)> encoder(avifEncoderCreate(),
                                                                              avifEncoderDestroy);
    encoder->speed = AVIF_SPEED_FASTEST;
    // Both quantizers at the lossless setting.
    encoder->minQuantizer = AVIF_QUANTIZER_LOSSLESS;
    encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    avifRWData output{};
    // Order matters: RGB is converted into the image's YUV planes before the image is added, and
    // Finish produces the file; any failure throws.
    if (avifImageRGBToYUV(image.get(), &rgb) != AVIF_RESULT_OK ||
        avifEncoderAddImage(encoder.get(), image.get(), 1, AVIF_ADD_IMAGE_FLAG_SINGLE) !=
            AVIF_RESULT_OK ||
        avifEncoderFinish(encoder.get(), &output) != AVIF_RESULT_OK) {
        throw std::runtime_error("deep AVIF encoding failed");
    }
    Bytes result(output.data, output.data + output.size);
    // The output buffer belongs to libavif, so it is freed once copied.
    avifRWDataFree(&output);
    return result;
}

// Expands each sample into a 2 by 2 block and rescales 10 bits to 16 with rounding: 1023 becomes
// 65535 and 512 becomes (33553920 + 511) / 1023 = 32800; across and height are returned through
// the references.
std::vector<std::uint16_t>
sixteen_bit_blocks(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
                   std::uint32_t& across, std::uint32_t& height)
{
    height = static_cast<std::uint32_t>(2 * (static_cast<int>(samples.size()) / width));
    across = static_cast<std::uint32_t>(2 * width);
    std::vector<std::uint16_t> words;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < across; ++x) {
            for (const std::uint16_t sample : samples[(y / 2) * (across / 2) + x / 2]) {
                words.push_back(static_cast<std::uint16_t>((sample * 65535 + 511) / 1023));
            }
        }
    }
    return words;
}

Bytes png_deep(const std::vector<std::array<std::uint16_t, 3>>& samples, int width,
               const DeepColour& colour)
{
    std::uint32_t across = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint16_t> words = sixteen_bit_blocks(samples, width, across, height);
    // libpng writes linear samples as they are, with a gAMA chunk of 1 that cICP replaces.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = across;
    image.height = height;
    image.format = PNG_FORMAT_LINEAR_RGB;
    png_alloc_size_t size = 0;
    // The first call with a null buffer only reports the size; the second writes into a buffer of
    // that size, and size then holds the bytes actually written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, words.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    Bytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, words.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    bytes.resize(size);
    // cICP data: primaries code, transfer code, matrix 0 for RGB, and 1 for full range.
    const Bytes code_points{static_cast<std::uint8_t>(colour.primaries),
                            static_cast<std::uint8_t>(colour.transfer), 0, 1};
    // The cICP chunk goes right after IHDR through with_png_chunk.
    return with_png_chunk(without_colour_chunks(bytes), "cICP", code_points);
}

} // namespace fixtures
