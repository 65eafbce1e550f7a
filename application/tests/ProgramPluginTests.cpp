// The program started by a video editor's plug-in ("/Plugin_Premiere") beside
// plugin_host_peer: it connects to the host's pipe, asks for the host's
// request, opens the host's project in a document tab, and ends the
// connection when it ends.
#include "PluginHostPeer.h"
#include "ProgramTestSupport.h"
#include "REVODatabase.h"
#include "SDocumentData.h"
#include "SFileSpec.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tf::test {
namespace {

class ProgramPluginOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        EnableProgramLog(m_Home.path());
        // The host serves its pipe where the program will look for it.
        std::filesystem::create_directories(ProgramRuntimeFolder(m_Home.path()));
        std::filesystem::permissions(ProgramRuntimeFolder(m_Home.path()), std::filesystem::perms::owner_all);
    }
    std::vector<std::string> PluginLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : ProgramLogLines(m_Home.path()))
            if (line.rfind("TNR plugin", 0) == 0 || line.rfind("TNR command line", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    ScopedHome m_Home;
};

TEST_F(ProgramPluginOnScreen, StartedForPremiereItOpensTheHostsProjectAndEndsTheConnectionWithItself)
{
    const auto project = m_Home.path() / "Film" / "cut.seq";
    std::filesystem::create_directories(project.parent_path());
    ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    {
        SDocumentData saved;
        EXPECT_EQ(saved.Save(SFileSpec(SString::FromUTF8(project.string()))), 0);
    }
    REVODatabase::TerminateXMLFramework();

    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string());
    PluginHostPeer peer({"--window", "--host", "2", "--type", "2", "--string1", project.string()});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    RunningProgram program(m_Home.path(), {}, {"/Plugin_Premiere"});
    ASSERT_TRUE(program.Started());

    // The host's request is asked for once the program runs.
    const std::string init = peer.NextLine("record type=1", 60000);
    EXPECT_EQ(init, "record type=1 host=0 version=1 size=1848 s0=\"Default\" s1=\"Default\" s2=\"Default\" "
                    "channels=0 bits=0 rate=0 frames=0");
    ASSERT_TRUE(
        WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));
    EXPECT_EQ(PluginLines(), (std::vector<std::string>{"TNR command line params found",
                                                       "TNR plugin connection requested for host type 2",
                                                       "TNR command line plugin found"}));
    // The host's project opened in a tab of its own.
    EXPECT_TRUE(WaitForProgram(
        program, [this] { return ProgramDocumentViews(m_Home.path()) >= 1; }, std::chrono::seconds(20)));

    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_EQ(peer.NextLine("disconnected"), "disconnected");
    EXPECT_TRUE(ProgramSettingsMention(m_Home.path(), project.string())) << "among the recent files the program keeps";
}

} // namespace
} // namespace tf::test
