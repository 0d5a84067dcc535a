// JPEG decoding through libjpeg from memory, bounded in size, memory and scan count, turned
// upright as its Exif block says, with the step into the screen's colours that its ICC profile
// or Exif block describes (inks with a profile are turned as they are read).
#include "toolkit/pictures/formats/formats.h"

#include "toolkit/pictures/colour/colour.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <memory>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace tk {

namespace {

// More scans than any encoder writes (a progressive file has ten to a dozen); a file with
// far more is a scan bomb that would keep libjpeg busy for seconds.
constexpr int max_scans = 64;

// Bounds libjpeg's own buffers, above all the whole-image coefficient buffer of a
// progressive file, which is allocated at full size whatever the output scale.
constexpr long max_jpeg_memory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

// Everything that must outlive a longjmp: the function that calls setjmp holds no
// object of its own, so no destructor is ever skipped and no local is left
// indeterminate.
struct Session {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    QImage image;
    std::vector<std::uint8_t> exif; // the first Exif block, with its header
    ExifFacts facts;                // read from it once the header is read
    // The ICC profile's parts in their order, as APP2 markers carry them; empty where none.
    std::vector<std::vector<std::uint8_t>> icc_parts;
    std::size_t icc_bytes = 0;
    bool cmyk = false;
    bool grey = false;
    std::unique_ptr<CmykToScreen> inks; // from the file's CMYK profile, where it has one
    QSize cover;                        // as stored, not turned upright
    QSize natural;                      // likewise
    int reduction = 1;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

[[noreturn]] void jump_out(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Corrupt or missing data only warns: libjpeg pads what is missing, so a cut-off
// file still shows the part that arrived.
void ignore_message(j_common_ptr, int) {}

void limit_scans(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > max_scans) {
        jump_out(cinfo);
    }
}

// libjpeg decodes every block of the full-size frame whatever the reduction, so its work
// follows the full size: a few hundred bytes that claim 65500 x 65500 keep it busy for a
// second. Reductions serve pictures up to this size.
constexpr std::int64_t max_source_pixels = 16 * max_picture_pixels;

// Picks the smallest reduction that brings the output within the limits; false
// when even 1/8 does not, or when the full size is too large to read at all.
bool choose_scale(j_decompress_ptr cinfo)
{
    if (std::int64_t{cinfo->image_width} * cinfo->image_height > max_source_pixels) {
        return false;
    }
    for (const unsigned denominator : {1u, 2u, 4u, 8u}) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = denominator;
        jpeg_calc_output_dimensions(cinfo);
        if (within_limits(cinfo->output_width, cinfo->output_height)) {
            return true;
        }
    }
    return false;
}

// Past the reduction that the limits ask for, the largest one (within libjpeg's 1/8) whose
// output still covers the size wanted: libjpeg's reduced output is the average of each block
// or close to it, so what it gives up is detail that no place showing the picture has room for.
void reduce_to_cover(j_decompress_ptr cinfo, Session& s)
{
    const unsigned base = cinfo->scale_denom;
    s.natural =
        QSize(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height));
    if (s.cover.isEmpty()) {
        return;
    }
    // Judged on the whole natural pixels each held pixel stands for, not on libjpeg's output
    // size, whose last pixel of a side may stand for fewer.
    for (unsigned denominator = 8; denominator > base; denominator /= 2) {
        const auto reduction = static_cast<int>(denominator / base);
        if (std::int64_t{s.natural.width()} >= std::int64_t{s.cover.width()} * reduction &&
            std::int64_t{s.natural.height()} >= std::int64_t{s.cover.height()} * reduction) {
            cinfo->scale_denom = denominator;
            jpeg_calc_output_dimensions(cinfo);
            s.reduction = reduction;
            return;
        }
    }
    cinfo->scale_denom = base;
    jpeg_calc_output_dimensions(cinfo);
}

// Ink to light: with an Adobe marker the samples are stored inverted (255 = no ink),
// which is how Photoshop and libjpeg itself write CMYK.
QRgb cmyk_to_rgb(const JSAMPLE* cmyk, bool inverted)
{
    const auto light = [inverted](JSAMPLE sample) {
        return inverted ? unsigned{sample} : 255u - sample;
    };
    const unsigned k = light(cmyk[3]);
    const auto channel = [&](JSAMPLE sample) {
        return static_cast<int>((light(sample) * k + 127) / 255);
    };
    return qRgb(channel(cmyk[0]), channel(cmyk[1]), channel(cmyk[2]));
}

// libjpeg writes 32-bit QRgb values itself, with 0xFF in the alpha byte.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE qrgb_layout = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE qrgb_layout = JCS_EXT_ARGB;
#endif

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
    auto& s = *static_cast<Session*>(cinfo->client_data);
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
    auto& s = *static_cast<Session*>(cinfo->client_data);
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

// The file's ICC profile, or its Exif block's word for Adobe RGB; none when neither is whole.
ColourDescription colour_of(const Session& s)
{
    ColourDescription description;
    const bool whole = !s.icc_parts.empty() &&
                       std::ranges::none_of(s.icc_parts, [](auto& part) { return part.empty(); });
    if (whole) {
        for (const auto& part : s.icc_parts) {
            description.icc.insert(description.icc.end(), part.begin(), part.end());
        }
    } else if (s.facts.adobe_rgb) {
        description.primaries = adobe_rgb();
    }
    return description;
}

bool run_decoder(Session& s, std::span<const std::uint8_t> bytes)
{
    j_decompress_ptr cinfo = &s.cinfo;
    cinfo->err = jpeg_std_error(&s.errors.pub);
    s.errors.pub.error_exit = jump_out;
    s.errors.pub.emit_message = ignore_message;
    if (setjmp(s.errors.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    s.created = true;
    cinfo->mem->max_memory_to_use = max_jpeg_memory;
    s.progress.progress_monitor = limit_scans;
    cinfo->progress = &s.progress;

    jpeg_mem_src(cinfo, bytes.data(), bytes.size());
    // The Exif block, which may say how the picture is turned, rides in an APP1 marker, the
    // ICC profile in APP2 markers.
    cinfo->client_data = &s;
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, read_app1);
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 2, read_app2);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    // Checked before libjpeg or Qt allocate anything of picture size.
    if (!choose_scale(cinfo)) {
        return false;
    }
    s.facts = exif_facts(s.exif);
    if (s.facts.orientation >= 5) {
        s.cover.transpose(); // shown turned a quarter
    }
    reduce_to_cover(cinfo, s);
    // libjpeg turns gray and YCbCr into RGB, and YCCK into CMYK, but not CMYK into RGB.
    const bool cmyk = cinfo->num_components == 4;
    cinfo->out_color_space = cmyk ? JCS_CMYK : qrgb_layout;
    s.cmyk = cmyk;
    s.grey = cinfo->jpeg_color_space == JCS_GRAYSCALE;

    jpeg_start_decompress(cinfo);
    s.image = QImage(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                     QImage::Format_RGB32);
    if (s.image.isNull()) {
        return false;
    }
    const JDIMENSION width = cinfo->output_width;
    JSAMPARRAY cmyk_row = cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                             JPOOL_IMAGE, width * 4, 1)
                               : nullptr;
    const bool inverted = cinfo->saw_Adobe_marker != 0;
    if (cmyk) {
        s.inks = CmykToScreen::make(colour_of(s).icc, inverted);
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW out = s.image.scanLine(static_cast<int>(cinfo->output_scanline));
        if (jpeg_read_scanlines(cinfo, cmyk ? cmyk_row : &out, 1) != 1) {
            return false;
        }
        if (s.inks) {
            s.inks->convert(cmyk_row[0], reinterpret_cast<QRgb*>(out), static_cast<int>(width));
        } else if (cmyk) {
            auto* pixels = reinterpret_cast<QRgb*>(out);
            for (std::size_t x = 0; x < width; ++x) {
                pixels[x] = cmyk_to_rgb(cmyk_row[0] + std::size_t{4} * x, inverted);
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

ReducedImage decode_jpeg_reduced(std::span<const std::uint8_t> bytes, QSize cover)
{
    // libjpeg treats an empty buffer as a fatal error; it never gets one.
    if (bytes.empty()) {
        return {};
    }
    Session session;
    session.cover = cover;
    if (!run_decoder(session, bytes)) {
        return {};
    }
    const int orientation = session.facts.orientation;
    const bool turned = orientation >= 5;
    const QSize natural = turned ? session.natural.transposed() : session.natural;
    QSize spare = session.image.size() * session.reduction - session.natural;
    if (turned) {
        spare.transpose();
    }
    // The orientations that bring the far end of a stored side to the start of a shown one.
    const bool flips_across =
        orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const bool flips_down =
        orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    const QPoint offset(flips_across ? spare.width() : 0, flips_down ? spare.height() : 0);
    StoredPicture picture{upright(std::move(session.image), orientation), nullptr};
    // Inks through their profile are in the screen's colours already; the arithmetic of inks
    // without one gives sRGB's numbers.
    if (!session.inks) {
        const ColourDescription colour = session.cmyk ? ColourDescription{} : colour_of(session);
        picture = stored_in(std::move(picture.image),
                            ColourStep(colour, session.grey ? Stored::grey : Stored::rgb));
    }
    return {std::move(picture.image), natural, session.reduction, offset,
            std::move(picture.colours)};
}

} // namespace tk
