// The corpus's own account of its files, as rules over their paths, and its recorded sizes.
#include "tests/hostile/corpus_catalogue.h"

#include <fnmatch.h>

#include <array>
#include <fstream>
#include <regex>

namespace hostile {

namespace {

// One line of the catalogue: a glob over the file's path relative to the corpus, the verdict it
// gives, and for cannot_deal the reason that classify hands back in the Entry.
struct Rule {
    // classify calls fnmatch with flags 0. A leading dot in a name is therefore not special.
    // Matching is case-sensitive, so "exiv2/issue_9292_sony_6_right_top.HIF" has to be spelled
    // with its upper-case extension.
    const char* pattern; // fnmatch(3), where '*' also matches '/'
    Verdict verdict;
    // Left empty by every rule except the cannot_deal ones. The gate prints it when a file so
    // listed turns out to be dealt, so the entry can be taken off.
    std::string_view reason = {};
};

// Each reason is a string_view over a string literal, which has static storage. The reason that
// classify returns in an Entry therefore stays valid for the life of the program, and several
// rules can share one text.
constexpr std::string_view twelve_bit =
    "12-bit samples: the 8-bit libjpeg-turbo 2.1 that we decode with has no 12-bit path";
constexpr std::string_view lossless =
    "lossless JPEG (SOF3), which libjpeg-turbo 2.1 does not implement";
constexpr std::string_view tables_only =
    "an abbreviated datastream of tables only: it holds no image";
constexpr std::string_view cursor_entry_too_short =
    "a 1 x 4 cursor whose directory entry gives 8 bytes for its 40-byte bitmap header; "
    "entries are checked against their stated size, so the cursor is refused";
constexpr std::string_view qt_bmp_bitfields =
    "16-bit BMP with 4-bit alpha bitfields, which Qt 6.4's BMP reader refuses";
constexpr std::string_view qt_bmp_rle24 = "OS/2 RLE24 compression, which Qt 6.4's BMP reader lacks";
// One reason covers about a dozen rules, from exact file names to whole folders such as the
// sequence corpus.
constexpr std::string_view heif_newer =
    "a HEIF coding newer than libheif 1.15 (H.264, JPEG, JPEG 2000, H.266, uncompressed, "
    "generic compression, the 'mini' box or an image sequence)";
constexpr std::string_view jxl_too_new =
    "a picture that libjxl 0.7 refuses (too many pixels under splines; a 64-bit box size)";

// The first rule whose pattern matches decides, so the exceptions within a folder come
// before the rule for the rest of it. A file that no rule names is malformed, a crash
// reproducer or of a kind that may be shown or refused alike.
constexpr auto rules = std::to_array<Rule>({
    // Texts that come with the pictures: licences, readmes, checksums, the result tables.
    {"*.txt", Verdict::refuse},
    {"*.md", Verdict::refuse},
    {"*.md5", Verdict::refuse},
    {"*.tsv", Verdict::refuse},
    {"*/LICENSE*", Verdict::refuse},
    {"*/COPYING", Verdict::refuse},
    // Formats we do not decode, some of which Qt would take by content.
    {"wuffs/*.tiff", Verdict::refuse},
    {"wuffs/*.ppm", Verdict::refuse},
    {"wuffs/*.pgm", Verdict::refuse},
    {"wuffs/*.tga", Verdict::refuse},
    {"wuffs/*.wbmp", Verdict::refuse},
    {"wuffs/*.qoi", Verdict::refuse},
    {"pillow/timeout-6646305047838720", Verdict::refuse}, // a TIFF
    {"pillow/hopper.dcx", Verdict::refuse},               // a multi-page PCX container
    {"qtqa-fuzzing/xbm/*", Verdict::refuse},
    {"qtqa-fuzzing/xpm/*", Verdict::refuse},
    {"qtqa-fuzzing/tga/*", Verdict::refuse},
    {"qtqa-fuzzing/tiff/*", Verdict::refuse},
    {"qtqa-fuzzing/icns/*", Verdict::refuse},

    // Valid pictures of variants we do not decode: kept out of the dealing check.
    {"libjpeg-turbo/monkey12.jpg", Verdict::cannot_deal, twelve_bit},
    {"libjpeg-turbo-seed-corpora/bugs/decompress/12bit/*", Verdict::cannot_deal, twelve_bit},
    {"libjpeg-turbo-seed-corpora/bugs/decompress/lossless/*", Verdict::cannot_deal, lossless},
    {"libjpeg-turbo-seed-corpora/bugs/decompress/8bit/8x8_420_tables.jpg", Verdict::cannot_deal,
     tables_only},
    {"pillow/mask_1.cur", Verdict::cannot_deal, cursor_entry_too_short},
    {"pillow/mask_L.cur", Verdict::cannot_deal, cursor_entry_too_short},
    {"image-rs/images/bmp/images/V3_A4_R4_G4_B4.bmp", Verdict::cannot_deal, qt_bmp_bitfields},
    {"image-rs/images/bmp/images/rgb24rle24.bmp", Verdict::cannot_deal, qt_bmp_rle24},
    {"libheif/fuzzing/data/corpus/avc32.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/corpus/j2k32.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/corpus/jpeg32.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/corpus/vvc32.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/corpus/unci32.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/corpus/uncompressed_*", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/corpus/rgb_generic_compressed_*", Verdict::cannot_deal, heif_newer},
    {"libheif/*-mini.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/tests/data/lightning_mini.heif", Verdict::cannot_deal, heif_newer},
    {"libheif/tests/data/simple_osm_tile_alpha.avif", Verdict::cannot_deal, heif_newer},
    {"libheif/fuzzing/data/sequence_corpus/*", Verdict::cannot_deal, heif_newer},
    {"libjxl-testdata/jxl/splines.jxl", Verdict::cannot_deal, jxl_too_new},
    {"libjxl-testdata/jxl/boxes/square-extended-size-container.jxl", Verdict::cannot_deal,
     jxl_too_new},
    // Over the limits on purpose: 17000 x 17000 claimed in 1.3 KB.
    {"libvips/17000x17000.avif", Verdict::refuse},

    // Valid pictures.
    {"pngsuite/x*", Verdict::either},
    {"pngsuite/*.png", Verdict::deal},
    {"bmpsuite/g/*", Verdict::deal},
    {"wuffs/*.truncated.*", Verdict::either},
    {"wuffs/artificial-*", Verdict::either},
    {"wuffs/hippopotamus.*", Verdict::deal},
    {"wuffs/peacock.*", Verdict::deal},
    {"wuffs/hat.*", Verdict::deal},
    {"wuffs/bricks-*", Verdict::deal},
    {"wuffs/hibiscus.*", Verdict::deal},
    {"wuffs/harvesters.*", Verdict::deal},
    {"wuffs/pjw-thumbnail.*", Verdict::deal},
    {"wuffs/mona-lisa.*", Verdict::deal},
    {"wuffs/muybridge.gif", Verdict::deal},
    {"wuffs/gifplayer-muybridge.gif", Verdict::deal},
    {"wuffs/animated-red-blue.*", Verdict::deal}, // the .apng is a PNG: its first frame
    {"wuffs/red-blue-gradient.*", Verdict::deal},
    {"wuffs/checkerboard.*", Verdict::deal},
    {"wuffs/36.png", Verdict::deal},
    {"wuffs/49.png", Verdict::deal},
    {"libjpeg-turbo/*", Verdict::deal},
    {"libjpeg-turbo-seed-corpora/bugs/decompress/8bit/*", Verdict::deal},
    {"pillow/odd_stride.pcx", Verdict::deal},
    {"pillow/p_4_planes.pcx", Verdict::deal},
    {"pillow/pil184.pcx", Verdict::deal},
    {"pillow/hopper_unexpected.ico", Verdict::either},
    {"pillow/hopper*.ico", Verdict::deal},
    {"pillow/pillow.ico", Verdict::deal},
    {"pillow/python.ico", Verdict::deal},
    {"pillow/black_and_white.ico", Verdict::deal},
    {"pillow/deerstalker.cur", Verdict::deal},
    {"pillow/hopper.gif", Verdict::deal},
    {"pillow/iss634.gif", Verdict::deal},
    {"pillow/missing_background.gif", Verdict::deal},
    {"pillow/issue_2811.gif", Verdict::deal},
    {"pillow/hopper_zero_comment_subblocks.gif", Verdict::deal},
    {"pillow/hopper.bmp", Verdict::deal},
    {"pillow/hopper_rle8.bmp", Verdict::deal},
    {"pillow/hopper_rle8_grayscale.bmp", Verdict::deal},
    {"pillow/hopper.png", Verdict::deal},
    {"pillow/palette_negative.png", Verdict::deal},
    {"pillow/hopper.jpg", Verdict::deal},
    {"pillow/pil_sample_cmyk.jpg", Verdict::deal},
    {"pillow/broken_exif_dpi.jpg", Verdict::deal}, // broken Exif, sound pixels
    {"pillow/exif-dpi-zerodivision.jpg", Verdict::deal},
    {"pillow/photoshop-200dpi-broken.jpg", Verdict::deal},
    {"image-rs/images/bmp/images/lenient/*", Verdict::either},
    {"image-rs/images/bmp/*", Verdict::deal},
    {"image-rs/images/gif/anim/oob.gif", Verdict::either},
    {"image-rs/images/gif/*issue_1455_*", Verdict::either},
    {"image-rs/images/gif/*", Verdict::deal},
    {"image-rs/images/ico/images/truncated_mask_32bpp.ico", Verdict::either},
    {"image-rs/images/ico/images/lenient-bpp.ico", Verdict::either},
    {"image-rs/images/ico/*", Verdict::deal},
    {"image-rs/images/pcx/*", Verdict::deal},
    {"handmade/png_named.bmp", Verdict::deal},
    {"handmade/gif_10000_frames_1x1.gif", Verdict::deal},
    {"qtqa-fuzzing/png/new.png", Verdict::deal}, // a small seed among crash reproducers

    // Photos with an orientation, WebP, HEIF, AVIF and JPEG XL. Broken Exif blocks in
    // sound pictures are dealt as stored.
    {"exif-orientation/*", Verdict::deal},
    {"goexif/samples/*", Verdict::deal},
    {"goexif/corrupt/infinite_loop_exif.jpg", Verdict::deal},
    {"pillow-exif/*.jpg", Verdict::deal},
    {"exiv2/exiv2-bug443.jpg", Verdict::deal},
    {"exiv2/exiv2-bug479.jpg", Verdict::deal},
    {"exiv2/exiv2-bug495.jpg", Verdict::deal},
    {"exiv2/exiv2-bug855.jpg", Verdict::deal},
    {"exiv2/exiv2-bug1080.jpg", Verdict::deal},
    {"exiv2/Stonehenge.heic", Verdict::deal},
    {"exiv2/issue_9292_sony_6_right_top.HIF", Verdict::deal},
    {"exiv2/issue_2233_poc1.jxl", Verdict::deal},
    {"exiv2/avif_exif_xmp.avif", Verdict::deal},
    {"pillow-webp/*.webp", Verdict::deal},
    {"libwebp-test-data/*.webp", Verdict::deal},
    {"image-rs-webp/images/*", Verdict::deal},
    {"libvips/*", Verdict::deal},
    {"pillow-avif/*.avif*", Verdict::deal},
    {"pillow-avif/hopper.heif", Verdict::deal},
    {"libavif/sofa_grid1x5_420_dimg_repeat.avif", Verdict::either},
    {"libavif/color_grid_alpha_grid_tile_shared_in_dimg.avif", Verdict::either},
    {"libavif/abc_color_irot_alpha_NOirot.avif", Verdict::either},
    {"libavif/alpha_noispe.avif", Verdict::either},
    {"libavif/draw_points_idat_metasize0.avif", Verdict::either},
    {"libavif/supported_gainmap_writer_version_with_extra_bytes.avif", Verdict::either},
    {"libavif/seine_sdr_gainmap_gammazero.avif", Verdict::either},
    {"libavif/colors-animated-8bpc-audio.avif", Verdict::either},
    {"libavif/poc_b_506387278.avif", Verdict::either},
    {"libavif/*.avif", Verdict::deal},
    {"libavif/*.jpg", Verdict::deal},
    {"link-u-avif-sample-images/*.avif*", Verdict::deal},
    {"kimageformats/*", Verdict::deal},
    {"libheif/fuzzing/data/corpus/colors-*", Verdict::deal},
    {"libheif/fuzzing/data/corpus/hevc32.heif", Verdict::deal},
    {"libheif/fuzzing/data/corpus/avif32.heif", Verdict::deal},
    {"libheif/tests/data/*", Verdict::deal},
    {"pillow-heif/heif/*", Verdict::deal},
    {"pillow-heif/heif_other/*", Verdict::deal},
    {"libjxl-conformance/*", Verdict::deal},
    {"libjxl-testdata/jxl/*", Verdict::deal},
});

// Gives the first match of pattern anywhere in text as a size. Group 1 is the width and group 2
// the height, so each pattern passed in needs at least two capture groups. For example,
// "hdr=(\d+)x(\d+)" on "hdr=640x480 | JPEG OK 640x480" gives 640 x 480.
std::optional<Size> size_after(const std::string& text, const std::regex& pattern)
{
    // The match refers into text, which the caller's reference keeps alive until the size is
    // built.
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) {
        return std::nullopt;
    }
    // The groups are digits only, so stoi never sees other characters. A number too large for int
    // makes it throw std::out_of_range.
    return Size{std::stoi(match[1].str()), std::stoi(match[2].str())};
}

// Reads "path<TAB>...": the size where the line records a decoded picture.
void read_table(const std::filesystem::path& table, const std::regex& decoded,
                const std::regex& size, std::map<std::string, Size>& sizes)
{
    // A missing table fails to open, getline then returns false at once, and the table adds
    // nothing. measured_sizes can then come back empty, which the gate asserts against.
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        // The path is everything before the first tab, and it is also the key the gate looks up.
        const auto tab = line.find('\t');
        // Header comments, lines without a path column, and lines whose status does not show a
        // decode are all passed over.
        if (line.starts_with('#') || tab == std::string::npos ||
            !std::regex_search(line, decoded)) {
            continue;
        }
        // A decoded line with no size on it records nothing.
        if (const auto found = size_after(line, size)) {
            // try_emplace keeps the first size seen for a path, and later ones are dropped. This
            // is how an earlier table, or an earlier line in the same table, takes precedence.
            sizes.try_emplace(line.substr(0, tab), *found);
        }
    }
}

// The photo formats' table: "WxH ...; exif 0x0112=N" from PIL, whose size is the stored one
// (orientations 5 to 8 swap its sides when shown), "image: WxH" from heif-convert and
// "pixels. W x H" from djxl, whose sizes are those shown.
void read_photo_table(const std::filesystem::path& table, std::map<std::string, Size>& sizes)
{
    // Groups 1 and 2 are the stored width and height, and group 3 is the Exif orientation as
    // written. Because group 3 is \w+, it may be a word rather than a digit.
    const std::regex stored(R"(\tok\t(\d+)x(\d+) .*exif 0x0112=(\w+))");
    // Only one alternative can match. Groups 1 and 2 hold heif-convert's size, and groups 3 and 4
    // hold djxl's.
    const std::regex shown(R"(\tok\t(?:image: (\d+)x(\d+)|Decoded to pixels\. (\d+) x (\d+)))");
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        std::smatch match;
        if (tab == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, tab);
        // PIL's form is tried first. Only lines it does not match are read as sizes that are
        // already shown.
        if (std::regex_search(line, match, stored)) {
            const std::string orientation = match[3].str();
            // This compares strings. The length check leaves only the single characters '5' to
            // '8', so "10", "5a" or "Unknown" count as not turned.
            const bool turned = orientation >= "5" && orientation <= "8" && orientation.size() == 1;
            const Size size{std::stoi(match[1].str()), std::stoi(match[2].str())};
            // For example, a stored 4000 x 3000 with orientation 6 is recorded as 3000 x 4000, the
            // size it is shown at.
            sizes.try_emplace(name, turned ? Size{size.height, size.width} : size);
        } else if (std::regex_search(line, match, shown)) {
            // For "Decoded to pixels. 800 x 600", group 1 did not take part in the match, so first
            // is 3 and the size is 800 x 600.
            const int first = match[1].matched ? 1 : 3;
            sizes.try_emplace(
                name, Size{std::stoi(match[first].str()), std::stoi(match[first + 1].str())});
        }
    }
}

} // namespace

// Scans the rules in order and returns the first match, so the order of the table is the whole
// logic. The path must be relative to the corpus and use '/' separators, because the patterns
// start at a corpus folder. A path that no rule matches gets either, with no reason.
Entry classify(std::string_view relative_path)
{
    // fnmatch needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string path(relative_path);
    for (const Rule& rule : rules) {
        // fnmatch returns 0 only on a match. Any other value, an error included, moves on to the
        // next rule.
        if (::fnmatch(rule.pattern, path.c_str(), 0) == 0) {
            return {rule.verdict, rule.reason};
        }
    }
    // This is the same value as a default-constructed Entry.
    return {Verdict::either, {}};
}

// The order of the three reads sets the precedence between tables, since the first size stored for
// a path is kept.
std::map<std::string, Size> measured_sizes(const std::filesystem::path& corpus)
{
    // The keys are paths exactly as the tables write them. They have to equal fs::relative(file,
    // corpus).string() for the gate to find them.
    std::map<std::string, Size> sizes;
    // "hdr=WxH ... | JPEG OK WxH" or "hdr=WxH | ... | PNG OK".
    read_table(corpus / "MEASURED-libjpeg-libpng-guarded.tsv", std::regex(R"((JPEG|PNG) OK)"),
               std::regex(R"(hdr=(\d+)x(\d+))"), sizes);
    // "ok=1 img=WxH".
    read_table(corpus / "MEASURED-qt-6.4.2-qimagereader.tsv", std::regex(R"(\bok=1\b)"),
               std::regex(R"(img=(\d+)x(\d+))"), sizes);
    // Read last, so the photo table only supplies sizes for paths that neither libjpeg, libpng nor
    // Qt recorded.
    read_photo_table(corpus / "MEASURED-debian12-exif-heif-avif-webp-jxl.tsv", sizes);
    // Paths that no table records a decode for are simply absent. For those, the gate checks only
    // that the file was dealt, not its size.
    return sizes;
}

} // namespace hostile
