// Picture decoding entry points: format sniffing, dispatch, the screen's colours and GIF frame
// counting.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/bytes.h"
#include "toolkit/imaging/codecs/codecs.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/cpu.h"
#include "toolkit/imaging/threads.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tk {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A PCX header has no signature beyond its first byte, so the version, encoding and
// bits-per-pixel bytes must also hold values that some PCX writer produces.
bool looks_like_pcx(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4 || bytes[0] != 0x0A) {
        return false;
    }
    const std::uint8_t version = bytes[1];
    const std::uint8_t encoding = bytes[2];
    const std::uint8_t bits = bytes[3];
    const bool known_version = version == 0 || (version >= 2 && version <= 5);
    const bool known_bits = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return known_version && encoding <= 1 && known_bits;
}

// Walks the GIF block structure and counts image descriptors. Stops at the trailer,
// at an unknown block or where the data ends; a frame whose descriptor is complete
// counts even if its pixel data is cut short.
int count_gif_frames(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t header_size = 13;
    if (bytes.size() < header_size) {
        return 0;
    }
    const auto colour_table_size = [](std::uint8_t flags) -> std::size_t {
        return (flags & 0x80) != 0 ? 3u << ((flags & 0x07) + 1) : 0;
    };
    // Skips a chain of sub-blocks ending in a zero-length one; false when it runs out.
    const auto skip_sub_blocks = [&bytes](std::size_t& pos) {
        while (pos < bytes.size()) {
            const std::size_t length = bytes[pos];
            pos += 1 + length;
            if (length == 0) {
                return true;
            }
        }
        return false;
    };

    std::size_t pos = header_size + colour_table_size(bytes[10]);
    int frames = 0;
    while (pos < bytes.size()) {
        const std::uint8_t block = bytes[pos];
        if (block == 0x2C) {
            constexpr std::size_t descriptor_size = 10;
            if (bytes.size() - pos < descriptor_size) {
                break;
            }
            ++frames;
            pos += descriptor_size + colour_table_size(bytes[pos + 9]);
            pos += 1; // LZW minimum code size
            if (pos >= bytes.size() || !skip_sub_blocks(pos)) {
                break;
            }
        } else if (block == 0x21) {
            pos += 2; // introducer and label
            if (!skip_sub_blocks(pos)) {
                break;
            }
        } else {
            break;
        }
    }
    return frames;
}

// An ISO media file whose file-type box names a HEIF or AVIF brand, as its major brand or
// among its compatible ones.
bool looks_like_heif(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t brands_start = 8;
    constexpr std::size_t brand_size = 4;
    if (bytes.size() < brands_start + brand_size || bytes[4] != 'f' || bytes[5] != 't' ||
        bytes[6] != 'y' || bytes[7] != 'p') {
        return false;
    }
    const std::size_t box_size = read_be32(bytes, 0);
    const std::size_t end = std::min(box_size, bytes.size());
    static constexpr std::array<std::string_view, 12> brands{"heic", "heix", "heim", "heis",
                                                             "hevc", "hevx", "mif1", "msf1",
                                                             "avif", "avis", "mif2", "miaf"};
    // The major brand, then after the minor version the compatible brands.
    for (std::size_t pos = brands_start; pos + brand_size <= end; pos += brand_size) {
        if (pos == brands_start + brand_size) {
            continue;
        }
        const std::string_view brand(reinterpret_cast<const char*>(bytes.data() + pos), brand_size);
        if (std::find(brands.begin(), brands.end(), brand) != brands.end()) {
            return true;
        }
    }
    return false;
}

// The module's decoders, told first what this room's are told: the module holds a colour step
// of its own.
const PhotoCodecs& configured_codecs()
{
    const PhotoCodecs& codecs = photo_codecs();
    codecs.configure(CodecSettings{screen_profile(), decoding_threads()});
    return codecs;
}

// Decoders that know nothing of colours give sRGB's numbers.
StoredPicture in_srgb(QImage image)
{
    return stored_in(std::move(image), ColourStep({}, Stored::rgb));
}

StoredPicture from_module(CodecPicture picture)
{
    if (!picture.in_file_colours) {
        return {std::move(picture.image), nullptr};
    }
    return stored_in(std::move(picture.image), ColourStep(picture.colours, picture.stored));
}

// The first frame of the picture, in its file's colours where it may be held whole.
StoredPicture decode_stored(std::span<const std::uint8_t> bytes)
{
    const PictureFormat format = sniff_format(bytes);
    switch (format) {
    case PictureFormat::jpeg: {
        ReducedImage whole = decode_jpeg_reduced(bytes, {});
        return {std::move(whole.image), std::move(whole.colours)};
    }
    case PictureFormat::png:
        return decode_png(bytes);
    case PictureFormat::pcx:
        return in_srgb(decode_pcx(bytes));
    case PictureFormat::heif: {
        // libheif reads the still images; an AVIF that holds only a sequence has none.
        const PhotoCodecs& codecs = configured_codecs();
        CodecPicture still = codecs.decode_heif(bytes);
        return still.image.isNull() ? StoredPicture{codecs.decode_avif(bytes), nullptr}
                                    : from_module(std::move(still));
    }
    case PictureFormat::webp:
        return decode_webp(bytes);
    case PictureFormat::jxl:
        return from_module(configured_codecs().decode_jxl(bytes));
    case PictureFormat::bmp:
    case PictureFormat::gif:
    case PictureFormat::ico:
    case PictureFormat::cur:
        return in_srgb(decode_with_qt(bytes, format));
    case PictureFormat::unknown:
        break;
    }
    return {};
}

} // namespace

bool set_screen_colours(std::span<const std::uint8_t> icc)
{
    return set_screen_profile(icc);
}

void to_screen_colours(QImage& picture)
{
    if (picture.isNull() || screen_profile().empty()) {
        return;
    }
    to_screen(picture, {});
}

std::uint64_t pixels_turned_to_screen()
{
    return turned_pixels();
}

PictureFormat sniff_format(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::array<std::uint8_t, 2> bmp{'B', 'M'};
    static constexpr std::array<std::uint8_t, 6> gif87{'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::array<std::uint8_t, 6> gif89{'G', 'I', 'F', '8', '9', 'a'};
    static constexpr std::array<std::uint8_t, 4> ico{0x00, 0x00, 0x01, 0x00};
    static constexpr std::array<std::uint8_t, 4> cur{0x00, 0x00, 0x02, 0x00};
    static constexpr std::array<std::uint8_t, 4> riff{'R', 'I', 'F', 'F'};
    static constexpr std::array<std::uint8_t, 4> webp{'W', 'E', 'B', 'P'};
    static constexpr std::array<std::uint8_t, 2> jxl_codestream{0xFF, 0x0A};
    static constexpr std::array<std::uint8_t, 12> jxl_container{0x00, 0x00, 0x00, 0x0C, 'J',  'X',
                                                                'L',  ' ',  0x0D, 0x0A, 0x87, 0x0A};

    if (starts_with(bytes, jpeg)) {
        return PictureFormat::jpeg;
    }
    if (starts_with(bytes, png)) {
        return PictureFormat::png;
    }
    if (starts_with(bytes, bmp)) {
        return PictureFormat::bmp;
    }
    if (starts_with(bytes, gif87) || starts_with(bytes, gif89)) {
        return PictureFormat::gif;
    }
    if (starts_with(bytes, ico)) {
        return PictureFormat::ico;
    }
    if (starts_with(bytes, cur)) {
        return PictureFormat::cur;
    }
    if (starts_with(bytes, riff) && bytes.size() >= 12 && starts_with(bytes.subspan(8), webp)) {
        return PictureFormat::webp;
    }
    if (starts_with(bytes, jxl_codestream) || starts_with(bytes, jxl_container)) {
        return PictureFormat::jxl;
    }
    if (looks_like_heif(bytes)) {
        return PictureFormat::heif;
    }
    if (looks_like_pcx(bytes)) {
        return PictureFormat::pcx;
    }
    return PictureFormat::unknown;
}

StoredPicture stored_in(QImage image, const ColourStep& colours)
{
    if (image.isNull() || !colours.changes_numbers()) {
        return {std::move(image), nullptr};
    }
    return {std::move(image), std::make_shared<const ColourStep>(colours)};
}

QImage shown(StoredPicture picture)
{
    if (picture.colours) {
        picture.colours->apply(picture.image);
    }
    return std::move(picture.image);
}

QImage decode_image(std::span<const std::uint8_t> bytes)
{
    clear_vector_registers();
    return shown(decode_stored(bytes));
}

ReducedImage decode_reduced(std::span<const std::uint8_t> bytes, QSize cover)
{
    clear_vector_registers();
    const PictureFormat format = sniff_format(bytes);
    if (format == PictureFormat::jpeg) {
        std::optional<JpegRows> read = take_read_ahead(bytes);
        return read && held_whole(*read, cover) ? decode_jpeg_reduced(std::move(*read))
                                                : decode_jpeg_reduced(bytes, cover);
    }
    if (format == PictureFormat::webp) {
        return decode_webp_reduced(bytes, cover);
    }
    StoredPicture picture = decode_stored(bytes);
    const QSize natural = picture.image.size();
    return {std::move(picture.image), natural, 1, {}, std::move(picture.colours)};
}

int frame_count(std::span<const std::uint8_t> bytes)
{
    switch (sniff_format(bytes)) {
    case PictureFormat::gif:
        return std::max(1, gif_frame_count(bytes));
    case PictureFormat::webp:
        return std::max(1, webp_frame_count(bytes));
    case PictureFormat::heif:
        return std::max(1, photo_codecs().avif_frame_count(bytes));
    default:
        return 1;
    }
}

std::unique_ptr<FramePlayer> play_frames(std::span<const std::uint8_t> bytes)
{
    switch (sniff_format(bytes)) {
    case PictureFormat::webp:
        return play_webp(bytes);
    case PictureFormat::heif:
        return configured_codecs().play_avif(bytes);
    default:
        return nullptr;
    }
}

int gif_frame_count(std::span<const std::uint8_t> bytes)
{
    return sniff_format(bytes) == PictureFormat::gif ? count_gif_frames(bytes) : 0;
}

} // namespace tk
