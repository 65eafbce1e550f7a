// The program ends when asked, whatever box waits: File > Exit with an unsaved document ends it once the save
// question is answered (Yes saves under the name typed into the save box), and a termination request while a
// box of the start waits for the user ends it too. The program runs as a person runs it, with a window manager,
// and is driven through the X server.
#include "ProgramOnScreenSupport.h"
#include "ProgramTestSupport.h"
#include "ScreenPictureSupport.h"
#include "TestSupport.h"
#include "WDesktop.h"
#include "WindowManagerSupport.h"
#include "XDisplaySupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

// How long the program may take to end once the last box is answered.
constexpr auto kProgramQuitLimit = std::chrono::seconds(3);

class ProgramQuitOnScreen : public ProgramOnScreenTest {
protected:
    WWindow WaitForRootChild(RunningProgram& program, const char16_t* title)
    {
        const WWindow root = XDefaultRootWindow(m_Display);
        WWindow found = 0;
        WaitForProgram(program, [&] {
            found = m_Desktop.FindTopWindow(SString(title), true, root);
            return found != 0;
        });
        return found;
    }
    void SaveScreen(const char* name) { SaveScreenPicture(kTestScreen, juce::String("ProgramQuit_") + name); }
};

// ---- File > Exit with an unsaved document --------------------------------------------------------------------

enum class ProgramQuitAnswer { kNo, kYes };

class ProgramExitOnScreen : public ProgramQuitOnScreen, public ::testing::WithParamInterface<ProgramQuitAnswer> {};

TEST_P(ProgramExitOnScreen, ExitWithAnUnsavedDocumentEndsTheProgramOnceAnswered)
{
    ScopedWindowManager manager(m_Home.path());
    ASSERT_TRUE(manager.Running()) << "openbox does not manage the display";
    RunningProgram program(m_Home.path());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForProgram(program, [&] { return ProgramLogHas(m_Home.path(), "Main window init done"); }));
    const WWindow main = WaitForWindow(program, u"Tenorfield Pro");
    ASSERT_NE(main, 0u);
    // The splash goes ten seconds after the start; what the test clicks must not be under it.
    ASSERT_TRUE(WaitUntilGone(program, u"Splash"));
    ASSERT_TRUE(m_Desktop.Activate(main, 10000));

    // A track added to the new document: a click into its timeline, then Ctrl+T.
    int width = 0, height = 0;
    ASSERT_TRUE(m_Desktop.GetSize(main, width, height));
    Click(main, width / 2, height - 110);
    ASSERT_TRUE(m_Desktop.SendKeys("ctrl+t"));

    // File > Exit from the menu bar: the menu's last item.
    Click(main, 13, 9);
    const WWindow menu = WaitForRootChild(program, u"menu");
    ASSERT_NE(menu, 0u) << "the File menu did not open";
    ASSERT_TRUE(m_Desktop.SendKeys("Up"));
    ASSERT_TRUE(m_Desktop.SendKeys("Return"));

    const WWindow question = WaitForWindow(program, u"Tenorfield Pro 6");
    if (question == 0)
        SaveScreen("NoSaveQuestion");
    ASSERT_NE(question, 0u) << "Exit did not ask to save the changed document";
    const fs::path saved = m_Home.path() / "Documents" / "focustest.seq";
    auto answered = std::chrono::steady_clock::now();
    if (GetParam() == ProgramQuitAnswer::kNo) {
        // No is the middle one of the box's three buttons.
        ASSERT_TRUE(m_Desktop.GetSize(question, width, height));
        Click(question, width / 2, height - 23);
        answered = std::chrono::steady_clock::now();
    } else {
        // Return is Yes; the save box takes the name typed at once, and Return saves.
        ASSERT_TRUE(m_Desktop.Activate(question, 10000));
        ASSERT_TRUE(m_Desktop.SendKeys("Return"));
        const WWindow box = WaitForWindow(program, u"Save Project");
        if (box == 0)
            SaveScreen("NoSaveBox");
        ASSERT_NE(box, 0u) << "Yes did not open the save box";
        ASSERT_TRUE(WDesktop::WaitUntil([&] { return m_Desktop.HasFocus(box); }, 10000));
        for (const char* key : {"f", "o", "c", "u", "s", "t", "e", "s", "t", "period", "s", "e", "q"})
            ASSERT_TRUE(m_Desktop.SendKeys(key));
        ASSERT_TRUE(m_Desktop.SendKeys("Return"));
        answered = std::chrono::steady_clock::now();
    }
    const int status = program.WaitForExit(kProgramQuitLimit);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered);
    if (status != 0)
        SaveScreen(GetParam() == ProgramQuitAnswer::kNo ? "StillRunningAfterNo" : "StillRunningAfterYes");
    EXPECT_EQ(status, 0) << "the program did not end cleanly within 3 s of the answer (" << took.count() << " ms)";
    if (GetParam() == ProgramQuitAnswer::kYes) {
        EXPECT_TRUE(fs::is_regular_file(saved)) << "the project was not saved under the name typed";
        EXPECT_FALSE(fs::exists(m_Home.path() / "Documents" / "Untitled 1.seq"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramExitOnScreen,
                         ::testing::Values(ProgramQuitAnswer::kNo, ProgramQuitAnswer::kYes),
                         [](const ::testing::TestParamInfo<ProgramQuitAnswer>& info) {
                             return info.param == ProgramQuitAnswer::kNo ? "No" : "Yes";
                         });

// ---- A termination request while a box of the start waits --------------------------------------------------------

struct ProgramStartBoxCase {
    const char* name;
    bool package; // an unsigned update package on the command line; else a host plug-in's argument, no host there
    int signal;
};

class ProgramStartBoxOnScreen : public ProgramQuitOnScreen,
                                public ::testing::WithParamInterface<ProgramStartBoxCase> {};

TEST_P(ProgramStartBoxOnScreen, ATerminationRequestWhileAStartBoxWaitsEndsTheProgram)
{
    const ProgramStartBoxCase& box = GetParam();
    std::string argument = "/Plugin_Premiere";
    if (box.package) {
        const fs::path package = m_Home.path() / "unsigned.ovup";
        WriteFileBytes(package, "not a signed package");
        argument = package.string();
    }
    RunningProgram program(m_Home.path(), {}, {argument});
    ASSERT_TRUE(program.Started());
    const WWindow message = WaitForWindow(program, u"Message");
    if (message == 0)
        SaveScreen("NoStartBox");
    ASSERT_NE(message, 0u) << "no box waits at the start";
    ASSERT_FALSE(ProgramLogHas(m_Home.path(), "TNR parsing command line done"));

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.StillRunning());
    ASSERT_EQ(::kill(program.Pid(), box.signal), 0);
    const int status = program.WaitForExit(kProgramQuitLimit);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    if (status != 0)
        SaveScreen("StillRunningWithStartBox");
    EXPECT_EQ(status, 0) << "the program did not end cleanly within 3 s of the request (" << took.count() << " ms)";
    EXPECT_TRUE(ProgramLogHas(m_Home.path(), "TNR App shutting down"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, ProgramStartBoxOnScreen,
                         ::testing::Values(ProgramStartBoxCase{"HostNotThereSigterm", false, SIGTERM},
                                           ProgramStartBoxCase{"UnsignedPackageSighup", true, SIGHUP}),
                         [](const ::testing::TestParamInfo<ProgramStartBoxCase>& info) { return info.param.name; });

} // namespace
} // namespace tf::test
