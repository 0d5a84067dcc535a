// Checks shared by the tests of pictures held reduced before a step turns them: a request that
// asks for it however few the pixels, and where the held pixels lie.
#pragma once

#include "tests/support/fixtures.h"

#include "toolkit/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <span>

namespace held_reduced {

// A request for pixels that cover the size, from a picture held reduced however few its pixels:
// the steps turn none of it whole.
inline tk::DecodeRequest at(QSize cover)
{
    return {cover, {}, 1, nullptr, 0};
}

// The file decoded whole and held reduced at 3 to cover the size (as shown, of a picture of
// natural size natural): each held pixel shows, within tolerance, what the whole picture shows
// at the middle of its block, wherever the turn put the blocks that stand for fewer pixels.
inline void expect_placed_as_whole(std::span<const std::uint8_t> file, QSize natural, QSize cover,
                                   int tolerance)
{
    const tk::ReducedImage whole = tk::decode_reduced(file, {});
    ASSERT_EQ(whole.image.size(), natural);
    const tk::ReducedImage held = tk::decode_reduced(file, at(cover));
    ASSERT_EQ(held.reduction, 3);
    EXPECT_EQ(held.natural, natural);
    EXPECT_FALSE(held.colours); // in the screen's colours already
    ASSERT_EQ(held.image.size(), (natural + QSize(2, 2)) / 3);
    int far = 0;
    for (int y = 0; y < held.image.height(); ++y) {
        for (int x = 0; x < held.image.width(); ++x) {
            const int nx = std::clamp(3 * x + 1 - held.offset.x(), 0, natural.width() - 1);
            const int ny = std::clamp(3 * y + 1 - held.offset.y(), 0, natural.height() - 1);
            far += fixtures::channel_gap(held.image.pixel(x, y) & 0xFFFFFFu,
                                         whole.image.pixel(nx, ny) & 0xFFFFFFu) > tolerance;
        }
    }
    EXPECT_EQ(far, 0);
}

} // namespace held_reduced
