// AVIF sequences through the photo codecs' module: each frame cut to its clean aperture, then
// turned and mirrored as the container says.
#include "tests/support/fixtures.h"
#include "toolkit/imaging/codecs/codecs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixtures::AvifTransforms;
using fixtures::Bytes;
using fixtures::Pixels;

constexpr int block = 16;

// 4 x 3 blocks of 16 pixels, each its own colour, so that any cut, turn or mirror shows; the
// colours run the other way round when reversed.
Pixels blocks(bool reversed)
{
    static constexpr std::uint32_t colours[] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00,
                                                0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x000000,
                                                0xFF8000, 0x800080, 0x808080, 0x008080};
    Pixels picture{4 * block, 3 * block, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int index = y / block * 4 + x / block;
            picture.rgb.push_back(colours[reversed ? 11 - index : index]);
        }
    }
    return picture;
}

// The picture as the transforms show it; a crop that reaches past the picture is none.
Pixels shown(const Pixels& stored, const AvifTransforms& t)
{
    Pixels picture = stored;
    if (t.crop_width > 0 && t.crop_x + t.crop_width <= stored.width &&
        t.crop_y + t.crop_height <= stored.height) {
        picture = {t.crop_width, t.crop_height, {}};
        for (int y = 0; y < t.crop_height; ++y) {
            for (int x = 0; x < t.crop_width; ++x) {
                picture.rgb.push_back(stored.at(t.crop_x + x, t.crop_y + y));
            }
        }
    }
    for (int turn = 0; turn < t.rotation; ++turn) { // a quarter anticlockwise
        Pixels turned{picture.height, picture.width, {}};
        for (int y = 0; y < turned.height; ++y) {
            for (int x = 0; x < turned.width; ++x) {
                turned.rgb.push_back(picture.at(picture.width - 1 - y, x));
            }
        }
        picture = turned;
    }
    if (t.mirror >= 0) {
        Pixels mirrored{picture.width, picture.height, {}};
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                mirrored.rgb.push_back(t.mirror == 0 ? picture.at(x, picture.height - 1 - y)
                                                     : picture.at(picture.width - 1 - x, y));
            }
        }
        picture = mirrored;
    }
    return picture;
}

// The frame holds the expected picture, block for block (AV1 is lossy).
void expect_frame(const QImage& frame, const Pixels& expected)
{
    ASSERT_EQ(frame.width(), expected.width);
    ASSERT_EQ(frame.height(), expected.height);
    for (int y = block / 2; y < expected.height; y += block) {
        for (int x = block / 2; x < expected.width; x += block) {
            const auto pixel = static_cast<std::uint32_t>(frame.pixel(x, y)) & 0xFFFFFFU;
            EXPECT_LE(fixtures::channel_gap(pixel, expected.at(x, y)), 40)
                << "block at " << x << "," << y << std::hex << ": " << pixel << " for "
                << expected.at(x, y);
        }
    }
}

TEST(AvifSequences, FramesAreCutTurnedAndMirroredInTheContainersOrder)
{
    std::string why;
    const tk::PhotoCodecs* codecs = tk::load_photo_codecs(TAVELIN_TEST_PHOTO_CODECS, why);
    ASSERT_NE(codecs, nullptr) << why;
    const Pixels first = blocks(false);
    const Pixels second = blocks(true);
    const struct {
        const char* what;
        AvifTransforms transforms;
    } cases[] = {
        {"as stored", {}},
        {"turned a quarter", {.rotation = 1}},
        {"turned a half", {.rotation = 2}},
        {"turned three quarters", {.rotation = 3}},
        {"top and bottom exchanged", {.mirror = 0}},
        {"left and right exchanged", {.mirror = 1}},
        {"turned, then mirrored", {.rotation = 1, .mirror = 0}},
        {"cut", {.crop_x = 16, .crop_y = 16, .crop_width = 48, .crop_height = 32}},
        {"cut, turned and mirrored", {16, 0, 32, 48, 3, 1}},
        // Past the frame: no clean aperture, the whole frame.
        {"cut past the frame", {.crop_x = 32, .crop_width = 48, .crop_height = 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes sequence = fixtures::avif_sequence({first, second}, 40, c.transforms);
        expect_frame(codecs->decode_avif(sequence, {}), shown(first, c.transforms));
        const std::unique_ptr<tk::FramePlayer> player = codecs->play_avif(sequence, {});
        ASSERT_NE(player, nullptr);
        int delay_ms = 0;
        expect_frame(player->next(delay_ms), shown(first, c.transforms));
        expect_frame(player->next(delay_ms), shown(second, c.transforms));
    }
}

// libavif 0.11 gives no count of repetitions: the player starts again after the last frame,
// round after round.
TEST(AvifSequences, PlayOverAgainAfterTheLastFrame)
{
    std::string why;
    const tk::PhotoCodecs* codecs = tk::load_photo_codecs(TAVELIN_TEST_PHOTO_CODECS, why);
    ASSERT_NE(codecs, nullptr) << why;
    const Pixels first = blocks(false);
    const Pixels second = blocks(true);
    const Bytes sequence = fixtures::avif_sequence({first, second}, 40);
    const std::unique_ptr<tk::FramePlayer> player = codecs->play_avif(sequence, {});
    ASSERT_NE(player, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int delay_ms = 0;
        expect_frame(player->next(delay_ms), first);
        expect_frame(player->next(delay_ms), second);
    }
}

} // namespace
