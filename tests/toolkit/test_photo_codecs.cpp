// Loading the photo codecs' module: the module built with the program keeps the contract, and
// a module that is missing or breaks it is refused with a reason, never called.
#include "tests/toolkit/fixtures.h"
#include "toolkit/pictures/codecs/codecs.h"

#include <gtest/gtest.h>

#include <string>

namespace tavelin_test {
namespace {

TEST(PhotoCodecsModule, TheModuleBuiltWithTheProgramIsTaken)
{
    std::string why;
    const tk::PhotoCodecs* codecs = tk::load_photo_codecs(TAVELIN_TEST_PHOTO_CODECS, why);
    ASSERT_NE(codecs, nullptr) << why;
    EXPECT_EQ(codecs->abi, tk::photo_codecs_abi);
    // Each decoder of the table is the one its name says.
    const fixtures::Pixels picture = fixtures::four_colour(8, 6);
    const fixtures::Bytes heic = fixtures::heif(picture, fixtures::HeifCodec::hevc);
    const fixtures::Bytes sequence = fixtures::avif_sequence({picture, picture}, 40);
    const fixtures::Bytes jxl = fixtures::jxl(picture);
    EXPECT_EQ(codecs->decode_heif(heic).image.size(), QSize(8, 6));
    EXPECT_EQ(codecs->decode_avif(sequence).size(), QSize(8, 6));
    EXPECT_EQ(codecs->avif_frame_count(sequence), 2);
    EXPECT_NE(codecs->play_avif(sequence), nullptr);
    EXPECT_EQ(codecs->decode_jxl(jxl).image.size(), QSize(8, 6));
    EXPECT_TRUE(codecs->decode_jxl(heic).image.isNull());
}

TEST(PhotoCodecsModule, AMissingOrForeignModuleIsRefusedWithItsReason)
{
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent/tavelin-photo-codecs.so", "No such file"},
        {TAVELIN_TEST_STAND_IN_NO_ENTRY, "no tavelin_photo_codecs in it"},
        {TAVELIN_TEST_STAND_IN_NO_TABLE, "it hands out no decoders"},
        {TAVELIN_TEST_STAND_IN_OTHER_BUILD, "it is built for another program"},
        {TAVELIN_TEST_STAND_IN_MISSING_ONE, "it lacks a decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string why;
        EXPECT_EQ(tk::load_photo_codecs(c.file, why), nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

} // namespace
} // namespace tavelin_test
