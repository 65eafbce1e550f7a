#include "FakeOpener.h"
#include "SAppInfo.h"
#include "SHelp.h"

#include <gtest/gtest.h>

TEST(SHelpTest, OpensTheLocationQueryWithTagAndTopic)
{
    tf::test::FakeOpener opener;
    SAppInfo::Get()->SetTag(SString(u"TNR6"));
    const std::pair<int, std::string> topics[] = {{1, "backstage"}, {0, "apphelp"}, {7, "apphelp"}, {-1, "apphelp"}};
    for (const auto& [type, topic] : topics) {
        const std::string url = SHelp::GetHelpURL(type).ToUTF8();
        EXPECT_EQ(url.rfind("http://", 0), 0u) << url;
        const std::string tail = "/backend/proc.php?app,tnr6&location," + topic;
        ASSERT_GE(url.size(), tail.size());
        EXPECT_EQ(url.substr(url.size() - tail.size()), tail);
    }
    EXPECT_TRUE(SHelp::Get()->ShowHelp(SHelp::kBackstageHelp));
    EXPECT_EQ(opener.WaitForArguments(), std::vector<std::string>{SHelp::GetHelpURL(1).ToUTF8()});
    EXPECT_EQ(SHelp::Get(), SHelp::Get());
    SHelp::Destroy();
    SAppInfo::Destroy();
}
