// HEIF files put together box by box from the pieces of a file that libheif wrote, for what
// its encoder does not write: a grid of tiles.
#include "tests/support/fixtures.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

namespace fixtures {

namespace {

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A big-endian number of `size` bytes.
std::uint32_t be(const Bytes& bytes, std::size_t at, std::size_t size = 4)
{
    if (at + size > bytes.size()) {
        throw std::runtime_error("HEIF file too short");
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

void put_be(Bytes& bytes, std::uint32_t value, int size)
{
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The whole box (header included) of that type among the boxes in the span.
Span child(const Bytes& file, Span within, std::string_view type)
{
    for (std::size_t at = within.begin; at + 8 <= within.end;) {
        const std::uint32_t size = be(file, at);
        if (size < 8 || at + size > within.end) {
            break;
        }
        if (std::string_view(reinterpret_cast<const char*>(&file[at + 4]), 4) == type) {
            return {at, at + size};
        }
        at += size;
    }
    throw std::runtime_error("no " + std::string(type) + " box");
}

// The boxes inside a box, behind its header and, for a full box, its version and flags.
Span inside(Span box, bool full)
{
    return {box.begin + (full ? 12 : 8), box.end};
}

Bytes copy(const Bytes& file, Span span)
{
    return {file.begin() + static_cast<std::ptrdiff_t>(span.begin),
            file.begin() + static_cast<std::ptrdiff_t>(span.end)};
}

Bytes joined(std::initializer_list<Bytes> pieces)
{
    Bytes out;
    for (const Bytes& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

Bytes box(std::string_view type, const Bytes& content)
{
    Bytes out;
    put_be(out, static_cast<std::uint32_t>(8 + content.size()), 4);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes full_box(std::string_view type, std::uint8_t version, const Bytes& content)
{
    Bytes body{version, 0, 0, 0};
    body.insert(body.end(), content.begin(), content.end());
    return box(type, body);
}

Bytes item_info(std::uint16_t id, std::string_view type, bool hidden)
{
    Bytes content;
    put_be(content, id, 2);
    put_be(content, 0, 2); // protection index
    content.insert(content.end(), type.begin(), type.end());
    content.push_back(0); // no name
    Bytes entry = full_box("infe", 2, content);
    entry[11] = hidden ? 1 : 0;
    return entry;
}

Bytes spatial_extent(std::uint32_t width, std::uint32_t height)
{
    Bytes content;
    put_be(content, width, 4);
    put_be(content, height, 4);
    return full_box("ispe", 0, content);
}

} // namespace

Bytes heif_grid(const Bytes& tile, int rows, int columns, std::uint32_t width, std::uint32_t height)
{
    // A file as libheif writes one picture: its single item's data in one extent, its
    // properties in ipco in the order that ipma names them.
    const Span meta = child(tile, {0, tile.size()}, "meta");
    const Span properties =
        child(tile, inside(child(tile, inside(meta, true), "iprp"), false), "ipco");
    const Span info = child(tile, inside(meta, true), "iinf");
    const Span entry = child(tile, {info.begin + 14, info.end}, "infe");
    const std::string item_type(reinterpret_cast<const char*>(&tile[entry.begin + 16]), 4);
    const Span location = child(tile, inside(meta, true), "iloc");
    // iloc version 0: the sizes of offsets, lengths and the base offset, then one item (its id
    // and data reference, base offset, extent count) with one extent.
    const std::size_t offset_size = tile[location.begin + 12] >> 4;
    const std::size_t length_size = tile[location.begin + 12] & 0x0F;
    const std::size_t base_size = tile[location.begin + 13] >> 4;
    const std::size_t base_at = location.begin + 20;
    const std::size_t extent_at = base_at + base_size + 2;
    const std::size_t data_at = be(tile, base_at, base_size) + be(tile, extent_at, offset_size);
    const Bytes data =
        copy(tile, {data_at, data_at + be(tile, extent_at + offset_size, length_size)});

    const auto tiles = static_cast<std::uint16_t>(rows * columns);
    constexpr std::uint16_t tile_id = 1;
    constexpr std::uint16_t grid_id = 2;
    Bytes grid{0, 1, static_cast<std::uint8_t>(rows - 1), static_cast<std::uint8_t>(columns - 1)};
    put_be(grid, width, 4);
    put_be(grid, height, 4);

    Bytes infos;
    put_be(infos, 2, 2); // entries
    infos = joined({infos, item_info(tile_id, item_type, true), item_info(grid_id, "grid", false)});
    Bytes references;
    put_be(references, grid_id, 2);
    put_be(references, tiles, 2);
    for (int i = 0; i < tiles; ++i) {
        put_be(references, tile_id, 2);
    }
    const Bytes property_boxes =
        joined({copy(tile, inside(properties, false)), spatial_extent(width, height)});
    std::uint8_t count = 0;
    for (Span at = inside(properties, false); at.begin < at.end; ++count) {
        at.begin += be(tile, at.begin);
    }
    Bytes associations;
    put_be(associations, 2, 4);
    put_be(associations, tile_id, 2);
    associations.push_back(count);
    for (std::uint8_t i = 1; i <= count; ++i) {
        associations.push_back(static_cast<std::uint8_t>(0x80 | i)); // all essential
    }
    put_be(associations, grid_id, 2);
    associations.insert(associations.end(), {1, static_cast<std::uint8_t>(count + 1)});

    // The locations come last in meta, so that their offsets can follow its size.
    const Bytes head = copy(tile, child(tile, {0, tile.size()}, "ftyp"));
    Bytes boxes = copy(tile, child(tile, inside(meta, true), "hdlr"));
    const Bytes primary{0, 0, 0, 0, static_cast<std::uint8_t>(grid_id >> 8), grid_id & 0xFF};
    boxes = joined(
        {boxes, box("pitm", primary), full_box("iinf", 0, infos),
         full_box("iref", 0, box("dimg", references)),
         box("iprp", joined({box("ipco", property_boxes), full_box("ipma", 0, associations)}))});
    constexpr std::size_t locations_size = 12 + 4 + 2 * 14;
    const std::size_t mdat_data = head.size() + 12 + boxes.size() + locations_size + 8;
    Bytes locations{0x44, 0x00};
    put_be(locations, 2, 2);
    for (const auto& [id, at, size] : {std::tuple{tile_id, mdat_data, data.size()},
                                       std::tuple{grid_id, mdat_data + data.size(), grid.size()}}) {
        put_be(locations, id, 2);
        put_be(locations, 0, 2); // this file
        put_be(locations, 1, 2); // one extent
        put_be(locations, static_cast<std::uint32_t>(at), 4);
        put_be(locations, static_cast<std::uint32_t>(size), 4);
    }
    return joined({head, full_box("meta", 0, joined({boxes, full_box("iloc", 0, locations)})),
                   box("mdat", joined({data, grid}))});
}

} // namespace fixtures
