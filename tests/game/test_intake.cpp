// Picture intake: the built-in picture, piece sizes, repeated and undecodable pictures.
#include "tests/game/fixture.h"
#include "tests/game/pictures.h"

#include "game/progress.h"
#include "picture/intake.h"

namespace tavelin_test {
namespace {

tk::PictureBytes picture_of(ControlRef control)
{
    return tk::get_property(control, Property::picture).picture();
}

struct Size {
    int width;
    int height;
    friend bool operator==(const Size&, const Size&) = default;
};
std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

Size size_of(ControlRef control)
{
    return {tk::get_int(control, Property::width), tk::get_int(control, Property::height)};
}

// Piece k (1 ... 12) of a whole picture cut into pieces of this size.
Pixels piece(const Pixels& whole, int k, Size size)
{
    return crop(whole, (k - 1) % 3 * size.width, (k - 1) / 3 * size.height, size.width,
                size.height);
}

using IntakeTest = WindowTest;

TEST_F(IntakeTest, BuiltInPictureIsCutIntoTwelvePiecesOf165By124)
{
    start_program();
    const Pixels whole = tk::testing::decode(picture::built_in_picture());
    ASSERT_EQ((Size{whole.width, whole.height}), (Size{497, 497}));
    EXPECT_EQ(size_of(ids::画板1), (Size{497, 497}));
    EXPECT_EQ(size_of(ids::画板2), (Size{165, 124}));
    EXPECT_TRUE(picture_of(ids::参考图片图片框) == picture::built_in_picture());
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(size_of(ids::tile_controls[k - 1]), (Size{100, 100}));
        EXPECT_TRUE(same_pixels(tile_picture(k), piece(whole, k, {165, 124})));
    }
    // The spare piece beside the board is piece 12.
    EXPECT_TRUE(same_pixels(tk::testing::decode(picture_of(ids::主图片框)), tile_picture(12)));
    EXPECT_EQ(place_of(ids::主图片框), (Place{314, 388}));
    EXPECT_EQ(size_of(ids::主图片框), (Size{100, 100}));
    EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 0);
}

// Pieces of exactly 100 x 100 are shown on their tiles unscaled, pixel for
// pixel; pixels right of and below the twelve pieces belong to none.
TEST_F(IntakeTest, PicturesOf300By400AndALittleMoreGiveUnscaledPieces)
{
    start_program();
    press_tile(tile_next_to_blank());
    for (const Size size : {Size{300, 400}, Size{301, 403}}) {
        SCOPED_TRACE(::testing::Message() << size);
        const Pixels whole = pattern(size.width, size.height);
        picture::take_picture(bmp_file(whole));
        EXPECT_EQ(size_of(ids::画板1), size);
        EXPECT_EQ(size_of(ids::画板2), (Size{100, 100}));
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(size_of(ids::tile_controls[k - 1]), (Size{100, 100}));
            EXPECT_TRUE(same_pixels(tile_picture(k), piece(whole, k, {100, 100})));
            EXPECT_TRUE(same_pixels(tk::testing::grab(ids::tile_controls[k - 1]),
                                    piece(whole, k, {100, 100})));
        }
        EXPECT_TRUE(same_pixels(tk::testing::grab(ids::主图片框), piece(whole, 12, {100, 100})));
        // A new picture deals a new game but leaves the running count alone.
        EXPECT_EQ(game::move_count, 1);
        EXPECT_EQ(tk::get_int(ids::时钟1, Property::timer_period), 500);
    }
}

struct Snapshot {
    std::array<Place, 12> board;
    std::array<tk::PictureBytes, 12> tiles;
    tk::PictureBytes spare;
    tk::PictureBytes reference;
    int move_count;
};

Snapshot snapshot()
{
    Snapshot now{
        board(), {}, picture_of(ids::主图片框), picture_of(ids::参考图片图片框), game::move_count};
    for (int k = 1; k <= 12; ++k) {
        now.tiles.at(static_cast<std::size_t>(k - 1)) = picture_of(ids::tile_controls[k - 1]);
    }
    return now;
}

// The very same picture objects, not merely equal bytes: nothing was dealt again.
void expect_untouched(const Snapshot& before)
{
    const Snapshot after = snapshot();
    EXPECT_EQ(after.board, before.board);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_TRUE(after.tiles.at(k).shares_buffer_with(before.tiles.at(k))) << k + 1;
    }
    EXPECT_TRUE(after.spare.shares_buffer_with(before.spare));
    EXPECT_TRUE(after.reference.shares_buffer_with(before.reference));
    EXPECT_EQ(after.move_count, before.move_count);
}

TEST_F(IntakeTest, ThePictureInUseGivenAgainChangesNothing)
{
    start_program();
    press_tile(tile_next_to_blank());
    const Snapshot before = snapshot();

    tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
    expect_untouched(before);

    const tk::PictureBytes& built_in = picture::built_in_picture();
    const tk::PictureBytes copy(built_in.data(), built_in.size());
    picture::take_picture(copy);
    expect_untouched(before);
    EXPECT_EQ(tk::get_int(ids::时钟1, Property::timer_period), 500);

    const tk::PictureBytes file = bmp_file(pattern(60, 80));
    picture::take_picture(file);
    const Snapshot dealt = snapshot();
    picture::take_picture(tk::PictureBytes(file.data(), file.size()));
    expect_untouched(dealt);
}

// Bytes that do not decode are taken like any others: no picture, no pieces, and
// every tile gets the one pixel left of the last piece cut, piece 12.
TEST_F(IntakeTest, AnUndecodablePictureLeavesFlatTilesAndNoReference)
{
    start_program();
    const Pixels whole = tk::testing::decode(picture::built_in_picture());
    const std::uint32_t corner = whole.at(330, 372);
    const std::uint8_t text[] = "not a picture at all";
    for (const tk::PictureBytes& bad : {tk::PictureBytes(text, sizeof text), tk::PictureBytes()}) {
        SCOPED_TRACE(bad.size());
        tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
        ASSERT_TRUE(same_pixels(tile_picture(12), piece(whole, 12, {165, 124})));

        picture::take_picture(bad);
        EXPECT_EQ(picture::decoded_picture, 0U);
        EXPECT_EQ(size_of(ids::画板1), (Size{0, 0}));
        EXPECT_EQ(size_of(ids::画板2), (Size{0, 0}));
        EXPECT_TRUE(picture_of(ids::参考图片图片框).empty());
        EXPECT_TRUE(flat(tk::testing::grab(ids::参考图片图片框), 0x806655u));
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(same_pixels(tile_picture(k), Pixels{1, 1, {corner}}));
            EXPECT_TRUE(flat(tk::testing::grab(ids::tile_controls[k - 1]), corner));
        }
        EXPECT_TRUE(flat(tk::testing::grab(ids::主图片框), corner));
        EXPECT_EQ(tk::get_int(ids::图片框12, Property::visible), 0);
    }
    EXPECT_TRUE(boxes.empty());
}

// A picture too narrow or too low for three columns or four rows gives pieces of
// no width or height: nothing is copied, and every tile gets what the scratch
// canvas keeps of piece 12 after its resize.
TEST_F(IntakeTest, APictureTooSmallToCutDealsTheRemainsOfTheLastPiece)
{
    struct Case {
        Size picture;
        Size remains; // the top-left part of the last piece that is kept
    };
    start_program();
    const Pixels whole = tk::testing::decode(picture::built_in_picture());
    for (const Case& c : {Case{{2, 400}, {1, 100}}, Case{{300, 3}, {100, 1}}}) {
        SCOPED_TRACE(::testing::Message() << c.picture);
        tk::testing::release(ids::参考图片图片框, tk::testing::Button::right);
        const tk::PictureBytes file = bmp_file(pattern(c.picture.width, c.picture.height));
        picture::take_picture(file);
        EXPECT_EQ(size_of(ids::画板1), c.picture);
        EXPECT_TRUE(picture_of(ids::参考图片图片框) == file);
        const Pixels remains = crop(whole, 330, 372, c.remains.width, c.remains.height);
        for (int k = 1; k <= 12; ++k) {
            EXPECT_TRUE(same_pixels(tile_picture(k), remains)) << k;
        }
    }
}

} // namespace
} // namespace tavelin_test
