// JPEG decoding through libjpeg from memory, bounded in size, memory and scan count, turned
// upright as its Exif block says, with the step into the screen's colours that its ICC profile
// or Exif block describes (inks with a profile are turned as they are read); and the reading
// alone into plain memory, for a thread other than the main one.
#include "toolkit/imaging/formats/formats.h"

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/imaging/formats/jpeg_markers.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE and size_t without declaring them
#include <memory>
#include <new>
#include <utility>

#include <jpeglib.h>

namespace tk {

namespace {

// More scans than any encoder writes (a progressive file has ten to a dozen); a file with
// far more is a scan bomb that would keep libjpeg busy for seconds.
constexpr int max_scans = 64;

// Bounds libjpeg's own buffers, above all the whole-image coefficient buffer of a
// progressive file, which is allocated at full size whatever the output scale.
constexpr long max_jpeg_memory = 1L << 30;

// Where the rows go: into a QImage on the main thread, into plain memory on any thread.
class Rows {
public:
    virtual ~Rows() = default;
    // Room for a picture of the size, 32 bits a pixel; false where there is none.
    virtual bool make(int width, int height) = 0;
    virtual JSAMPROW row(int y) = 0;
};

class ImageRows final : public Rows {
public:
    bool make(int width, int height) override
    {
        image_ = QImage(width, height, QImage::Format_RGB32);
        return !image_.isNull();
    }
    JSAMPROW row(int y) override { return image_.scanLine(y); }
    QImage& image() { return image_; }

private:
    QImage image_;
};

class PlainRows final : public Rows {
public:
    explicit PlainRows(JpegRows& out) : out_(out) {}
    bool make(int width, int height) override
    {
        // Left unset: every row is written before anyone reads it.
        out_.pixels.reset(new (
            std::nothrow) QRgb[static_cast<std::size_t>(width) * static_cast<std::size_t>(height)]);
        if (!out_.pixels) {
            return false;
        }
        out_.width = width;
        out_.height = height;
        return true;
    }
    JSAMPROW row(int y) override
    {
        const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(out_.width);
        return reinterpret_cast<JSAMPROW>(out_.pixels.get() + at);
    }

private:
    JpegRows& out_;
};

struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    const DecodeRequest* request = nullptr; // whose stop ends the decode between scans too
};

// Everything that must outlive a longjmp: the function that calls setjmp holds no
// object of its own, so no destructor is ever skipped and no local is left
// indeterminate.
struct Session {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    Rows* rows = nullptr;
    // Inks are turned into the screen's colours as they are read, which only the main thread
    // may ask for; a reader on another thread takes no CMYK.
    bool inks_allowed = true;
    JpegMarkers markers;
    ExifFacts facts; // read from the Exif block once the header is read
    bool cmyk = false;
    bool grey = false;
    std::unique_ptr<CmykToScreen> inks; // from the file's CMYK profile, where it has one
    DecodeRequest request;
    QSize cover;   // as stored, not turned upright
    QSize natural; // likewise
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

// Between scans and passes: a progressive JPEG does most of its work before any row is out.
void limit_scans(j_common_ptr cinfo)
{
    const auto* errors = reinterpret_cast<const ErrorManager*>(cinfo->err);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > max_scans ||
        (errors->request != nullptr && errors->request->stopped())) {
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

// Whether pixels of the natural size, reduced so that each held pixel stands for reduction x
// reduction of them, still cover the size wanted (both as stored). Judged on the whole natural
// pixels each held pixel stands for, not on libjpeg's output size, whose last pixel of a side
// may stand for fewer.
bool covers_reduced(QSize natural, QSize cover, int reduction)
{
    return std::int64_t{natural.width()} >= std::int64_t{cover.width()} * reduction &&
           std::int64_t{natural.height()} >= std::int64_t{cover.height()} * reduction;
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
    for (unsigned denominator = 8; denominator > base; denominator /= 2) {
        const auto reduction = static_cast<int>(denominator / base);
        if (covers_reduced(s.natural, s.cover, reduction)) {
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

// The file's ICC profile, or its Exif block's word for Adobe RGB; none when neither is whole.
ColourDescription colour_of(const Session& s)
{
    return colour_of(s.markers, s.facts.adobe_rgb);
}

bool run_decoder(Session& s, std::span<const std::uint8_t> bytes)
{
    j_decompress_ptr cinfo = &s.cinfo;
    cinfo->err = jpeg_std_error(&s.errors.pub);
    s.errors.pub.error_exit = jump_out;
    s.errors.request = &s.request;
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
    keep_markers(cinfo, s.markers);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    // Checked before libjpeg or Qt allocate anything of picture size.
    if (!choose_scale(cinfo)) {
        return false;
    }
    s.facts = exif_facts(s.markers.exif);
    if (s.facts.orientation >= 5) {
        s.cover.transpose(); // shown turned a quarter
    }
    reduce_to_cover(cinfo, s);
    // libjpeg turns gray and YCbCr into RGB, and YCCK into CMYK, but not CMYK into RGB.
    const bool cmyk = cinfo->num_components == 4;
    if (cmyk && !s.inks_allowed) {
        return false;
    }
    cinfo->out_color_space = cmyk ? JCS_CMYK : qrgb_layout;
    s.cmyk = cmyk;
    s.grey = cinfo->jpeg_color_space == JCS_GRAYSCALE;

    jpeg_start_decompress(cinfo);
    if (!s.rows->make(static_cast<int>(cinfo->output_width),
                      static_cast<int>(cinfo->output_height))) {
        return false;
    }
    const JDIMENSION width = cinfo->output_width;
    JSAMPARRAY cmyk_row = cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                             JPOOL_IMAGE, width * 4, 1)
                               : nullptr;
    const bool inverted = cinfo->saw_Adobe_marker != 0;
    if (cmyk) {
        s.inks = CmykToScreen::make(colour_of(s).icc, inverted, s.request.screen);
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW out = s.rows->row(static_cast<int>(cinfo->output_scanline));
        if (s.request.stopped() || jpeg_read_scanlines(cinfo, cmyk ? cmyk_row : &out, 1) != 1) {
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

// The picture upright, with the step into the screen's colours that its file describes; none
// where the colours are the screen's already.
StoredPicture finished(QImage image, int orientation, bool in_screen_colours,
                       const ColourDescription& colour, bool grey, const DecodeRequest& request)
{
    StoredPicture picture{upright(std::move(image), orientation), nullptr};
    if (in_screen_colours) {
        return picture;
    }
    return stored_in(std::move(picture.image),
                     ColourStep(colour, grey ? Stored::grey : Stored::rgb, request));
}

} // namespace

ReducedImage decode_jpeg_reduced(std::span<const std::uint8_t> bytes, const DecodeRequest& request)
{
    // libjpeg treats an empty buffer as a fatal error; it never gets one.
    if (bytes.empty()) {
        return {};
    }
    ImageRows rows;
    Session session;
    session.rows = &rows;
    session.cover = request.cover;
    session.request = request;
    if (!run_decoder(session, bytes)) {
        return {};
    }
    // Inks through their profile are in the screen's colours already; the arithmetic of inks
    // without one gives sRGB's numbers.
    const int orientation = session.facts.orientation;
    StoredPicture picture = finished(std::move(rows.image()), orientation, session.inks != nullptr,
                                     session.cmyk ? ColourDescription{} : colour_of(session),
                                     session.grey, session.request);
    return held_reduced(std::move(picture), session.natural, session.reduction, orientation);
}

JpegRows read_jpeg(std::span<const std::uint8_t> bytes)
{
    JpegRows read;
    if (bytes.empty()) {
        return read;
    }
    PlainRows rows(read);
    Session session;
    session.rows = &rows;
    session.inks_allowed = false;
    if (!run_decoder(session, bytes)) {
        return {};
    }
    read.orientation = session.facts.orientation;
    read.grey = session.grey;
    read.colour = colour_of(session);
    return read;
}

bool held_whole(const JpegRows& read, QSize cover)
{
    if (read.orientation >= 5) {
        cover.transpose();
    }
    // Held whole where not even the least reduction, 2, would cover it.
    return cover.isEmpty() || !covers_reduced(QSize(read.width, read.height), cover, 2);
}

ReducedImage decode_jpeg_reduced(JpegRows read, const DecodeRequest& request)
{
    if (!read.pixels) {
        return {};
    }
    // 32-bit rows need no padding: the image takes the read rows as they lie.
    QRgb* rows = read.pixels.get();
    QImage image(
        reinterpret_cast<uchar*>(rows), read.width, read.height,
        static_cast<qsizetype>(read.width) * 4, QImage::Format_RGB32,
        [](void* held) { delete[] static_cast<QRgb*>(held); }, rows);
    if (image.isNull()) {
        return {};
    }
    read.pixels.release(); // the image's now
    const QSize natural = read.orientation >= 5 ? image.size().transposed() : image.size();
    StoredPicture picture =
        finished(std::move(image), read.orientation, false, read.colour, read.grey, request);
    return {std::move(picture.image), natural, 1, {}, std::move(picture.colours)};
}

} // namespace tk
