// Fuzz target: the colour step with a hostile profile, primaries or H.273 code points, on pixels.
//
// The input, front to back (bytes past its end read as 0):
//   1 byte      the path: bit 0 ARGB32 (else RGB32), bit 1 grey levels (else colours),
//               bits 2-3 the description (0 profile, 1 primaries, 2 H.273, 3 profile and
//               primaries), bit 4 CMYK rows through CmykToScreen instead, bit 5 inverted CMYK,
//               bit 6 deep samples instead, mapped from PQ (HLG with bit 5) with the primaries
//               and the gamma as the peak (8-bit samples with bit 1; with bit 2 repeated
//               over a picture large enough to go through the lattice), or through the
//               description with bit 7
//   3 bytes     the profile's length, big-endian, cut to what the input holds
//   the profile
//   36 bytes    white, red, green and blue as xy, then the gamma: big-endian float32 each
//   1 byte      the tone curve (power, sRGB, BT.709)
//   2 bytes     H.273 colour primaries and transfer characteristics
//   1 byte      the picture's width less one (1 to 64 pixels)
//   the rest    the pixels, 4 bytes each in memory order (B, G, R, A), at most 64 rows; deep
//               samples are 16-bit words of the same bytes, of 9 to 16 bits (the H.273
//               transfer byte), 3 or 4 a pixel (bit 0)
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int max_side = 64;
// Each row of the picture is followed by this many bytes that the step must not touch.
constexpr int row_gap = 8;
constexpr std::uint8_t gap_byte = 0xA5;

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t byte() { return pos_ < bytes_.size() ? bytes_[pos_++] : 0; }
    std::uint32_t be(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8 | byte();
        }
        return value;
    }
    std::span<const std::uint8_t> take(std::size_t count)
    {
        count = std::min(count, bytes_.size() - pos_);
        const std::span<const std::uint8_t> part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }
    std::span<const std::uint8_t> rest() { return take(bytes_.size() - pos_); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// A picture as a decoder hands it over, held in a buffer of ours in which a gap follows each row,
// to catch a write past the row's end.
struct Picture {
    std::vector<std::uint8_t> buffer;
    QImage image;
    int width = 0;
    int height = 0;

    Picture(std::span<const std::uint8_t> pixels, int columns, bool alpha, bool grey)
        : width(columns),
          height(std::clamp(static_cast<int>((pixels.size() / 4 + columns - 1) / columns), 1,
                            max_side))
    {
        const int stride = 4 * width + row_gap;
        buffer.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height),
                      gap_byte);
        image = QImage(buffer.data(), width, height, stride,
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int i = 0; i < width * height; ++i) {
            std::uint8_t bgra[4] = {};
            const auto at = static_cast<std::size_t>(4 * i);
            for (std::size_t k = 0; k < 4 && at + k < pixels.size(); ++k) {
                bgra[k] = pixels[at + k];
            }
            // Grey levels come decoded into three equal channels; an opaque picture's
            // fourth byte is 0xFF.
            const int level = bgra[1];
            const int a = alpha ? bgra[3] : 0xFF;
            pixel(i % width, i / width) =
                grey ? qRgba(level, level, level, a) : qRgba(bgra[2], bgra[1], bgra[0], a);
        }
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    QRgb& pixel(int x, int y)
    {
        return reinterpret_cast<QRgb*>(buffer.data() +
                                       static_cast<std::size_t>(y) *
                                           static_cast<std::size_t>(image.bytesPerLine()))[x];
    }
};

// A pixel of a picture's buffer as it was before a step.
QRgb pixel_in(const std::vector<std::uint8_t>& buffer, const QImage& image, int x, int y)
{
    QRgb pixel = 0;
    std::memcpy(&pixel,
                buffer.data() +
                    static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(y) +
                    4 * static_cast<std::size_t>(x),
                4);
    return pixel;
}

// What to_screen must keep of any picture: its size, format and buffer, the gaps after its rows,
// and its alpha: 0xFF throughout an RGB32 picture, and exactly the old bytes in an ARGB32 one.
void check_kept(Picture& after, const std::vector<std::uint8_t>& before, bool alpha)
{
    check(after.image.width() == after.width && after.image.height() == after.height);
    check(after.image.format() == (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    check(after.image.constBits() == after.buffer.data());
    const auto stride = static_cast<std::size_t>(after.image.bytesPerLine());
    for (int y = 0; y < after.height; ++y) {
        const std::size_t row = stride * static_cast<std::size_t>(y);
        const std::size_t gap = row + 4 * static_cast<std::size_t>(after.width);
        check(std::all_of(after.buffer.begin() + static_cast<std::ptrdiff_t>(gap),
                          after.buffer.begin() + static_cast<std::ptrdiff_t>(row + stride),
                          [](std::uint8_t byte) { return byte == gap_byte; }));
        for (int x = 0; x < after.width; ++x) {
            const QRgb old = pixel_in(before, after.image, x, y);
            check(qAlpha(after.pixel(x, y)) == (alpha ? qAlpha(old) : 0xFF));
        }
    }
}

tk::RgbPrimaries primaries_from(Input& in)
{
    tk::RgbPrimaries primaries;
    for (double& value : primaries.xy) {
        value = std::bit_cast<float>(in.be(4));
    }
    primaries.gamma = std::bit_cast<float>(in.be(4));
    primaries.curve = static_cast<tk::ToneCurve>(in.byte() % 3);
    return primaries;
}

// CMYK rows as the JPEG decoder converts them: every pixel opaque, nothing written past a row.
void convert_cmyk(std::span<const std::uint8_t> icc, bool inverted,
                  std::span<const std::uint8_t> pixels, int width)
{
    const std::unique_ptr<tk::CmykToScreen> inks = tk::CmykToScreen::make(icc, inverted, {});
    if (!inks) {
        return;
    }
    // A CMYK profile describes no picture of colours or grey levels.
    tk::ColourDescription profile_only;
    profile_only.icc.assign(icc.begin(), icc.end());
    check(!tk::describes(profile_only, tk::Stored::rgb));
    check(!tk::describes(profile_only, tk::Stored::grey));
    constexpr std::uint32_t past_the_row = 0x5AA5C33Cu;
    std::vector<std::uint8_t> cmyk(4 * static_cast<std::size_t>(width));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width) + 1);
    std::vector<std::uint32_t> again(row.size());
    for (std::size_t start = 0; start == 0 || start < pixels.size(); start += cmyk.size()) {
        std::fill(cmyk.begin(), cmyk.end(), std::uint8_t{0});
        const std::span<const std::uint8_t> part =
            pixels.subspan(start, std::min(cmyk.size(), pixels.size() - start));
        std::copy(part.begin(), part.end(), cmyk.begin());
        // The decoder's row is uninitialised: the step sets every byte it hands out, so two
        // rows that held different bytes come out alike.
        std::fill(row.begin(), row.end() - 1, 0x00123456u);
        std::fill(again.begin(), again.end() - 1, 0xFFEDCBA9u);
        row.back() = past_the_row;
        again.back() = past_the_row;
        inks->convert(cmyk.data(), row.data(), width);
        inks->convert(cmyk.data(), again.data(), width);
        check(row == again && row.back() == past_the_row);
        check(std::all_of(row.begin(), row.end() - 1,
                          [](std::uint32_t p) { return qAlpha(p) == 0xFF; }));
    }
}

// The samples of a picture of width x height repeated over one of side x side.
template <typename Sample>
std::vector<Sample> repeated(const std::vector<Sample>& samples, int width, int height,
                             int channels, int side)
{
    std::vector<Sample> large(static_cast<std::size_t>(side * side * channels));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::copy_n(samples.begin() + ((y % height) * width + x % width) * channels, channels,
                        large.begin() + (y * side + x) * channels);
        }
    }
    return large;
}

// Deep samples through the HDR mapping or the description, or (bit 1, for the HDR mapping) bytes
// read as 16-bit samples of the same value: a picture of their size whatever the primaries,
// peak and samples, its alpha as stored, or opaque.
void map_deep(std::uint8_t path, const tk::ColourDescription& description,
              const tk::RgbPrimaries& primaries, int bits, std::span<const std::uint8_t> pixels,
              int width)
{
    const int channels = (path & 1) != 0 ? 4 : 3;
    const bool hdr = (path & 128) == 0;
    const bool narrow = (path & 2) != 0 && hdr;
    const std::size_t sample_size = narrow ? 1 : 2;
    int height = std::clamp(
        static_cast<int>(pixels.size() / sample_size / static_cast<std::size_t>(width * channels)),
        1, max_side);
    const auto count = static_cast<std::size_t>(width * channels * height);
    std::vector<std::uint16_t> samples(narrow ? 0 : count);
    std::vector<std::uint8_t> bytes(narrow ? count : 0);
    std::memcpy(narrow ? static_cast<void*>(bytes.data()) : static_cast<void*>(samples.data()),
                pixels.data(), std::min(pixels.size(), count * sample_size));
    // More pixels than the HDR step maps one by one: it interpolates a lattice of mappings.
    if (hdr && (path & 4) != 0) {
        constexpr int side = 384;
        samples = narrow ? samples : repeated(samples, width, height, channels, side);
        bytes = narrow ? repeated(bytes, width, height, channels, side) : bytes;
        width = side;
        height = side;
    }
    tk::DeepSamples deep{narrow ? nullptr : samples.data(),          width,    height,
                         static_cast<std::size_t>(width * channels), channels, narrow ? 16 : bits};
    deep.narrow = narrow ? bytes.data() : nullptr;
    QImage image;
    if ((path & 128) != 0) {
        image = tk::deep_to_screen(deep, description, {});
    } else {
        tk::HdrDescription high;
        high.transfer = (path & 32) != 0 ? tk::HdrTransfer::hlg : tk::HdrTransfer::pq;
        high.xy = primaries.xy;
        high.peak_nits = primaries.gamma;
        image = tk::hdr_to_screen(deep, high, {});
    }
    check(image.width() == width && image.height() == height);
    const int top = (1 << deep.bits) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>((y * width + x) * channels);
            int stored = top;
            if (channels == 4) {
                stored = std::min(narrow ? bytes[at + 3] * 257 : int{samples[at + 3]}, top);
            }
            check(std::abs(qAlpha(image.pixel(x, y)) - stored * 255 / top) <= 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in({data, size});
    const std::uint8_t path = in.byte();
    const bool alpha = (path & 1) != 0;
    const tk::Stored stored = (path & 2) != 0 ? tk::Stored::grey : tk::Stored::rgb;
    const int described_by = (path >> 2) & 3;
    const std::span<const std::uint8_t> icc = in.take(in.be(3));
    const tk::RgbPrimaries primaries = primaries_from(in);
    const int h273_primaries = in.byte();
    const int h273_transfer = in.byte();
    const int width = 1 + in.byte() % max_side;
    const std::span<const std::uint8_t> pixels = in.rest();

    if ((path & 16) != 0) {
        convert_cmyk(icc, (path & 32) != 0, pixels, width);
        return 0;
    }

    // H.273 code points name colours that turn into sRGB, or nothing at all.
    const tk::RgbPrimaries named = tk::h273_colours(h273_primaries, h273_transfer);
    check(named.gamma == 0 || tk::describes({{}, named}, tk::Stored::rgb));

    tk::ColourDescription description;
    if (described_by == 0 || described_by == 3) {
        description.icc.assign(icc.begin(), icc.end());
    }
    if (described_by == 1 || described_by == 3) {
        description.primaries = primaries;
    }
    if (described_by == 2) {
        description.primaries = named;
    }
    const bool describes = tk::describes(description, stored);
    check(!description.empty() || !describes);
    if ((path & 64) != 0) {
        map_deep(path, description, primaries, 9 + h273_transfer % 8, pixels, width);
        return 0;
    }

    Picture picture(pixels, width, alpha, stored == tk::Stored::grey);
    const std::vector<std::uint8_t> before = picture.buffer;
    tk::to_screen(picture.image, description, {}, stored);
    check_kept(picture, before, alpha);
    // What does not describe the picture, an empty description included, leaves it untouched.
    if (!describes) {
        check(picture.buffer == before);
    }
    // Primaries with a tone curve keep white white and black black: relative colorimetric
    // takes the described white to sRGB's, and every tone curve starts at 0.
    if (description.icc.empty()) {
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const QRgb old = pixel_in(before, picture.image, x, y) & RGB_MASK;
                const QRgb now = picture.pixel(x, y) & RGB_MASK;
                check((old != RGB_MASK || now == RGB_MASK) && (old != 0 || now == 0));
            }
        }
    }
    // With a profile given, the primaries do not count.
    if (described_by == 3 && !icc.empty()) {
        Picture alone(pixels, width, alpha, stored == tk::Stored::grey);
        tk::to_screen(alone.image, {description.icc, {}}, {}, stored);
        check(alone.buffer == picture.buffer);
    }
    return 0;
}
