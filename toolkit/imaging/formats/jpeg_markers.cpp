// The markers of a JPEG that its decoder keeps: the first Exif block and the ICC profile.
#include "toolkit/imaging/formats/jpeg_markers.h"

#include "toolkit/imaging/formats/formats.h"

#include <algorithm>
#include <array>

namespace tk {

namespace {

// Reads one byte of a marker's data; false where the data has run out.
bool next_byte(j_decompress_ptr cinfo, std::uint8_t& byte)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && src->fill_input_buffer(cinfo) == FALSE) {
        return false;
    }
    byte = *src->next_input_byte++;
    --src->bytes_in_buffer;
    return true;
}

// The length of the marker being read, less its own two bytes; 0 where there is no data.
long marker_length(j_decompress_ptr cinfo)
{
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    if (!next_byte(cinfo, high) || !next_byte(cinfo, low)) {
        return 0;
    }
    return std::max(0L, ((long{high} << 8) | low) - 2);
}

std::vector<std::uint8_t> marker_data(j_decompress_ptr cinfo, long length)
{
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(length));
    std::uint8_t byte = 0;
    while (std::ssize(data) < length && next_byte(cinfo, byte)) {
        data.push_back(byte);
    }
    return data;
}

// Keeps the first APP1 block that holds Exif data and skips every other APP1 unread. Saving
// them all through libjpeg would cost time in the square of their number, and a file may
// carry a hundred thousand.
boolean read_app1(j_decompress_ptr cinfo)
{
    auto& s = *static_cast<JpegMarkers*>(cinfo->client_data);
    const long length = marker_length(cinfo);
    if (length == 0) {
        return TRUE;
    }
    if (!s.exif.empty()) {
        cinfo->src->skip_input_data(cinfo, length);
        return TRUE;
    }
    std::vector<std::uint8_t> data = marker_data(cinfo, length);
    if (data.size() > exif_header.size() &&
        std::equal(exif_header.begin(), exif_header.end(), data.begin())) {
        s.exif = std::move(data);
    }
    return TRUE;
}

// Keeps the parts of the ICC profile, which APP2 markers carry numbered (1 to their count,
// at most 255), up to the largest profile the colour step reads; skips every other APP2.
boolean read_app2(j_decompress_ptr cinfo)
{
    static constexpr std::array<std::uint8_t, 12> icc_id{'I', 'C', 'C', '_', 'P', 'R',
                                                         'O', 'F', 'I', 'L', 'E', 0};
    constexpr std::size_t part_header = icc_id.size() + 2;
    auto& s = *static_cast<JpegMarkers*>(cinfo->client_data);
    const long length = marker_length(cinfo);
    if (length <= static_cast<long>(part_header) ||
        s.icc_bytes + static_cast<std::size_t>(length) > max_profile_bytes) {
        cinfo->src->skip_input_data(cinfo, length);
        return TRUE;
    }
    std::vector<std::uint8_t> data = marker_data(cinfo, length);
    if (data.size() <= part_header || !std::equal(icc_id.begin(), icc_id.end(), data.begin())) {
        return TRUE;
    }
    const std::size_t number = data[icc_id.size()];
    const std::size_t count = data[icc_id.size() + 1];
    if (s.icc_parts.empty()) {
        s.icc_parts.resize(count);
    }
    // A part numbered beyond the count, or given twice, spoils the profile.
    if (number < 1 || number > s.icc_parts.size() || count != s.icc_parts.size() ||
        !s.icc_parts[number - 1].empty()) {
        s.icc_parts.assign(1, {});
        s.icc_bytes = max_profile_bytes;
        return TRUE;
    }
    s.icc_bytes += data.size() - part_header;
    s.icc_parts[number - 1].assign(data.begin() + part_header, data.end());
    return TRUE;
}

} // namespace

void keep_markers(j_decompress_ptr cinfo, JpegMarkers& markers)
{
    cinfo->client_data = &markers;
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, read_app1);
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 2, read_app2);
}

ColourDescription colour_of(const JpegMarkers& markers, bool exif_adobe_rgb)
{
    ColourDescription description;
    const bool whole =
        !markers.icc_parts.empty() &&
        std::ranges::none_of(markers.icc_parts, [](const auto& part) { return part.empty(); });
    if (whole) {
        for (const auto& part : markers.icc_parts) {
            description.icc.insert(description.icc.end(), part.begin(), part.end());
        }
    } else if (exif_adobe_rgb) {
        description.primaries = adobe_rgb();
    }
    return description;
}

} // namespace tk
