// The two displays of a test run (scripts/test.sh): the window tests (suites
// named "...OnScreen") drive the keyboard and pointer of the one they take
// turns on; every other test of a program with windows runs on a second one,
// where a window it shows in passing takes nothing from them.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
} // namespace

TEST(TestDisplays, ATestThatIsNoWindowTestRunsOnTheSecondDisplay)
{
    if (*Env("TF_SIDE_DISPLAY") == 0)
        GTEST_SKIP() << "not run by scripts/test.sh";
    EXPECT_STREQ(Env("DISPLAY"), Env("TF_SIDE_DISPLAY"));
}

TEST(TestDisplaysOnScreen, AWindowTestRunsOnTheDisplayOfTheWindowTests)
{
    if (*Env("TF_SIDE_DISPLAY") == 0)
        GTEST_SKIP() << "not run by scripts/test.sh";
    EXPECT_STRNE(Env("DISPLAY"), "");
    EXPECT_STRNE(Env("DISPLAY"), Env("TF_SIDE_DISPLAY"));
}
