// Qt's own texts follow the user's language: this program starts in a Chinese locale.
#include "toolkit/testing/probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(Language, TheStandardButtonsSpeakTheUsersLanguage)
{
    std::optional<tk::testing::ButtonSeen> seen;
    tk::testing::on_message_box_button([&](const tk::testing::ButtonSeen& b) { seen = b; });
    tk::message_box("请选择图片", tk::message_warning, "没有图片就不能玩耍了。。。");
    tk::testing::on_message_box_button(nullptr);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, "确定");
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    setenv("LANG", "zh_CN.UTF-8", 1);
    testing::InitGoogleTest(&argc, argv);
    tk::start_runtime();
    return RUN_ALL_TESTS();
}
