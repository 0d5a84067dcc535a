// A grid HEIC as phones write their big photos: tiles of 512 x 512, each coded by libheif's x265
// encoder on its own, behind one grid item that lays them out. libheif 1.15 writes no grids, so
// the container is written here.
#include "bench/photo_encoders.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

namespace bench {

namespace {

// Builds a grid HEIC from an 8-bit RGB buffer. write_heif_grid cuts the picture into 512-square
// tiles in row-major order, and code_tile has libheif encode each tile as a single-image HEIF in
// memory, then pulls out its hvcC box and mdat payload. boxes assembles one file whose primary
// item is a grid over hidden hvc1 tile items, and tiles with byte-identical configurations share
// one property. The box tree is built twice: first with a zero data offset to measure where the
// media data begins, then with the real offset written into iloc.
constexpr int tile_side = 512;
constexpr int tile_quality = 90;

using Bytes = std::vector<std::uint8_t>;

// Prints the path and reason, then exits with status 1; being noreturn, callers need nothing after
// it.
[[noreturn]] void fail(const std::string& path, const std::string& what)
{
    std::cerr << "make_photos: cannot write " << path << ": " << what << "\n";
    std::exit(1);
}

// Turns a libheif error into fail, using the library's own message.
void check(const heif_error& error, const std::string& path)
{
    if (error.code != heif_error_Ok) {
        fail(path, error.message);
    }
}

// heif_writer callback: userdata is the Bytes vector handed to heif_context_write, so each chunk
// is appended and the whole file collects in memory.
heif_error append_bytes(heif_context*, const void* data, std::size_t size, void* userdata)
{
    auto& out = *static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Box sizes are big-endian; the caller must make sure bytes at, at + 3 exist.
std::uint32_t read_be32(const Bytes& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A tile as libheif codes it alone: its decoder configuration box and its coded data, which
// libheif writes as the whole of its file's media data box.
struct CodedTile {
    // Kept with its 8-byte size-and-type header so boxes can copy it into ipco unchanged.
    Bytes configuration; // the whole hvcC box
    Bytes data;
};

CodedTile code_tile(std::span<const std::uint8_t> rgb, int width, int height, int left, int top,
                    const std::string& path)
{
    // Every tile is a full 512 x 512 image, even at the right and bottom edges.
    heif_image* raw_image = nullptr;
    check(heif_image_create(tile_side, tile_side, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                            &raw_image),
          path);
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(raw_image,
                                                                           heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, tile_side, tile_side, 8),
          path);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Past the picture's right and bottom edges a tile repeats the edge's pixels.
    for (int y = 0; y < tile_side; ++y) {
        // Example: width 1000, tile at left 512: x runs over columns 512..1023, and those from
        // 1000 up read column 999.
        const auto row = static_cast<std::size_t>(std::min(top + y, height - 1));
        for (int x = 0; x < tile_side; ++x) {
            const auto column = static_cast<std::size_t>(std::min(left + x, width - 1));
            // Rows are addressed by libheif's stride, which may exceed 3 * 512; the source rows
            // are width * 3 bytes apart.
            std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride + 3 * x,
                        rgb.data() + (row * static_cast<std::size_t>(width) + column) * 3, 3);
        }
    }
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_encoder* raw_encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder),
          path);
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(
        raw_encoder, heif_encoder_release);
    check(heif_encoder_set_lossy_quality(encoder.get(), tile_quality), path);
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr),
          path);
    Bytes file;
    // Version 1 of the writer struct with append_bytes; file is passed as its userdata below.
    heif_writer writer{1, append_bytes};
    check(heif_context_write(context.get(), &writer, &file), path);

    CodedTile tile;
    constexpr std::string_view hvcc = "hvcC";
    const auto found = std::search(file.begin(), file.end(), hvcc.begin(), hvcc.end());
    // The size field sits 4 bytes before the type, so a match earlier than offset 4 cannot be a
    // box.
    if (found == file.end() || found - file.begin() < 4) {
        fail(path, "libheif wrote a tile without its decoder configuration");
    }
    const auto box = static_cast<std::size_t>(found - file.begin()) - 4;
    // Copies read_be32 bytes from the box start: the whole box, header included.
    tile.configuration.assign(file.begin() + static_cast<std::ptrdiff_t>(box),
                              file.begin() + static_cast<std::ptrdiff_t>(box) +
                                  read_be32(file, box));
    // Walks the top-level boxes by their size fields. A size under 8 (including the 0 and 1 escape
    // forms) or one running past the end stops the walk. If several mdat boxes appear, the last
    // one wins.
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::uint32_t size = read_be32(file, at);
        if (size < 8 || at + size > file.size()) {
            break;
        }
        // The payload starts after the 8-byte header.
        if (std::string_view(reinterpret_cast<const char*>(file.data() + at + 4), 4) == "mdat") {
            tile.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                             file.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
        at += size;
    }
    if (tile.data.empty()) {
        fail(path, "libheif wrote a tile without its data");
    }
    return tile;
}

// Boxes written front to back, each one's size filled in when it is closed.
class Writer {
public:
    // u16 and u32 split their value into bytes, most significant first; each u8 keeps only the low
    // 8 bits.
    void u8(std::uint32_t value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    void u16(std::uint32_t value)
    {
        u8(value >> 8);
        u8(value);
    }
    void u32(std::uint32_t value)
    {
        u16(value >> 16);
        u16(value);
    }
    void text(std::string_view four) { bytes_.insert(bytes_.end(), four.begin(), four.end()); }
    void raw(const Bytes& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // Writes a zero size placeholder and returns the box's start, which close needs to patch the
    // size.
    std::size_t open(std::string_view type)
    {
        const std::size_t start = bytes_.size();
        u32(0);
        text(type);
        return start;
    }
    // A full box adds a version byte and 24 bits of flags after the header.
    std::size_t open_full(std::string_view type, std::uint32_t version, std::uint32_t flags)
    {
        const std::size_t start = open(type);
        u8(version);
        u8(flags >> 16);
        u16(flags);
        return start;
    }
    // Stores the bytes written since start as the size. Inner boxes must be closed before their
    // parents, or the outer size would miss them.
    void close(std::size_t start)
    {
        const auto size = static_cast<std::uint32_t>(bytes_.size() - start);
        for (int i = 0; i < 4; ++i) {
            bytes_[start + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(size >> (24 - 8 * i));
        }
    }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// The file's boxes up to the media data, whose payload starts at data_start: the grid's 8
// bytes, then the tiles' data in order.
Writer boxes(const std::vector<CodedTile>& tiles, const std::vector<std::size_t>& configuration_of,
             const std::vector<const Bytes*>& configurations, int columns, int rows, int width,
             int height, std::size_t data_start)
{
    // The grid is item 1; tiles are items 2 to count + 1 in the tiles' row-major order. The grid
    // descriptor is 8 bytes: version, flags, rows - 1, columns - 1, 16-bit width and 16-bit
    // height.
    constexpr std::uint32_t grid_id = 1;
    constexpr std::uint32_t grid_bytes = 8;
    const auto count = static_cast<std::uint32_t>(tiles.size());
    Writer w;
    // Major brand heic, minor version 0, then the compatible brands.
    const std::size_t ftyp = w.open("ftyp");
    w.text("heic");
    w.u32(0);
    w.text("mif1");
    w.text("heic");
    w.close(ftyp);
    const std::size_t meta = w.open_full("meta", 0, 0);
    // Handler type pict between a zero pre-defined word and three reserved words, with an empty
    // name ended by its zero byte.
    const std::size_t hdlr = w.open_full("hdlr", 0, 0);
    w.u32(0);
    w.text("pict");
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u8(0);
    w.close(hdlr);
    const std::size_t pitm = w.open_full("pitm", 0, 0);
    w.u16(grid_id);
    w.close(pitm);
    const std::size_t iinf = w.open_full("iinf", 0, 0);
    w.u16(count + 1);
    for (std::uint32_t id = grid_id; id <= count + 1; ++id) {
        // infe version 2: item ID, protection index 0, item type and an empty name.
        const std::size_t infe = w.open_full("infe", 2, id == grid_id ? 0 : 1); // tiles hidden
        w.u16(id);
        w.u16(0);
        w.text(id == grid_id ? "grid" : "hvc1");
        w.u8(0);
        w.close(infe);
    }
    w.close(iinf);
    const std::size_t iref = w.open_full("iref", 0, 0);
    // A plain box inside iref: the grid's ID, the reference count, then the tile IDs in the order
    // the grid places them, left to right and top to bottom.
    const std::size_t dimg = w.open("dimg");
    w.u16(grid_id);
    w.u16(count);
    for (std::uint32_t id = grid_id + 1; id <= count + 1; ++id) {
        w.u16(id);
    }
    w.close(dimg);
    w.close(iref);
    const std::size_t iprp = w.open("iprp");
    const std::size_t ipco = w.open("ipco");
    // Configurations go first, so their 1-based property indices are configuration_of + 1.
    for (const Bytes* configuration : configurations) {
        w.raw(*configuration);
    }
    const std::array<std::array<int, 2>, 2> sizes{{{tile_side, tile_side}, {width, height}}};
    for (const std::array<int, 2>& size : sizes) {
        const std::size_t ispe = w.open_full("ispe", 0, 0);
        w.u32(static_cast<std::uint32_t>(size[0]));
        w.u32(static_cast<std::uint32_t>(size[1]));
        w.close(ispe);
    }
    w.close(ipco);
    // Property indices start at 1: the configurations, then the tiles' size, then the grid's.
    const auto tile_size_index = static_cast<std::uint32_t>(configurations.size() + 1);
    const std::size_t ipma = w.open_full("ipma", 0, 1); // 16-bit indices
    // Entry count, then for each item its ID, its number of associations and the 16-bit entries;
    // the grid gets only its size.
    w.u32(count + 1);
    w.u16(grid_id);
    w.u8(1);
    w.u16(tile_size_index + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        w.u16(grid_id + 1 + i);
        w.u8(2);
        w.u16(0x8000 | static_cast<std::uint32_t>(configuration_of[i] + 1)); // essential
        w.u16(tile_size_index);
    }
    w.close(ipma);
    w.close(iprp);
    const std::size_t iloc = w.open_full("iloc", 0, 0);
    w.u8(0x44); // offsets and lengths of 4 bytes
    w.u8(0x00); // no base offset
    // One entry per item: ID, data reference 0 for this file, one extent, then its absolute offset
    // and length. The grid's 8 bytes come first and the tiles follow back to back, in the same
    // order as the mdat payload below.
    w.u16(count + 1);
    auto offset = static_cast<std::uint32_t>(data_start);
    for (std::uint32_t id = grid_id; id <= count + 1; ++id) {
        const auto length =
            id == grid_id ? grid_bytes : static_cast<std::uint32_t>(tiles[id - 2].data.size());
        w.u16(id);
        w.u16(0);
        w.u16(1);
        w.u32(offset);
        w.u32(length);
        offset += length;
    }
    w.close(iloc);
    w.close(meta);
    const std::size_t mdat = w.open("mdat");
    w.u8(0); // version
    w.u8(0); // 16-bit output size
    // Rows and columns are stored minus one in a byte each: 8064 x 6048 gives 11 and 15.
    w.u8(static_cast<std::uint32_t>(rows - 1));
    w.u8(static_cast<std::uint32_t>(columns - 1));
    w.u16(static_cast<std::uint32_t>(width));
    w.u16(static_cast<std::uint32_t>(height));
    for (const CodedTile& tile : tiles) {
        w.raw(tile.data);
    }
    w.close(mdat);
    return w;
}

} // namespace

void write_heif_grid(std::span<const std::uint8_t> rgb, int width, int height,
                     const std::string& path)
{
    // Ceiling division: 8064 / 512 gives 16 columns, 6048 / 512 gives 12 rows.
    const int columns = (width + tile_side - 1) / tile_side;
    const int rows = (height + tile_side - 1) / tile_side;
    std::vector<CodedTile> tiles;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            tiles.push_back(
                code_tile(rgb, width, height, column * tile_side, row * tile_side, path));
        }
    }
    // Tiles coded alike share one configuration, as a phone's do.
    std::vector<const Bytes*> configurations;
    std::vector<std::size_t> configuration_of;
    for (const CodedTile& tile : tiles) {
        // A linear search by bytes. The pointers stay valid because tiles is not changed after
        // this loop.
        const auto same = std::find_if(configurations.begin(), configurations.end(),
                                       [&](const Bytes* c) { return *c == tile.configuration; });
        // A new configuration gets index configurations.size() before it is pushed, so the index
        // is right either way.
        configuration_of.push_back(static_cast<std::size_t>(same - configurations.begin()));
        if (same == configurations.end()) {
            configurations.push_back(&tile.configuration);
        }
    }
    // The boxes' sizes do not depend on the offsets in them: written once to learn where the
    // media data starts, then again with it.
    const Writer sizing =
        boxes(tiles, configuration_of, configurations, columns, rows, width, height, 0);
    // The grid descriptor's 8 bytes plus every tile's data: the mdat payload.
    std::size_t data_bytes = 8;
    for (const CodedTile& tile : tiles) {
        data_bytes += tile.data.size();
    }
    // Subtracting the payload from the whole size leaves the offset just past the mdat header.
    const std::size_t data_start = sizing.size() - data_bytes;
    const Writer file =
        boxes(tiles, configuration_of, configurations, columns, rows, width, height, data_start);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes().data()),
              static_cast<std::streamsize>(file.size()));
    // Closed before the check, so a failure while flushing is caught as well.
    out.close();
    if (!out) {
        fail(path, "the file cannot be written");
    }
}

} // namespace bench
