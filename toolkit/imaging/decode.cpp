// Picture decoding entry points: the table of formats, each told by its content, and the
// screen's colours.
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
    // Needs four bytes. The check passes only for version 0 or 2 to 5, encoding 0 or 1, and 1, 2,
    // 4 or 8 bits. For example, 0A 05 01 08 passes, while 0A 01 01 08 fails on its version.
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

// An ISO media file whose file-type box names a HEIF or AVIF brand, as its major brand or
// among its compatible ones.
bool looks_like_heif(std::span<const std::uint8_t> bytes)
{
    // The major brand sits at byte 8 and every brand is 4 bytes, so at least 12 bytes are needed,
    // with the box type at bytes 4 to 7.
    constexpr std::size_t brands_start = 8;
    constexpr std::size_t brand_size = 4;
    if (bytes.size() < brands_start + brand_size || bytes[4] != 'f' || bytes[5] != 't' ||
        bytes[6] != 'y' || bytes[7] != 'p') {
        return false;
    }
    // The box's stated size is clamped to the bytes held, so a stated size larger than the buffer
    // checks only what is there. A stated size under 12 leaves no brand to check and gives false.
    const std::size_t box_size = read_be32(bytes, 0);
    const std::size_t end = std::min(box_size, bytes.size());
    static constexpr std::array<std::string_view, 12> brands{"heic", "heix", "heim", "heis",
                                                             "hevc", "hevx", "mif1", "msf1",
                                                             "avif", "avis", "mif2", "miaf"};
    // The major brand, then after the minor version the compatible brands.
    for (std::size_t pos = brands_start; pos + brand_size <= end; pos += brand_size) {
        // Skips bytes 12 to 15, the minor version. For example, a box size of 24 checks positions
        // 8, 16 and 20.
        if (pos == brands_start + brand_size) {
            continue;
        }
        // The four bytes are compared as they stand, case included, against the list.
        const std::string_view brand(reinterpret_cast<const char*>(bytes.data() + pos), brand_size);
        if (std::find(brands.begin(), brands.end(), brand) != brands.end()) {
            return true;
        }
    }
    return false;
}

bool looks_like_jpeg(std::span<const std::uint8_t> bytes)
{
    // The start-of-image marker followed by the first byte of the next marker.
    return starts_with(bytes, std::array<std::uint8_t, 3>{0xFF, 0xD8, 0xFF});
}

bool looks_like_png(std::span<const std::uint8_t> bytes)
{
    return starts_with(bytes,
                       std::array<std::uint8_t, 8>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}

bool looks_like_bmp(std::span<const std::uint8_t> bytes)
{
    return starts_with(bytes, std::array<std::uint8_t, 2>{'B', 'M'});
}

bool looks_like_gif(std::span<const std::uint8_t> bytes)
{
    // Only the 87a and 89a versions count.
    return starts_with(bytes, std::array<std::uint8_t, 6>{'G', 'I', 'F', '8', '7', 'a'}) ||
           starts_with(bytes, std::array<std::uint8_t, 6>{'G', 'I', 'F', '8', '9', 'a'});
}

bool looks_like_ico(std::span<const std::uint8_t> bytes)
{
    // ICO and CUR differ only in the type field, 1 for icons and 2 for cursors, so each check
    // rejects the other's files.
    return starts_with(bytes, std::array<std::uint8_t, 4>{0x00, 0x00, 0x01, 0x00});
}

bool looks_like_cur(std::span<const std::uint8_t> bytes)
{
    return starts_with(bytes, std::array<std::uint8_t, 4>{0x00, 0x00, 0x02, 0x00});
}

bool looks_like_webp(std::span<const std::uint8_t> bytes)
{
    // The size check comes before subspan(8), so a short RIFF file fails before the subspan is
    // taken.
    return starts_with(bytes, std::array<std::uint8_t, 4>{'R', 'I', 'F', 'F'}) &&
           bytes.size() >= 12 &&
           starts_with(bytes.subspan(8), std::array<std::uint8_t, 4>{'W', 'E', 'B', 'P'});
}

// A bare codestream, or the container of boxes.
bool looks_like_jxl(std::span<const std::uint8_t> bytes)
{
    // The two-byte codestream signature, or the 12-byte signature box of the container.
    return starts_with(bytes, std::array<std::uint8_t, 2>{0xFF, 0x0A}) ||
           starts_with(bytes, std::array<std::uint8_t, 12>{0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L',
                                                           ' ', 0x0D, 0x0A, 0x87, 0x0A});
}

// Decoders that know nothing of colours give sRGB's numbers.
StoredPicture in_srgb(QImage image, const DecodeRequest& request)
{
    // A null image from Qt still passes through here, and stored_in then gives it no step.
    return stored_in(std::move(image), ColourStep({}, Stored::rgb, request));
}

StoredPicture from_module(CodecPicture picture, const DecodeRequest& request)
{
    // Pixels that the module already turned into the screen's colours carry no step.
    if (!picture.in_file_colours) {
        return {std::move(picture.image), nullptr};
    }
    return stored_in(std::move(picture.image),
                     ColourStep(picture.colours, picture.stored, request));
}

StoredPicture jpeg_whole(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    // The cover is left empty, so the JPEG comes at natural size. Only the screen, threads and
    // stop are kept from the request.
    ReducedImage whole =
        decode_jpeg_reduced(bytes, {{}, request.screen, request.threads, request.stop});
    return {std::move(whole.image), std::move(whole.colours)};
}

// The JPEGs that the program read ahead are finished from what was read, where the cover asks
// for them whole.
ReducedImage jpeg_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    // The read-ahead is taken only once. If the cover wants it reduced, the read-ahead is dropped
    // and the bytes are decoded again.
    std::optional<JpegRows> read = take_read_ahead(bytes);
    return read && held_whole(*read, request.cover) ? decode_jpeg_reduced(std::move(*read), request)
                                                    : decode_jpeg_reduced(bytes, request);
}

StoredPicture pcx_whole(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    return in_srgb(decode_pcx(bytes), request);
}

template <PictureFormat format>
StoredPicture qt_whole(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    return in_srgb(decode_with_qt(bytes, format), request);
}

// The module reads the still images, an AVIF one reduced where the request's cover allows; an
// AVIF that holds only a sequence has none, and gives its first frame whole.
ReducedImage heif_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    const PhotoCodecs& codecs = photo_codecs();
    CodecPicture still = codecs.decode_heif(bytes, request);
    // A null still means there is no still image, so the AVIF's first frame stands in. It is held
    // at reduction 1 with no offset and no colour step.
    if (still.image.isNull()) {
        QImage first = codecs.decode_avif(bytes, request);
        const QSize natural = first.size();
        return {std::move(first), natural, 1, {}, nullptr};
    }
    const int reduction = still.reduction;
    // At a reduction of 1, the held image's own size serves as the natural size.
    const QSize natural = reduction > 1 ? still.natural : still.image.size();
    // The offset and reduction are read before still is moved into from_module, which takes it by
    // value.
    const QPoint offset = still.offset;
    StoredPicture picture = from_module(std::move(still), request);
    return {std::move(picture.image), natural, reduction, offset, std::move(picture.colours)};
}

StoredPicture heif_whole(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    // With an empty cover, which asks for the picture whole.
    ReducedImage whole = heif_reduced(bytes, {{}, request.screen, request.threads, request.stop});
    return {std::move(whole.image), std::move(whole.colours)};
}

int avif_frames(std::span<const std::uint8_t> bytes)
{
    // frame_count raises a count below 1 to 1.
    return photo_codecs().avif_frame_count(bytes);
}

std::unique_ptr<FramePlayer> avif_player(std::span<const std::uint8_t> bytes,
                                         const DecodeRequest& request)
{
    return photo_codecs().play_avif(bytes, request);
}

StoredPicture jxl_whole(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    return from_module(photo_codecs().decode_jxl(bytes, request), request);
}

// Checked in this order: a PCX header, the loosest, last.
constexpr std::array<FormatRow, 10> formats{{
    {PictureFormat::jpeg, looks_like_jpeg, jpeg_whole, jpeg_reduced, nullptr, nullptr, true},
    {PictureFormat::png, looks_like_png, decode_png, decode_png_reduced, nullptr, nullptr, true},
    {PictureFormat::bmp, looks_like_bmp, qt_whole<PictureFormat::bmp>, nullptr, nullptr, nullptr,
     false},
    {PictureFormat::gif, looks_like_gif, qt_whole<PictureFormat::gif>, nullptr, gif_frame_count,
     nullptr, false},
    {PictureFormat::ico, looks_like_ico, qt_whole<PictureFormat::ico>, nullptr, nullptr, nullptr,
     false},
    {PictureFormat::cur, looks_like_cur, qt_whole<PictureFormat::cur>, nullptr, nullptr, nullptr,
     false},
    {PictureFormat::webp, looks_like_webp, decode_webp, decode_webp_reduced, webp_frame_count,
     play_webp, true},
    {PictureFormat::jxl, looks_like_jxl, jxl_whole, nullptr, nullptr, nullptr, true},
    {PictureFormat::heif, looks_like_heif, heif_whole, heif_reduced, avif_frames, avif_player,
     true},
    {PictureFormat::pcx, looks_like_pcx, pcx_whole, nullptr, nullptr, nullptr, true},
}};

} // namespace

void to_screen_colours(QImage& picture, const DecodeRequest& request)
{
    // A null picture or an empty screen description leaves the pixels as they are.
    if (!picture.isNull() && !request.screen.empty()) {
        to_screen(picture, {}, request);
    }
}

std::uint64_t pixels_turned_to_screen()
{
    return turned_pixels();
}

const FormatRow* format_row(std::span<const std::uint8_t> bytes)
{
    // The first row whose content check holds, in table order. A PCX check is therefore reached
    // only after every other format has failed.
    const auto found =
        std::ranges::find_if(formats, [bytes](const FormatRow& row) { return row.holds(bytes); });
    return found == formats.end() ? nullptr : &*found;
}

bool decodes_on_any_thread(const FormatRow* row)
{
    // A null row, for bytes of no known format, counts as main-thread only.
    return row != nullptr && row->any_thread;
}

PictureFormat sniff_format(std::span<const std::uint8_t> bytes)
{
    const FormatRow* row = format_row(bytes);
    return row ? row->format : PictureFormat::unknown;
}

StoredPicture stored_in(QImage image, const ColourStep& colours)
{
    // A failed decode carries no step, so nothing later tries to turn an empty image.
    if (image.isNull()) {
        return {std::move(image), nullptr};
    }
    // The step is copied into shared ownership, so copies of the picture share one step.
    return {std::move(image), std::make_shared<const ColourStep>(colours)};
}

QImage shown(StoredPicture picture)
{
    // The step turns the pixels in place. The picture was taken by value, so its image is then
    // moved out.
    if (picture.colours) {
        picture.colours->apply(picture.image);
    }
    return std::move(picture.image);
}

QImage decode_image(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    clear_vector_registers();
    const FormatRow* row = format_row(bytes);
    // Bytes of no known format give a null image.
    return row ? shown(row->whole(bytes, request)) : QImage();
}

ReducedImage decode_reduced(const FormatRow* row, std::span<const std::uint8_t> bytes,
                            const DecodeRequest& request)
{
    clear_vector_registers();
    // Bytes of no known format give an empty ReducedImage.
    if (!row) {
        return {};
    }
    if (row->reduced) {
        return row->reduced(bytes, request);
    }
    // A format that cannot reduce is decoded whole and held at reduction 1 with no offset. Its
    // colour step is kept for what is shown later.
    StoredPicture picture = row->whole(bytes, request);
    const QSize natural = picture.image.size();
    return {std::move(picture.image), natural, 1, {}, std::move(picture.colours)};
}

ReducedImage decode_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    return decode_reduced(format_row(bytes), bytes, request);
}

int frame_count(const FormatRow* row, std::span<const std::uint8_t> bytes)
{
    // No row gives 0, and a format of stills gives 1. A counter that reports 0 or less, as
    // webp_frame_count does for bytes of another format, is raised to 1.
    return !row ? 0 : row->frames ? std::max(1, row->frames(bytes)) : 1;
}

std::unique_ptr<FramePlayer> play_frames(PictureFormat format, std::span<const std::uint8_t> bytes,
                                         const DecodeRequest& request)
{
    // The row is found by format, not by content. Formats without a player in the table, GIF among
    // them, give null.
    const auto row = std::ranges::find(formats, format, &FormatRow::format);
    return row != formats.end() && row->player ? row->player(bytes, request) : nullptr;
}

} // namespace tk
