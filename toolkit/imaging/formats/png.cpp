// PNG decoding through libpng's simplified API, with the size checked before any allocation,
// turned upright as its eXIf chunk says, with the step into the screen's colours that its
// colour chunks describe.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/bytes.h"
#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/colour/hdr.h"
#include "toolkit/imaging/limits.h"
#include "toolkit/imaging/turns.h"

#include <QtGlobal>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace tk {

namespace {

// Frees libpng's state on every path; png_image_free ignores an already freed image.
class ImageGuard {
public:
    explicit ImageGuard(png_image& image) : image_(image) {}
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    ~ImageGuard() { png_image_free(&image_); }

private:
    png_image& image_;
};

// The byte order of a 32-bit QRgb in memory, so libpng writes straight into the image.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr png_uint_32 qrgb_layout = PNG_FORMAT_BGRA;
#else
constexpr png_uint_32 qrgb_layout = PNG_FORMAT_ARGB;
#endif

// Calls visit(type, data) for each chunk up to IEND; false when a chunk runs past the bytes.
template <typename Visit> bool walk_chunks(std::span<const std::uint8_t> png, Visit visit)
{
    constexpr std::size_t signature_size = 8;
    constexpr std::size_t chunk_overhead = 12; // length, type and CRC
    if (png.size() < signature_size) {
        return false;
    }
    std::size_t pos = signature_size;
    while (png.size() - pos >= chunk_overhead) {
        const std::uint64_t length = read_be32(png, pos);
        if (length > png.size() - pos - chunk_overhead) {
            return false;
        }
        const std::string_view type(reinterpret_cast<const char*>(png.data() + pos + 4), 4);
        visit(type, png.subspan(pos + 8, static_cast<std::size_t>(length)));
        const bool last = type == "IEND";
        pos += chunk_overhead + static_cast<std::size_t>(length);
        if (last) {
            break;
        }
    }
    return true;
}

// The chunks that describe a PNG's colours, as found.
struct ColourChunks {
    std::span<const std::uint8_t> cicp;
    std::span<const std::uint8_t> iccp;
    std::span<const std::uint8_t> chrm;
    std::span<const std::uint8_t> gama;
    std::span<const std::uint8_t> clli;
    bool srgb = false;
};

// An iCCP chunk's profile: behind its name and compression method, deflated; empty when it does
// not inflate or inflates beyond the largest profile the colour step reads.
std::vector<std::uint8_t> inflated_profile(std::span<const std::uint8_t> iccp)
{
    const auto name_end = std::find(iccp.begin(), iccp.end(), std::uint8_t{0});
    if (name_end == iccp.end() || iccp.end() - name_end < 2 || name_end[1] != 0) {
        return {};
    }
    const auto packed = iccp.subspan(static_cast<std::size_t>(name_end - iccp.begin()) + 2);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return {};
    }
    // Room for a camera's or a screen's profile first, more as it inflates, up to the limit.
    std::vector<std::uint8_t> profile(
        std::min<std::size_t>(std::size_t{64} << 10, max_profile_bytes));
    stream.next_in = const_cast<Bytef*>(packed.data()); // zlib's API predates const
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    while (result == Z_OK || result == Z_BUF_ERROR) {
        if (stream.total_out == profile.size()) {
            if (profile.size() == max_profile_bytes) {
                break;
            }
            profile.resize(std::min(profile.size() * 2, max_profile_bytes));
        }
        stream.next_out = profile.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(profile.size() - stream.total_out);
        const uLong before = stream.total_in + stream.total_out;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && stream.total_in + stream.total_out == before) {
            break; // no progress: the data ends before the stream does
        }
    }
    profile.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? profile : std::vector<std::uint8_t>{};
}

// What the chunks say, in the order of precedence PNG gives them: cICP, iCCP, sRGB, and
// gAMA with cHRM. gAMA alone libpng applies itself.
ColourDescription colour_of(const ColourChunks& chunks)
{
    ColourDescription description;
    if (chunks.cicp.size() == 4) {
        // Full-range RGB only: a narrow range or another matrix is no PNG's.
        if (chunks.cicp[2] == 0 && chunks.cicp[3] == 1) {
            description.primaries = h273_colours(chunks.cicp[0], chunks.cicp[1]);
        }
        return description;
    }
    if (!chunks.iccp.empty()) {
        description.icc = inflated_profile(chunks.iccp);
        if (!description.icc.empty()) {
            return description;
        }
    }
    if (chunks.srgb || chunks.chrm.size() != 32 || chunks.gama.size() != 4) {
        return description;
    }
    RgbPrimaries& primaries = description.primaries;
    for (std::size_t i = 0; i < primaries.xy.size(); ++i) {
        primaries.xy[i] = read_be32(chunks.chrm, 4 * i) / 100000.0;
    }
    const std::uint32_t gamma = read_be32(chunks.gama, 0);
    primaries.gamma = gamma != 0 ? 100000.0 / gamma : 0;
    return description;
}

// True for a picture of high dynamic range, as a cICP chunk names one for full-range RGB, with
// the peak its cLLI chunk (in units of 0.0001 cd/m²) gives.
bool high_range(const ColourChunks& chunks, HdrDescription& high)
{
    if (chunks.cicp.size() != 4 || chunks.cicp[2] != 0 || chunks.cicp[3] != 1 ||
        !h273_hdr(chunks.cicp[0], chunks.cicp[1], high)) {
        return false;
    }
    if (chunks.clli.size() == 8 && read_be32(chunks.clli, 0) > 0) {
        high.peak_nits = read_be32(chunks.clli, 0) / 10000.0;
    }
    return true;
}

// True for the chunks of text (and suggested palettes) that libpng's simplified reading keeps,
// inflating each: a few kilobytes of file may inflate to megabytes, a thousand times over.
bool text_chunk(std::string_view type)
{
    return type == "tEXt" || type == "zTXt" || type == "iTXt" || type == "sPLT";
}

// The PNG as libpng reads it without its text, and without the chunks through which it would
// change the stored numbers itself (gAMA, cHRM, sRGB) where a colour step reads a description
// those chunks would spoil. A stream over the bytes leaves them out, so the file is not copied.
class ChunksLeftOut {
public:
    ChunksLeftOut(std::span<const std::uint8_t> png, bool gamma)
    {
        constexpr std::size_t signature_size = 8;
        constexpr std::size_t length_and_type = 8;
        constexpr std::size_t crc_size = 4;
        kept_.push_back(png.first(signature_size));
        walk_chunks(png, [&](std::string_view type, std::span<const std::uint8_t> data) {
            if (!text_chunk(type) &&
                (!gamma || (type != "gAMA" && type != "cHRM" && type != "sRGB"))) {
                kept_.emplace_back(data.data() - length_and_type,
                                   data.size() + length_and_type + crc_size);
            }
        });
        static constexpr cookie_io_functions_t io{&ChunksLeftOut::read, nullptr, nullptr, nullptr};
        file_ = fopencookie(this, "r", io);
    }
    ChunksLeftOut(const ChunksLeftOut&) = delete;
    ChunksLeftOut& operator=(const ChunksLeftOut&) = delete;
    ~ChunksLeftOut()
    {
        if (file_) {
            std::fclose(file_);
        }
    }
    // Null when the stream could not be made.
    [[nodiscard]] FILE* file() const { return file_; }

private:
    static ssize_t read(void* cookie, char* buffer, std::size_t size)
    {
        auto& self = *static_cast<ChunksLeftOut*>(cookie);
        std::size_t done = 0;
        while (done < size && self.next_ < self.kept_.size()) {
            const std::span<const std::uint8_t> part = self.kept_[self.next_].subspan(self.at_);
            const std::size_t count = std::min(size - done, part.size());
            std::memcpy(buffer + done, part.data(), count);
            done += count;
            self.at_ += count;
            if (self.at_ == self.kept_[self.next_].size()) {
                ++self.next_;
                self.at_ = 0;
            }
        }
        return static_cast<ssize_t>(done);
    }

    std::vector<std::span<const std::uint8_t>> kept_; // the parts of the file read, in order
    std::size_t next_ = 0;                            // the part read now
    std::size_t at_ = 0;                              // within it
    FILE* file_ = nullptr;
};

// What a PNG's chunks and header say of it, read once for a decode.
struct PngFacts {
    std::span<const std::uint8_t> exif; // the eXIf chunk, which may say how it is turned
    ColourChunks chunks;
    ColourDescription colour;
    Stored stored = Stored::rgb;
    HdrDescription high;
    bool hdr = false;
    bool sixteen_bits = false;
    bool text = false; // it has chunks of text
    QSize size;        // as IHDR gives it, checked by libpng as it reads
};

// False where a chunk runs past the bytes.
bool read_facts(std::span<const std::uint8_t> bytes, PngFacts& facts)
{
    ColourChunks& chunks = facts.chunks;
    const bool whole = walk_chunks(bytes, [&](std::string_view type, auto data) {
        if (type == "eXIf" && facts.exif.empty()) {
            facts.exif = data;
        } else if (type == "cICP") {
            chunks.cicp = data;
        } else if (type == "iCCP") {
            chunks.iccp = data;
        } else if (type == "cHRM") {
            chunks.chrm = data;
        } else if (type == "gAMA") {
            chunks.gama = data;
        } else if (type == "cLLI" || type == "cLLi") { // the published name, and the draft's
            chunks.clli = data;
        } else if (type == "sRGB") {
            chunks.srgb = true;
        } else if (text_chunk(type)) {
            facts.text = true;
        }
    });
    if (!whole || bytes.size() <= 25) {
        return false;
    }
    facts.colour = colour_of(chunks);
    // IHDR: width, height, bit depth, then colour type, whose bit 2 marks colours (a
    // palette's too), else grey levels.
    facts.size = QSize(static_cast<int>(std::min<std::uint32_t>(read_be32(bytes, 16), INT_MAX)),
                       static_cast<int>(std::min<std::uint32_t>(read_be32(bytes, 20), INT_MAX)));
    facts.sixteen_bits = bytes[24] == 16;
    facts.stored = (bytes[25] & 2) == 0 ? Stored::grey : Stored::rgb;
    facts.hdr = high_range(chunks, facts.high);
    return true;
}

// PQ and HLG are tone mapped, and 16-bit colours that a description turns are turned, from
// all the samples' bits.
bool deep(const PngFacts& facts, const ColourStep& step)
{
    return facts.hdr || (facts.sixteen_bits && facts.stored == Stored::rgb && step.describes());
}

// The samples, at the reduction, through the step that reads them whole: in the screen's
// colours, not yet upright. Held reduced, they are averaged where they show alike.
QImage deep_picture(std::span<const std::uint8_t> bytes, const PngFacts& facts, int reduction,
                    const DecodeRequest& request)
{
    const auto step = [&facts, &request](const DeepSamples& samples) {
        return facts.hdr ? hdr_to_screen(samples, facts.high, request)
                         : deep_to_screen(samples, facts.colour, request);
    };
    std::optional<ShownCurve> curve;
    PngSamples read;
    try {
        if (reduction > 1) {
            curve.emplace(step);
        }
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!read_png_samples(bytes, reduction, curve ? &*curve : nullptr, request, read)) {
        return {};
    }
    return step(read.samples);
}

// A PNG of at most 8 bits a sample (or 16 that no description turns), through libpng's simplified
// API: in its file's colours, upright, with the step to come.
StoredPicture plain_picture(std::span<const std::uint8_t> bytes, const PngFacts& facts,
                            const ColourStep& step)
{
    // libpng would change the numbers itself through gAMA (with cHRM) and sRGB; it must not
    // where the step turns them.
    const bool spoiling = (!facts.chunks.gama.empty() || facts.chunks.srgb) && step.describes();
    const bool filtered = spoiling || facts.text;
    std::optional<ChunksLeftOut> plain; // outlives libpng's reading
    if (filtered && !plain.emplace(bytes, spoiling).file()) {
        return {};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const ImageGuard guard(image);
    if (filtered ? !png_image_begin_read_from_stdio(&image, plain->file())
                 : !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return {};
    }
    // PNG_IMAGE_SIZE computes in 32 bits and wraps for large headers; within_limits
    // works in 64 bits and runs before the pixel buffer exists.
    if (!within_limits(image.width, image.height)) {
        return {};
    }
    const bool has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = qrgb_layout;
    // 16-bit samples that no chunk describes are sRGB's numbers, as writers mean them, not light:
    // without the flag libpng would take them as linear and show them washed out.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;

    // Without alpha in the file libpng fills the alpha byte with 255, which is what
    // Format_RGB32 requires of it.
    QImage result(static_cast<int>(image.width), static_cast<int>(image.height),
                  has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull()) {
        return {};
    }
    // One component is one byte at 8 bits, so the stride in components is in bytes.
    const auto stride = static_cast<png_int_32>(result.bytesPerLine());
    if (!png_image_finish_read(&image, nullptr, result.bits(), stride, nullptr)) {
        return {};
    }
    return stored_in(upright(std::move(result), exif_orientation(facts.exif)), step);
}

// The picture whole: the samples of a deep one turned into the screen's colours as they are
// read, any other in its file's colours with the step to come.
StoredPicture whole_picture(std::span<const std::uint8_t> bytes, const PngFacts& facts,
                            const ColourStep& step, const DecodeRequest& request)
{
    if (!deep(facts, step)) {
        return plain_picture(bytes, facts, step);
    }
    return {upright(deep_picture(bytes, facts, 1, request), exif_orientation(facts.exif)), nullptr};
}

} // namespace

bool png_chunks_within(std::span<const std::uint8_t> png)
{
    return walk_chunks(png, [](std::string_view, std::span<const std::uint8_t>) {});
}

StoredPicture decode_png(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    PngFacts facts;
    if (!read_facts(bytes, facts)) {
        return {};
    }
    return whole_picture(bytes, facts, ColourStep(facts.colour, facts.stored, request), request);
}

ReducedImage decode_png_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    PngFacts facts;
    if (!read_facts(bytes, facts)) {
        return {};
    }
    const ColourStep step(facts.colour, facts.stored, request);
    const int orientation = exif_orientation(facts.exif);
    // Only the samples that the deep and HDR steps read one by one are averaged as they are
    // read, of a picture too large for the steps to turn whole, at the largest reduction at
    // which they still cover the size asked for. Others are held whole.
    const int reduction =
        !deep(facts, step) || request.cover.isEmpty() ||
                std::int64_t{facts.size.width()} * facts.size.height() <= request.most_turned_whole
            ? 1
            : largest_covering_reduction(facts.size, request.cover, orientation);
    if (reduction < 2) {
        StoredPicture picture = whole_picture(bytes, facts, step, request);
        const QSize natural = picture.image.size();
        return {std::move(picture.image), natural, 1, {}, std::move(picture.colours)};
    }
    QImage held = upright(deep_picture(bytes, facts, reduction, request), orientation);
    if (held.isNull()) {
        return {};
    }
    return held_reduced({std::move(held), nullptr}, facts.size, reduction, orientation);
}

} // namespace tk
