// Inputs that fuzzing found, kept as small cases: each one broke the toolkit when found.
#include "tests/hostile/process_memory.h"
#include "tests/support/fixtures.h"
#include "tests/ui/window_fixture.h"

#include "ids/controls.h"
#include "picture/intake.h"

#include "toolkit/imaging/colour/colour.h"
#include "toolkit/testing/testing.h"
#include "toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

using tk::Kind;
using tk::Property;
using tk::testing::Pixels;

// An 8-bit PCX with one plane, run-length coded, without the 256-colour palette that
// usually follows the pixels; the file is far shorter than such a palette (768 bytes).
std::vector<std::uint8_t> short_paletteless_pcx(int width, int height,
                                                const std::vector<std::uint8_t>& indices)
{
    std::vector<std::uint8_t> file(128, 0);
    file[0] = 0x0A; // manufacturer
    file[1] = 5;    // version
    file[2] = 1;    // run-length coded
    file[3] = 8;    // bits per pixel
    file[8] = static_cast<std::uint8_t>(width - 1);
    file[10] = static_cast<std::uint8_t>(height - 1);
    file[65] = 1; // planes
    file[66] = static_cast<std::uint8_t>(width);
    // Every index below 0xC0 stands for itself, without a run count.
    file.insert(file.end(), indices.begin(), indices.end());
    return file;
}

// Without a palette the indices show as gray levels. The decoder once took the last
// 768 bytes of the file as palette before it knew there was one: past the start of a
// short file (UBSan: pointer overflow in palette_of).
TEST(HostileFuzzFindings, ShortEightBitPcxWithoutPaletteShowsGrayLevels)
{
    const std::vector<std::uint8_t> indices{0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    const std::vector<std::uint8_t> file = short_paletteless_pcx(3, 2, indices);
    ASSERT_LT(file.size(), 768U);
    const Pixels picture = tk::testing::decode(tk::PictureBytes(file.data(), file.size()));
    ASSERT_EQ(picture.width, 3);
    ASSERT_EQ(picture.height, 2);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(picture.rgb[i], indices[i] * 0x010101U) << "pixel " << i;
    }
}

// A PNG of 1 x 1 gray whose second chunk, a text chunk, claims 1.5 GiB of data that the
// file does not hold.
std::vector<std::uint8_t> png_with_oversized_chunk()
{
    return {
        0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, // signature
        0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',  // IHDR, 13 bytes:
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, // 1 x 1,
        0x08, 0x00, 0x00, 0x00, 0x00,                   // 8-bit gray
        0x3A, 0x7E, 0x9B, 0x55,                         // CRC
        0x60, 0x00, 0x00, 0x00, 't',  'E',  'X',  't',  // tEXt, 0x60000000 bytes
        'C',  'o',  'm',  'm',  'e',  'n',  't',  0x00, // of which 8 follow
    };
}

// The same PNG as the only entry of an icon.
std::vector<std::uint8_t> icon_of(const std::vector<std::uint8_t>& png)
{
    const auto size = static_cast<std::uint8_t>(png.size());
    std::vector<std::uint8_t> file{
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, // an icon of one entry:
        0x01, 0x01, 0x00, 0x00,             // 1 x 1, no palette
        0x01, 0x00, 0x20, 0x00,             // 1 plane, 32 bits
        size, 0x00, 0x00, 0x00,             // the PNG's size
        0x16, 0x00, 0x00, 0x00,             // at offset 22
    };
    file.insert(file.end(), png.begin(), png.end());
    return file;
}

// libpng allocates a chunk's stated size before it reads the chunk: 49 bytes made it take
// 1.5 GiB and most of a second (fuzz_load_image, a timeout), directly and through Qt's
// icon reader. A chunk that runs past the end of the file can only be refused.
TEST(HostileFuzzFindings, PngChunkClaimingMoreThanTheFileHoldsIsRefusedUnallocated)
{
    constexpr std::int64_t most = std::int64_t{64} << 20;
    const std::vector<std::uint8_t> png = png_with_oversized_chunk();
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"the PNG", png}, {"the PNG in an icon", icon_of(png)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t before = hostile::resident_bytes();
        const bool measured = hostile::reset_peak();
        EXPECT_EQ(tk::load_image(tk::PictureBytes(c.bytes.data(), c.bytes.size())), 0U);
        if (measured) {
            EXPECT_LT(hostile::peak_resident_bytes() - before, most);
        }
    }
}

// The smallest baseline JPEG: 8-bit gray, a quantisation table of ones, a DC and an AC
// Huffman table of one 1-bit code each (no difference, end of block) and one block of
// data; the frame header claims width x height.
std::vector<std::uint8_t> tiny_jpeg(int width, int height)
{
    const auto high = [](int side) { return static_cast<std::uint8_t>(side >> 8); };
    const auto low = [](int side) { return static_cast<std::uint8_t>(side); };
    std::vector<std::uint8_t> file;
    const auto add = [&file](std::initializer_list<std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) {
            file.push_back(byte);
        }
    };
    add({0xFF, 0xD8});                   // SOI
    add({0xFF, 0xDB, 0x00, 0x43, 0x00}); // DQT: table 0, 64 ones
    file.insert(file.end(), 64, 0x01);
    add({0xFF, 0xC0, 0x00, 0x0B, 0x08, high(height), low(height), high(width), low(width)});
    add({0x01, 0x01, 0x11, 0x00}); // SOF0 goes on: one component, full resolution, table 0
    for (const std::uint8_t table : {0x00, 0x10}) {
        add({0xFF, 0xC4, 0x00, 0x14, table, 0x01}); // DHT: DC or AC table 0, one 1-bit code
        file.insert(file.end(), 15, 0x00);          // and no longer ones,
        add({0x00});                                // standing for 0
    }
    add({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00}); // SOS
    add({0x3F, 0xFF, 0xD9}); // the block: two 0 bits, padded with ones; EOI
    return file;
}

// libjpeg decodes every block of the full-size frame, whatever the reduction: 141 bytes
// that claim 65500 x 65500 kept it busy for a second and took 270 MB, reduced to
// 8188 x 8188 (fuzz_canvas, a timeout). A picture that big at full size is refused.
TEST(HostileFuzzFindings, JpegClaimingFourBillionPixelsIsRefused)
{
    const std::vector<std::uint8_t> small = tiny_jpeg(8, 8);
    const tk::ImageHandle handle = tk::load_image(tk::PictureBytes(small.data(), small.size()));
    ASSERT_NE(handle, 0U) << "the 8 x 8 picture itself does not decode";
    tk::unload_image(handle);

    const std::vector<std::uint8_t> huge = tiny_jpeg(65500, 65500);
    EXPECT_EQ(tk::load_image(tk::PictureBytes(huge.data(), huge.size())), 0U);
}

// Primaries whose chromaticities are no colours, and primaries that span no colours.
struct OddPrimaries {
    const char* what;
    std::array<double, 8> xy; // white, red, green, blue
};
const std::array<OddPrimaries, 5> odd_primaries{{
    {"white with y 0", {0.3127, 0, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06}},
    {"red past x + y = 1", {0.3127, 0.3290, 0.64, 0.43, 0.30, 0.60, 0.15, 0.06}},
    {"green with a negative x", {0.3127, 0.3290, 0.64, 0.33, -0.30, 0.60, 0.15, 0.06}},
    {"white not a number", {NAN, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06}},
    {"red and green alike", {0.3127, 0.3290, 0.64, 0.33, 0.64, 0.33, 0.15, 0.06}},
}};

// Such primaries describe no picture, and leave it as it was. lcms2 built a profile from
// them all the same, whose matrix took white to black or to any colour (fuzz_colour, within
// seconds); and describes() said yes to primaries from which no transform could be built.
TEST(HostileFuzzFindings, PrimariesThatAreNoColoursDescribeNothing)
{
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, 0xFFFFFFFF);
    picture.setPixel(1, 0, 0xFF808080);
    picture.setPixel(2, 0, 0xFF4080C0);
    for (const OddPrimaries& odd : odd_primaries) {
        SCOPED_TRACE(odd.what);
        const tk::ColourDescription description{{}, {odd.xy, 2.2, tk::ToneCurve::power}};
        EXPECT_FALSE(tk::describes(description, tk::Stored::rgb));
        QImage turned = picture.copy();
        tk::to_screen(turned, description, {});
        EXPECT_EQ(turned, picture);
    }
}

// An ICC profile of nothing but its header: a display's, of colours, without a tag. lcms2 opens
// it, but builds no transform from it.
fixtures::Bytes tagless_rgb_profile()
{
    fixtures::Bytes icc(132, 0); // the header, then a tag count of 0
    const auto put = [&icc](std::size_t at, std::string_view text) {
        std::copy(text.begin(), text.end(), icc.begin() + static_cast<std::ptrdiff_t>(at));
    };
    icc[3] = 132;  // size
    icc[8] = 0x04; // version 4
    put(12, "mntr");
    put(16, "RGB ");
    put(20, "XYZ ");
    put(36, "acsp");
    return icc;
}

// describes() answers for the colour step: it said yes to a profile of the picture's colour
// space even where the step could build no transform from it (found reading the step, which
// fuzz_colour's oracles cannot see).
TEST(HostileFuzzFindings, ProfileThatBuildsNoTransformDescribesNothing)
{
    const tk::ColourDescription description{tagless_rgb_profile(), {}};
    EXPECT_FALSE(tk::describes(description, tk::Stored::rgb));
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(0xFF4080C0);
    QImage turned = picture.copy();
    tk::to_screen(turned, description, {});
    EXPECT_EQ(turned, picture);
}

// A cHRM chunk: big-endian numbers in units of 1/100000.
fixtures::Bytes chrm_data(const std::array<double, 8>& xy)
{
    fixtures::Bytes data;
    for (const double value : xy) {
        const auto number = static_cast<std::uint32_t>(std::lround(value * 1e5));
        for (int shift = 24; shift >= 0; shift -= 8) {
            data.push_back(static_cast<std::uint8_t>(number >> shift));
        }
    }
    return data;
}

// A PNG whose cHRM beside its gAMA holds such primaries is shown untagged, as libpng shows it:
// libpng, which checks cHRM, drops the file's description, gAMA included. One whose iCCP holds
// a profile that builds no transform is shown with its gAMA, which libpng applies. The toolkit
// took the gAMA away from libpng for a colour step that made the picture black, took it to
// wild colours, or did nothing.
TEST(HostileFuzzFindings, PngWhoseDescriptionBuildsNoTransformIsShownAsLibpngShowsIt)
{
    Pixels picture = fixtures::solid(3, 1, 0x808080);
    picture.rgb[1] = 0x4080C0;
    picture.rgb[2] = 0xC06020;
    const fixtures::Bytes plain =
        fixtures::without_colour_chunks(fixtures::png(picture, fixtures::Png::rgb));
    // Samples that are light itself (a gamma of 1), far from what sRGB's numbers mean.
    const fixtures::Bytes linear =
        fixtures::with_png_chunk(plain, "gAMA", fixtures::Bytes{0x00, 0x01, 0x86, 0xA0});
    const auto decoded = [](const fixtures::Bytes& file) {
        return tk::testing::decode(tk::PictureBytes(file.data(), file.size())).rgb;
    };
    const std::vector<std::uint32_t> untagged = decoded(plain);
    const std::vector<std::uint32_t> gamma_alone = decoded(linear);
    ASSERT_EQ(untagged.size(), 3U);
    ASSERT_NE(gamma_alone, untagged) << "libpng does not apply the gAMA";
    for (const OddPrimaries& odd : odd_primaries) {
        if (!std::ranges::all_of(odd.xy, [](double value) { return value >= 0; })) {
            continue; // a cHRM holds neither a negative number nor NaN
        }
        SCOPED_TRACE(odd.what);
        EXPECT_EQ(decoded(fixtures::with_png_chunk(linear, "cHRM", chrm_data(odd.xy))), untagged);
    }
    SCOPED_TRACE("a profile without a tag");
    EXPECT_EQ(decoded(fixtures::with_png_icc(linear, tagless_rgb_profile())), gamma_alone);
}

constexpr std::uint32_t window_id = 0x46460001;
constexpr tk::ControlRef source{window_id, 0x101};
constexpr tk::ControlRef target{window_id, 0x102};
constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t blue = 0x0000FF;

const tk::WindowLayout window{
    .id = window_id, .self_control = 0x100, .title = "fuzz findings", .width = 64, .height = 48};
// Two hidden canvases of 40 x 30: a red source and a blue target.
const std::array<tk::ControlEntry, 2> canvases{{
    {.name = "source",
     .kind = Kind::DrawPanel,
     .id = source.control,
     .width = 40,
     .height = 30,
     .shown = false,
     .back_colour = tk::rgb(255, 0, 0),
     .display_mode = tk::DisplayMode::top_left},
    {.name = "target",
     .kind = Kind::DrawPanel,
     .id = target.control,
     .width = 40,
     .height = 30,
     .shown = false,
     .back_colour = tk::rgb(0, 0, 255),
     .display_mode = tk::DisplayMode::top_left},
}};

class HostileCanvasCopy : public ::testing::Test {
protected:
    void SetUp() override { tk::load_window(window, canvases); }
    void TearDown() override { tk::testing::destroy_window_now(); }

    // The target is red inside the rectangle [left, right) x [top, bottom), blue elsewhere.
    static void expect_red_only_in(int left, int top, int right, int bottom)
    {
        const Pixels shown = tk::testing::backing(target);
        ASSERT_EQ(shown.width, 40);
        ASSERT_EQ(shown.height, 30);
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                ASSERT_EQ(shown.at(x, y), inside ? red : blue) << "at " << x << ", " << y;
            }
        }
    }
};

// The copy's far edge, position plus size, lies past INT_MAX: the pixels that exist are
// still copied. The toolkit built a QRect from the int sum, which overflowed (UBSan) and
// made the rectangle empty.
TEST_F(HostileCanvasCopy, SizeReachingPastIntMaxCopiesWhatExists)
{
    const struct {
        const char* what;
        int x, y, width, height, target_x, target_y;
        int left, top, right, bottom; // where the target turns red
    } cases[] = {
        {"width to INT_MAX", 10, 0, INT_MAX, 5, 0, 25, 0, 25, 30, 30},
        {"height to INT_MAX", 0, 20, 3, INT_MAX, 37, 0, 37, 0, 40, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::set_property(target, Property::background_picture, tk::PictureBytes());
        tk::copy_canvas_rect(source, c.x, c.y, c.width, c.height, target, c.target_x, c.target_y);
        expect_red_only_in(c.left, c.top, c.right, c.bottom);
    }
}

// A copy whose rectangle spans the whole target, but whose source lies partly outside the
// source canvas, leaves the target's other pixels as they were. The toolkit started such
// a copy into a target shared with a canvas image from fresh, uninitialised pixels.
TEST_F(HostileCanvasCopy, CopyOverASharedTargetKeepsThePixelsItDoesNotReach)
{
    const tk::PictureBytes earlier = tk::canvas_image(target);
    tk::copy_canvas_rect(source, 20, 10, 40, 30, target, 0, 0);
    expect_red_only_in(0, 0, 20, 20);
    const Pixels kept = tk::testing::decode(earlier);
    EXPECT_EQ(kept.rgb, std::vector<std::uint32_t>(40 * 30, blue));
}

// A copy within one canvas whose two rectangles overlap copies the pixels as they were
// before the copy. Qt copied such rows with memcpy over overlapping memory (ASan:
// memcpy-param-overlap; fuzz_canvas, after 16 minutes), and downwards it wrote rows that it
// had yet to read, so that rows of the area repeated (fuzz_canvas, the model of the copy).
TEST_F(HostileCanvasCopy, CopyWithinOneCanvasOverItselfMovesThePixelsAsTheyWere)
{
    const struct {
        const char* what;
        int width, height, target_x, target_y;
        int right, bottom; // the red block, from (0, 0), after the copy
    } cases[] = {
        {"to the right", 20, 10, 5, 0, 15, 10},
        {"downwards", 20, 20, 0, 5, 10, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tk::set_property(target, Property::background_picture, tk::PictureBytes());
        tk::copy_canvas_rect(source, 0, 0, 10, 10, target, 0, 0);
        expect_red_only_in(0, 0, 10, 10);
        tk::copy_canvas_rect(target, 0, 0, c.width, c.height, target, c.target_x, c.target_y);
        expect_red_only_in(0, 0, c.right, c.bottom);
    }
}

// An AVIF sequence whose frames each ask to show for 34 million seconds: the delay, in
// milliseconds, once overflowed an int (UBSan: float-cast-overflow), which a timer then
// took as any number at all. Such a frame now stays up for a day.
using HostileAnimation = MainWindowTest;

TEST_F(HostileAnimation, AvifFrameAskingForYearsStaysUp)
{
    constexpr std::uint64_t years_ms = 34'113'700'000;
    const std::vector<Pixels> frames{fixtures::solid(32, 40, 0xFF0000),
                                     fixtures::solid(32, 40, 0x0000FF)};
    picture::take_picture(tk::PictureBytes(fixtures::avif_sequence(frames, years_ms)));
    for (int i = 0; i < 30; ++i) {
        tk::process_events();
        const Pixels shown = tk::testing::grab(ids::参考图片图片框);
        ASSERT_FALSE(shown.rgb.empty());
        // The first frame, as AV1 keeps a flat red: red high, blue low.
        ASSERT_GT(fixtures::red(shown.at(16, 20)), 200);
        ASSERT_LT(fixtures::blue(shown.at(16, 20)), 60);
    }
}

} // namespace
