// What an Exif block records, read with libexif: the orientation and the colours; and turning a
// picture upright.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/turns.h"

#include <QTransform>

#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tk {

namespace {

// An Exif block larger than this is not read: the orientation sits in the first IFD, and
// libexif's work and memory grow with the block.
constexpr std::size_t max_exif_bytes = std::size_t{4} << 20;

class ExifGuard {
public:
    explicit ExifGuard(ExifData* data) : data_(data) {}
    ExifGuard(const ExifGuard&) = delete;
    ExifGuard& operator=(const ExifGuard&) = delete;
    ~ExifGuard()
    {
        if (data_ != nullptr) {
            exif_data_unref(data_);
        }
    }

private:
    ExifData* data_;
};

} // namespace

ExifFacts exif_facts(std::span<const std::uint8_t> exif)
{
    ExifFacts facts;
    if (exif.size() < 8 || exif.size() > max_exif_bytes) {
        return facts;
    }
    // libexif wants the block behind its "Exif\0\0" header, as JPEG carries it; PNG and most
    // WebP writers store the TIFF structure alone.
    std::vector<std::uint8_t> block;
    if (!std::equal(exif_header.begin(), exif_header.end(), exif.begin())) {
        block.reserve(exif_header.size() + exif.size());
        block.assign(exif_header.begin(), exif_header.end());
    }
    block.insert(block.end(), exif.begin(), exif.end());

    ExifData* data = exif_data_new();
    const ExifGuard guard(data);
    if (data == nullptr) {
        return facts;
    }
    // Read as stored: no tags added, removed or repaired on the way in.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, block.data(), static_cast<unsigned int>(block.size()));

    // Only the first IFD describes the main picture; the second one describes the thumbnail.
    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
        entry->data != nullptr && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
        facts.orientation = value >= 1 && value <= 8 ? value : 1;
    }
    // Cameras name Adobe RGB by the index of the rules their file follows, "R03".
    const ExifEntry* index = exif_content_get_entry(data->ifd[EXIF_IFD_INTEROPERABILITY],
                                                    EXIF_TAG_INTEROPERABILITY_INDEX);
    static constexpr std::array<unsigned char, 3> r03{'R', '0', '3'};
    facts.adobe_rgb = index != nullptr && index->format == EXIF_FORMAT_ASCII &&
                      index->data != nullptr && index->size >= r03.size() &&
                      std::equal(r03.begin(), r03.end(), index->data);
    return facts;
}

QImage upright(QImage image, int orientation)
{
    if (image.isNull() || orientation < 2 || orientation > 8) {
        return image;
    }
    // 2, 4, 5 and 7 mirror the stored picture; 3, 5, 6, 7 and 8 turn it as well. Indexed by
    // the orientation; index 0 is unused.
    constexpr std::array<int, 9> clockwise{0, 0, 0, 180, 0, 90, 90, 90, 270};
    constexpr std::array<bool, 9> mirrored{false, false, true, false, true,
                                           true,  false, true, false};
    const auto index = static_cast<std::size_t>(orientation);
    if (clockwise[index] != 0) {
        image = image.transformed(QTransform().rotate(clockwise[index]));
    }
    if (mirrored[index]) {
        // After the turn, 2 and 5 mirror left to right, 4 and 7 top to bottom.
        const bool top_to_bottom = orientation == 4 || orientation == 7;
        image = image.mirrored(!top_to_bottom, top_to_bottom);
    }
    return image;
}

ReducedImage held_reduced(StoredPicture picture, QSize stored, int reduction, int orientation)
{
    const bool turned = orientation >= 5;
    const QSize held = turned ? picture.image.size().transposed() : picture.image.size();
    return {std::move(picture.image), turned ? stored.transposed() : stored, reduction,
            reduced_offset(stored, held, reduction, orientation), std::move(picture.colours)};
}

} // namespace tk
