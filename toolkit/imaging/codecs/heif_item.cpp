// A HEIF or AVIF item's facts read from its properties; its quarter turn made with the RGB32
// conversion.
#include "toolkit/imaging/codecs/heif_item.h"

#include "toolkit/imaging/bytes.h"
#include "toolkit/imaging/threads.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace tk {

namespace {

struct Box {
    std::string_view type;
    std::span<const std::uint8_t> body; // after the header
};

// The boxes that follow each other in bytes, up to the first that does not fit in them.
std::vector<Box> boxes_in(std::span<const std::uint8_t> bytes)
{
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        std::uint64_t size = read_be32(bytes, at);
        std::size_t header = 8;
        if (size == 1) {
            if (bytes.size() - at < 16) {
                break;
            }
            size = (std::uint64_t{read_be32(bytes, at + 8)} << 32) | read_be32(bytes, at + 12);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - at; // to the end
        }
        if (size < header || size > bytes.size() - at) {
            break;
        }
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        boxes.push_back(
            {type, bytes.subspan(at + header, static_cast<std::size_t>(size) - header)});
        at += static_cast<std::size_t>(size);
    }
    return boxes;
}

std::optional<Box> first_of(const std::vector<Box>& boxes, std::string_view type)
{
    const auto found = std::ranges::find(boxes, type, &Box::type);
    return found == boxes.end() ? std::nullopt : std::optional<Box>(*found);
}

// The indices (from 1) of the properties that one ipma box associates with the item; none where
// the box does not hold what it says.
std::optional<std::vector<std::uint32_t>> associated(std::span<const std::uint8_t> ipma,
                                                     std::uint32_t item)
{
    if (ipma.size() < 8) {
        return std::nullopt;
    }
    const std::uint8_t version = ipma[0];
    const bool wide_index = (ipma[3] & 1) != 0;
    const std::size_t id_size = version < 1 ? 2 : 4;
    const std::size_t index_size = wide_index ? 2 : 1;
    const std::uint32_t entries = read_be32(ipma, 4);
    std::vector<std::uint32_t> indices;
    std::size_t at = 8;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        if (ipma.size() - at < id_size + 1) {
            return std::nullopt;
        }
        const std::uint32_t id = id_size == 2 ? read_be16(ipma, at) : read_be32(ipma, at);
        const std::size_t count = ipma[at + id_size];
        at += id_size + 1;
        if ((ipma.size() - at) / index_size < count) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < count; ++i, at += index_size) {
            // The top bit says whether the property is essential.
            const std::uint32_t index =
                wide_index ? read_be16(ipma, at) & 0x7FFFu : ipma[at] & 0x7Fu;
            if (id == item && index != 0) {
                indices.push_back(index);
            }
        }
    }
    return indices;
}

// The light that a clli or mdcv property gives as the brightest, in cd/m²; 0 for none.
double peak_of(const Box& property)
{
    // clli: the content's brightest pixel, then its brightest frame's average, each in cd/m².
    if (property.type == "clli" && property.body.size() >= 4) {
        return read_be16(property.body, 0);
    }
    // mdcv: three primaries and the white point (x, y in 16 bits each), then the display's
    // most and least light in units of 0.0001 cd/m².
    constexpr std::size_t most_light_at = 16;
    if (property.type == "mdcv" && property.body.size() >= most_light_at + 8) {
        return read_be32(property.body, most_light_at) / 10000.0;
    }
    return 0;
}

// The boxes within the meta box, behind its version and flags.
std::vector<Box> meta_boxes(std::span<const std::uint8_t> file)
{
    const std::optional<Box> meta = first_of(boxes_in(file), "meta");
    if (!meta || meta->body.size() < 4) {
        return {};
    }
    return boxes_in(meta->body.subspan(4));
}

ItemFacts facts_in(const std::vector<Box>& meta, std::uint32_t item)
{
    const std::optional<Box> iprp = first_of(meta, "iprp");
    if (!iprp) {
        return {};
    }
    const std::vector<Box> parts = boxes_in(iprp->body);
    const std::optional<Box> ipco = first_of(parts, "ipco");
    if (!ipco) {
        return {};
    }
    const std::vector<Box> properties = boxes_in(ipco->body);
    ItemFacts facts;
    std::optional<int> turns;
    bool moved = false; // mirrored, cropped or turned twice
    double content_peak = 0;
    double display_peak = 0;
    for (const Box& ipma : parts) {
        if (ipma.type != "ipma") {
            continue;
        }
        const auto indices = associated(ipma.body, item);
        if (!indices) {
            return {};
        }
        for (const std::uint32_t index : *indices) {
            if (index > properties.size()) {
                return {};
            }
            const Box& property = properties[index - 1];
            if (property.type == "hvcC") {
                facts.one_hevc_picture = true;
            } else if (property.type == "irot" && !turns && !property.body.empty()) {
                turns = property.body[0] & 3;
            } else if (property.type == "irot" || property.type == "imir" ||
                       property.type == "clap") {
                moved = true;
            } else if (property.type == "clli" && content_peak == 0) {
                content_peak = peak_of(property);
            } else if (property.type == "mdcv" && display_peak == 0) {
                display_peak = peak_of(property);
            }
        }
    }
    facts.quarter_turns = moved ? -1 : turns.value_or(0);
    facts.peak_nits = content_peak > 0 ? content_peak : display_peak;
    return facts;
}

} // namespace

ItemFacts item_facts(std::span<const std::uint8_t> file, std::uint32_t item)
{
    return facts_in(meta_boxes(file), item);
}

ItemFacts primary_item_facts(std::span<const std::uint8_t> file)
{
    const std::vector<Box> meta = meta_boxes(file);
    const std::optional<Box> pitm = first_of(meta, "pitm");
    // A full box: version and flags, then the item's id in 16 bits (version 0) or 32.
    if (!pitm || pitm->body.size() < 6) {
        return {};
    }
    const bool wide = pitm->body[0] != 0;
    if (wide && pitm->body.size() < 8) {
        return {};
    }
    return facts_in(meta, wide ? read_be32(pitm->body, 4) : read_be16(pitm->body, 4));
}

QImage turned_rgb32(const std::uint8_t* rgb, int width, int height, int stride, int quarter_turns,
                    int threads)
{
    const bool across = quarter_turns % 2 != 0;
    QImage result(across ? height : width, across ? width : height, QImage::Format_RGB32);
    if (result.isNull()) {
        return {};
    }
    const int shown_width = result.width();
    std::uint8_t* const bits = result.bits();
    const auto row_bytes = static_cast<std::size_t>(result.bytesPerLine());
    const auto source_stride = static_cast<std::size_t>(stride);
    // The stored pixel that shows at (x, y).
    const auto source = [&](int x, int y) {
        const auto [sx, sy] = quarter_turns == 1   ? std::pair(width - 1 - y, x)
                              : quarter_turns == 2 ? std::pair(width - 1 - x, height - 1 - y)
                                                   : std::pair(y, height - 1 - x);
        return rgb + static_cast<std::size_t>(sy) * source_stride +
               std::size_t{3} * static_cast<std::size_t>(sx);
    };
    // In squares of pixels, so that the stored rows that a turned row crosses stay in the cache
    // for the rows after it.
    constexpr int square = 32;
    const auto turn_rows = [&](int first, int end) {
        for (int top = first; top < end; top += square) {
            const int bottom = std::min(top + square, end);
            for (int left = 0; left < shown_width; left += square) {
                const int right = std::min(left + square, shown_width);
                for (int y = top; y < bottom; ++y) {
                    auto* row =
                        reinterpret_cast<QRgb*>(bits + row_bytes * static_cast<std::size_t>(y));
                    for (int x = left; x < right; ++x) {
                        const std::uint8_t* p = source(x, y);
                        row[x] = qRgb(p[0], p[1], p[2]);
                    }
                }
            }
        }
    };
    in_bands(result.height(), std::int64_t{width} * height, threads, turn_rows);
    return result;
}

} // namespace tk
