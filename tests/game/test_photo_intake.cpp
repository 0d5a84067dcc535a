// Photos as phones, cameras and browsers save them, through the real intake: every format
// in every orientation, and damaged or oversized files of each.
#include "tests/game/fixture.h"
#include "tests/game/pictures.h"
#include "tests/support/fixtures.h"

#include "picture/intake.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace tavelin_test {
namespace {

using fixtures::Bytes;

constexpr int block = 16;
constexpr int columns = 4;
constexpr int rows = 3;

// Far apart from each other, so that a lossy codec's error never makes one look like another.
const std::vector<std::uint32_t> colours = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00,
                                            0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x000000,
                                            0xFF8000, 0x800080, 0x808080, 0x008080};

// The picture as a viewer shows it: 4 x 3 blocks, each its own colour, so that its top, its
// left and any turn or mirror show.
Pixels shown_picture()
{
    Pixels picture{columns * block, rows * block, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.rgb.push_back(
                colours[static_cast<std::size_t>(y / block * columns + x / block)]);
        }
    }
    return picture;
}

// The pixels a file stores so that the orientation shows them as `shown`: stored (x, y)
// is the shown pixel that the orientation's turn and mirror put there.
Pixels stored_for(const Pixels& shown, int orientation)
{
    const int w = shown.width;
    const int h = shown.height;
    const bool transposed = orientation >= 5 && orientation <= 8;
    Pixels stored{transposed ? h : w, transposed ? w : h, {}};
    for (int y = 0; y < stored.height; ++y) {
        for (int x = 0; x < stored.width; ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = w - 1 - y;
                sy = x;
                break;
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case 8:
                sx = y;
                sy = h - 1 - x;
                break;
            default:
                break;
            }
            stored.rgb.push_back(shown.at(sx, sy));
        }
    }
    return stored;
}

struct PhotoFormat {
    const char* name;
    std::function<Bytes(const Pixels& stored, int orientation)> make;
    int tolerance; // per channel, at the middle of each block
};

std::vector<PhotoFormat> photo_formats()
{
    using fixtures::with_exif_orientation;
    return {
        {"JPEG, Exif in APP1",
         [](const Pixels& p, int o) {
             return with_exif_orientation(fixtures::jpeg(p, fixtures::Jpeg::baseline), o);
         },
         12},
        {"PNG, eXIf chunk",
         [](const Pixels& p, int o) {
             return with_exif_orientation(fixtures::png(p, fixtures::Png::rgb), o);
         },
         0},
        {"WebP, EXIF chunk",
         [](const Pixels& p, int o) { return with_exif_orientation(fixtures::webp(p), o); }, 0},
        {"HEIC, the container's rotation and mirror",
         [](const Pixels& p, int o) { return fixtures::heif(p, fixtures::HeifCodec::hevc, o); },
         40},
        {"AVIF, the container's rotation and mirror",
         [](const Pixels& p, int o) { return fixtures::heif(p, fixtures::HeifCodec::av1, o); }, 40},
        {"JPEG XL, the codestream's orientation",
         [](const Pixels& p, int o) { return fixtures::jxl(p, o); }, 0},
    };
}

class PhotoIntakeTest : public WindowTest {
protected:
    void take(const Bytes& bytes) { picture::take_picture(tk::PictureBytes(bytes)); }

    // The work canvas holds the shown picture at its size, block for block.
    void expect_shown(const Pixels& shown, int tolerance)
    {
        ASSERT_EQ(tk::get_int(ids::画板1, Property::width), shown.width);
        ASSERT_EQ(tk::get_int(ids::画板1, Property::height), shown.height);
        const Pixels canvas = tk::testing::backing(ids::画板1);
        for (int y = block / 2; y < shown.height; y += block) {
            for (int x = block / 2; x < shown.width; x += block) {
                EXPECT_LE(fixtures::channel_gap(canvas.at(x, y), shown.at(x, y)), tolerance)
                    << "block at " << x << "," << y << std::hex << ": " << canvas.at(x, y)
                    << " for " << shown.at(x, y);
            }
        }
    }

    void expect_refused()
    {
        EXPECT_EQ(tk::get_int(ids::画板1, Property::width), 0);
        EXPECT_EQ(tk::get_int(ids::画板1, Property::height), 0);
        EXPECT_TRUE(tk::get_property(ids::参考图片图片框, Property::picture).picture().empty());
    }
};

TEST_F(PhotoIntakeTest, EveryFormatInEveryOrientationIsDealtUpright)
{
    start_program();
    const Pixels shown = shown_picture();
    for (const PhotoFormat& format : photo_formats()) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << format.name << ", orientation " << orientation);
            take(format.make(stored_for(shown, orientation), orientation));
            expect_shown(shown, format.tolerance);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

// An orientation outside 1 to 8 says nothing: the picture is dealt as stored.
TEST_F(PhotoIntakeTest, AnOrientationOutOfRangeLeavesThePictureAsStored)
{
    start_program();
    const Pixels stored = shown_picture();
    const Bytes jpeg = fixtures::jpeg(stored, fixtures::Jpeg::baseline);
    for (const int orientation : {0, 9, 12336, 0xFFFF}) {
        SCOPED_TRACE(orientation);
        take(fixtures::with_exif_orientation(jpeg, orientation));
        expect_shown(stored, 12);
    }
}

// A file cut in half, and a header claiming 60,000 x 60,000, are passed over as any
// undecodable file: no canvas, no reference picture, no message.
TEST_F(PhotoIntakeTest, CutAndOversizedFilesOfEachFormatAreRefused)
{
    start_program();
    const Pixels picture = shown_picture();
    const auto half = [](Bytes bytes) {
        bytes.resize(bytes.size() / 2);
        return bytes;
    };
    const Bytes heic = fixtures::heif(picture, fixtures::HeifCodec::hevc);
    const Bytes avif = fixtures::heif(picture, fixtures::HeifCodec::av1);
    const Bytes webp = fixtures::webp(picture);
    const Bytes jxl = fixtures::jxl(picture);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"HEIC cut in half", half(heic)},
        {"AVIF cut in half", half(avif)},
        {"WebP cut in half", half(webp)},
        {"JPEG XL cut in half", half(jxl)},
        {"HEIC claiming 60000 x 60000", fixtures::claim_heif_size(heic, 60000, 60000)},
        {"AVIF claiming 60000 x 60000", fixtures::claim_heif_size(avif, 60000, 60000)},
        {"WebP claiming 60000 x 60000", fixtures::claim_webp_size(webp, 60000, 60000)},
        {"JPEG XL claiming 60000 x 60000", fixtures::jxl_header(60000, 60000)},
        {"JPEG claiming 60000 x 60000",
         fixtures::claim_jpeg_size(fixtures::jpeg(picture, fixtures::Jpeg::baseline), 60000,
                                   60000)},
        {"PNG claiming 60000 x 60000",
         fixtures::claim_png_size(fixtures::png(picture, fixtures::Png::rgb), 60000, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        take(c.bytes);
        expect_refused();
        take(fixtures::png(picture, fixtures::Png::rgb)); // a picture between, so none is equal
    }
    EXPECT_TRUE(boxes.empty());
}

// The reference picture plays an animated WebP or AVIF at its own timing; the tiles hold the
// first frame.
TEST_F(PhotoIntakeTest, AnimationsPlayInTheReferencePicture)
{
    constexpr std::uint32_t red = 0xFF0000;
    constexpr std::uint32_t blue = 0x0000FF;
    const std::vector<Pixels> frames{fixtures::solid(32, 40, red), fixtures::solid(32, 40, blue)};
    const struct {
        const char* what;
        Bytes bytes;
        int tolerance;
    } animations[] = {
        {"WebP", fixtures::webp_animation(frames, 60), 0},
        {"AVIF sequence", fixtures::avif_sequence(frames, 60), 24},
    };
    start_program();
    const auto near = [](const Pixels& shown, std::uint32_t rgb, int tolerance) {
        return !shown.rgb.empty() && std::ranges::all_of(shown.rgb, [&](std::uint32_t pixel) {
            return fixtures::channel_gap(pixel, rgb) <= tolerance;
        });
    };
    for (const auto& animation : animations) {
        SCOPED_TRACE(animation.what);
        take(animation.bytes);
        const Pixels tile =
            tk::testing::decode(tk::get_property(ids::图片框1, Property::picture).picture());
        EXPECT_TRUE(near(tile, red, animation.tolerance));
        EXPECT_TRUE(near(tk::testing::grab(ids::参考图片图片框), red, animation.tolerance));

        bool second_frame_shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!second_frame_shown && std::chrono::steady_clock::now() < deadline) {
            tk::process_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            second_frame_shown =
                near(tk::testing::grab(ids::参考图片图片框), blue, animation.tolerance);
        }
        EXPECT_TRUE(second_frame_shown);
    }
}

} // namespace
} // namespace tavelin_test
