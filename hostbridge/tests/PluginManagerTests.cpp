// The plug-in manager and the Premiere Pro/Premiere Elements/After Effects
// controller against plugin_host_peer, a host plug-in in a process of its
// own: the connection state, the init record of each host and request, a
// host that is not there or is not one of these, the end of a connection
// from either side, the render queue, and, on the screen with a window
// manager, the host's dialog closed by message and the Studio host's window
// brought to the front.
#include "GuiTestSupport.h"
#include "PipeTestSupport.h"
#include "PluginManagerTestSupport.h"
#include "SAdobePluginController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SLocation.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SPluginManager.h"
#include "SSonyVegasPluginController.h"
#include "SString.h"
#include "TestSupport.h"
#include "WDesktop.h"
#include "WindowManagerSupport.h"
#include "XDisplaySupport.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Connects the process-wide plug-in manager to a peer process that plays the host, and checks the
// manager's state after each step. A connection test starts the peer, waits until it is ready,
// calls CreateCommunication, acts, and ends the connection by a close, a release or a message.
// What reached the peer is read back from the lines it prints. The tests on the screen also run a
// window manager of their own and find the peer's window by the number in its ready line.
static tf::test::WindowManagerAtoms s_PluginManagerAtoms;

namespace tf::test {
namespace {

class PluginManagerTest : public PluginManagerFixture {};

TEST_F(PluginManagerTest, ANewManagerHoldsNoConnectionAndIsTheProcessPluginManager)
{
    SPluginManager* manager = SPluginManager::Get();
    EXPECT_EQ(SPluginManager::Get(), manager);
    // GetExistingInstance looks the manager up without making one, so it can also show, after
    // Destroy, that none is left. Calling Get at that point would not do.
    EXPECT_EQ(SPluginManagerSubBase::GetExistingInstance(), manager);
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(manager->GetProjectSendState().ToUTF8(), "Wait");
    EXPECT_TRUE(manager->GetWorkingDir().IsEmpty());
    // Values the host would otherwise receive unset.
    EXPECT_EQ(manager->GetFlag(), 0);
    EXPECT_EQ(manager->GetUniqueID(), 0);
    EXPECT_EQ(manager->GetDuration(), 0.0);
    EXPECT_EQ(manager->GetErrorCode(), 0);
    EXPECT_FALSE(manager->IsPluginActive());

    SString dir(u"/tmp/exchange/");
    manager->SetDirPath(dir);
    // The caller's string is changed after the call, so the check below shows that the manager
    // does not follow later changes to it.
    dir += u"changed";
    EXPECT_EQ(manager->GetDirPath().ToUTF8(), "/tmp/exchange/");

    SPluginManager::Destroy();
    EXPECT_EQ(SPluginManagerSubBase::GetExistingInstance(), nullptr);
    EXPECT_FALSE(SPluginManager::IsInstance());
}

TEST_F(PluginManagerTest, ControllerTypesWithoutAControllerAreOnlyRecordedAndEveryCloseLeavesNone)
{
    SPluginManager* manager = SPluginManager::Get();
    for (const ePluginControllerType type : {kPluginControllerNone, kPluginControllerNoController}) {
        manager->CreateCommunication(type);
        EXPECT_EQ(manager->GetControllerType(), type);
        EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
        EXPECT_TRUE(m_Boxes.empty());
    }
    for (const ePluginControllerType type : {kPluginControllerNone, kPluginControllerStudio, kPluginControllerAdobe,
                                             kPluginControllerNoController, kPluginControllerVegas}) {
        // Each round starts from a type other than kPluginControllerNone, so the result must come
        // from the close. The closes also name types that differ from the recorded one, and they
        // still reset it.
        manager->CreateCommunication(kPluginControllerNoController);
        manager->CloseConnection(type);
        EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone) << type;
    }
}

TEST_F(PluginManagerTest, NoHostShowsTheFailureAndClosesTheConnection)
{
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerAdobe);
    // The count is asserted before the first box is read, since indexing an empty vector is
    // undefined. No peer was started, so the attempt has nothing to connect to.
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0], "Failed to connect to Plug-in!");
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
    EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
    EXPECT_FALSE(manager->IsPluginActive());
}

TEST_F(PluginManagerTest, TheInitRecordOfEachHostAndRequest)
{
    const std::string documents = SLocation::Get()->GetFolder(kFolderDocuments).GetPath().ToUTF8();
    // The Documents folder has to lie inside the test's home. The last case below takes its export
    // path from there, so this is settled before a connection is made.
    ASSERT_EQ(documents.rfind(m_Home.path().string() + "/Documents/", 0), 0u) << documents;
    struct Case {
        const char* host;
        const char* type;
        std::string string1;
        ePlugInType plugin;
        ePremProjType project;
        std::string exportFile;
    };
    const std::string folder = (m_Home.path() / "Film").string() + "/";
    // The host number selects the plug-in type and the request type selects the project. Type 1 is
    // new music and adds a subfolder to the folder given; types 2 and 3 keep the string as it is,
    // so type 2 with cut.WAV exports to exactly that path.
    const std::vector<Case> cases = {
        {"1", "1", folder, kPlugInPremiereElements, kPremProjNew, folder + "Tenorfield Pro/"},
        {"2", "1", folder, kPlugInPremierePro, kPremProjNew, folder + "Tenorfield Pro/"},
        {"3", "1", folder, kPlugInAfterEffects, kPremProjNew, folder + "Tenorfield Pro/"},
        {"2", "2", folder + "cut.WAV", kPlugInPremierePro, kPremProjOpenFile, folder + "cut.WAV"},
        {"3", "3", folder, kPlugInAfterEffects, kPremProjLegacy, folder},
        // Not a path at all: the Documents folder.
        {"2", "1", "", kPlugInPremierePro, kPremProjNew, documents + "Tenorfield Pro/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("host ") + c.host + " type " + c.type + " " + c.string1);
        // Every case gets a peer of its own, which ends with the loop pass. The connection is
        // closed before that, so the next case starts from a manager without a controller.
        PluginHostPeer peer({"--host", c.host, "--type", c.type, "--string1", c.string1});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        SPluginManager* manager = SPluginManager::Get();
        manager->CreateCommunication(kPluginControllerAdobe);
        EXPECT_TRUE(m_Boxes.empty());
        SAdobePluginController* adobe = manager->GetAdobePluginController();
        ASSERT_NE(adobe, nullptr);
        EXPECT_EQ(manager->GetControllerType(), kPluginControllerAdobe);
        EXPECT_TRUE(manager->IsPluginActive());
        EXPECT_TRUE(SAdobePluginController::GetConnected());
        EXPECT_EQ(manager->GetPluginType(), c.plugin);
        EXPECT_EQ(manager->ActivePlugin(), c.plugin);
        EXPECT_EQ(adobe->GetProjectType(), c.project);
        EXPECT_EQ(adobe->GetExportFile().GetPath().ToUTF8(), c.exportFile);
        manager->CloseConnection(manager->GetControllerType());
        // The controller's end ends the plug-in state with it.
        EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
        EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
    }
}

// Unlike a host that is not there, a host of the wrong kind brings up no message box. The end
// state is the same in both cases: no controller and no plug-in type.
TEST_F(PluginManagerTest, AVegasHostIsRefusedSilently)
{
    PluginHostPeer peer({"--host", "4"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerAdobe);
    EXPECT_TRUE(m_Boxes.empty());
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
    EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
}

TEST_F(PluginManagerTest, ASecondConnectionReusesTheControllerAndFinalReleaseEndsIt)
{
    PluginHostPeer peer({"--host", "2"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerAdobe);
    SAdobePluginController* first = manager->GetAdobePluginController();
    ASSERT_NE(first, nullptr);
    // The peer is still connected from the first call. The same pointer afterwards means that the
    // controller was kept and not built again, so pointers taken earlier remain usable.
    manager->CreateCommunication(kPluginControllerAdobe);
    EXPECT_EQ(manager->GetAdobePluginController(), first);
    EXPECT_EQ(manager->GetPluginType(), kPlugInPremierePro);
    EXPECT_TRUE(m_Boxes.empty());

    // FinalRelease differs from CloseConnection in what it leaves behind: the controller is gone,
    // but the recorded controller type stays kPluginControllerAdobe.
    manager->FinalRelease(0);
    EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerAdobe);
    EXPECT_FALSE(manager->IsPluginActive());
    EXPECT_FALSE(manager->IsPluginActiveForZV());
}

TEST_F(PluginManagerTest, TheCancelMessageDisconnectsAndClosesTheConnection)
{
    PluginHostPeer peer({"--host", "2"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerAdobe);
    ASSERT_TRUE(manager->IsPluginActive());
    // The state is checked straight after the broadcast, without running a message loop, so the
    // manager has to handle this message before BroadcastGlobal returns.
    SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToAdobe, false, nullptr, nullptr);
    EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
    EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
    // Without a controller the message does nothing.
    SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToAdobe, false, nullptr, nullptr);
    EXPECT_EQ(manager->GetControllerType(), kPluginControllerNone);
}

TEST_F(PluginManagerTest, TheRenderQueueKeepsTheRequestsInOrder)
{
    SPluginManager* manager = SPluginManager::Get();
    SRenderRequest request;
    EXPECT_FALSE(manager->TakeRenderRequest(request));
    // Requests are taken oldest first, while GetCurrentRenderRequest shows the newest: after ids 7
    // and 9 are added, the current one is 9 but the first one taken is 7.
    manager->SetRenderVector(12.5, 7, SString(u"/tmp/a.wav"), SString(u"<p/>"));
    manager->SetRenderVector(3.0, 9, SString(u"/tmp/b.wav"), SString());
    EXPECT_EQ(manager->GetRenderQueueSize(), 2u);
    EXPECT_EQ(manager->GetCurrentRenderRequest().renderId, 9);
    ASSERT_TRUE(manager->TakeRenderRequest(request));
    EXPECT_EQ(request.duration, 12.5);
    EXPECT_EQ(request.renderId, 7);
    EXPECT_EQ(request.targetPath.ToUTF8(), "/tmp/a.wav");
    EXPECT_EQ(request.projectData.ToUTF8(), "<p/>");
    ASSERT_TRUE(manager->TakeRenderRequest(request));
    EXPECT_EQ(request.renderId, 9);
    EXPECT_EQ(manager->GetRenderQueueSize(), 0u);
}

// ---- On the screen, with openbox managing it ----------------------------------

class PluginManagerOnScreen : public PluginManagerFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        PluginManagerFixture::SetUp();
        ASSERT_TRUE(m_Desktop.IsOpen());
        // An X display accepts one window manager at a time, so one that is already running would
        // keep openbox from starting. The check comes first to give a clear reason for the
        // failure.
        ASSERT_FALSE(m_Desktop.HasWindowManager()) << "another window manager runs on the test display";
        m_pWindowManager = std::make_unique<ScopedWindowManager>(m_Home.path());
        ASSERT_TRUE(m_pWindowManager->Running());
        // openbox takes in windows once it has shown one.
        bool managing = false;
        // Up to ten probe windows are tried, each for at most 1 s once its peer is ready. A new
        // peer is started every time, because a window opened before openbox was ready may stay
        // unlisted.
        for (int attempt = 0; attempt < 10 && !managing; ++attempt) {
            PluginHostPeer probe({"--window", "--title", "Window manager probe"});
            managing =
                probe.Ready() && WDesktop::WaitUntil(
                                     [&] {
                                         const auto list = m_Desktop.GetTopLevelWindows();
                                         return std::find(list.begin(), list.end(), PeerWindow(probe)) != list.end();
                                     },
                                     1000);
        }
        ASSERT_TRUE(managing) << "openbox shows no window";
    }
    void TearDown() override
    {
        // The connection and the rest of the base fixture go first, while the windows are still
        // managed; the window manager is stopped after that.
        PluginManagerFixture::TearDown();
        m_pWindowManager.reset();
    }
    static WWindow PeerWindow(const PluginHostPeer& peer)
    {
        // The window number is the last word of the ready line, in decimal: a line that ends in "
        // 4194305" gives 4194305. A line without a space gives 0, which stands for no window.
        const std::string& line = peer.ReadyLine();
        const size_t space = line.rfind(' ');
        return space == std::string::npos ? 0 : std::stoul(line.substr(space + 1));
    }
    // The next line of the peer that starts with prefix; empty when none came.
    static std::string PeerLine(PluginHostPeer& peer, const std::string& prefix)
    {
        // Lines that do not match are read and dropped. Calls therefore have to ask for lines in
        // the order in which the peer prints them, or a later call waits 5 s for a line that is
        // already gone.
        for (std::string line = peer.ReadLine(5000); !line.empty(); line = peer.ReadLine(5000))
            if (line.rfind(prefix, 0) == 0)
                return line;
        return {};
    }
    // The host's dialog shows, managed.
    bool Shows(const PluginHostPeer& peer)
    {
        // A peer that is not ready is not waited for. Otherwise the desktop's window list is
        // polled for up to 3 s, since the window manager lists a new window some time after the
        // peer has opened it.
        return peer.Ready() && WDesktop::WaitUntil(
                                   [&] {
                                       const auto list = m_Desktop.GetTopLevelWindows();
                                       return std::find(list.begin(), list.end(), PeerWindow(peer)) != list.end();
                                   },
                                   3000);
    }

    // Declared first and so destroyed last: the turn on the display is given back after the
    // desktop connection and the window manager are gone.
    DisplayTurn m_Turn;
    WDesktop m_Desktop;
    std::unique_ptr<ScopedWindowManager> m_pWindowManager;
};

TEST_F(PluginManagerOnScreen, TheHostsDialogIsClosedByItsMessageOrAsked)
{
    SPluginManager* manager = SPluginManager::Get();
    {
        PluginHostPeer peer({"--window", "--host", "2"});
        // The dialog must be listed before the program connects, because the close message is sent
        // to that window and not through the pipe.
        ASSERT_TRUE(Shows(peer)) << peer.ReadyLine();
        manager->CreateCommunication(kPluginControllerAdobe);
        SAdobePluginController* adobe = manager->GetAdobePluginController();
        ASSERT_NE(adobe, nullptr);
        EXPECT_TRUE(adobe->SendDisconnectToPlugin(false));
        EXPECT_EQ(PeerLine(peer, "message"), "message \"TNR: Close Premiere dialog\" 32 0 0 0 0 0");
        EXPECT_FALSE(adobe->HasPipe());
        EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
        // The disconnect above took away the pipe and the plug-in type but not the controller,
        // which is released here.
        manager->CloseConnection(manager->GetControllerType());
    }
    {
        // The first peer ended with its block, so this one is the only host to connect to and the
        // only dialog on the screen.
        PluginHostPeer peer({"--window", "--host", "3"});
        ASSERT_TRUE(Shows(peer)) << peer.ReadyLine();
        manager->CreateCommunication(kPluginControllerAdobe);
        ASSERT_EQ(manager->GetPluginType(), kPlugInAfterEffects);
        // Cancel from the Tempesto window: the dialog is asked to close.
        SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToAdobe, false, nullptr, nullptr);
        // The two hosts are told apart by the line printed: this one reports "closed" after an
        // ordinary request to close, while the one above reports the message it received.
        EXPECT_EQ(PeerLine(peer, "closed"), "closed");
        EXPECT_EQ(manager->GetPluginType(), kPlugInNone);
        EXPECT_EQ(manager->GetAdobePluginController(), nullptr);
    }
}

TEST_F(PluginManagerOnScreen, TheExportedFileIsHandedOverOnlyWhileTheDialogIsThere)
{
    SPluginManager* manager = SPluginManager::Get();
    {
        // Without the dialog nothing is sent and the user is told.
        PluginHostPeer peer({"--host", "2"});
        // This peer is started without a window, so the pipe connects but there is no dialog to
        // find. That is the situation the failure below needs.
        ASSERT_TRUE(peer.Ready());
        manager->CreateCommunication(kPluginControllerAdobe);
        ASSERT_NE(manager->GetAdobePluginController(), nullptr);
        EXPECT_FALSE(manager->GetAdobePluginController()->SendInfoToPlugin());
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(m_Boxes[0], "Error: Plug-in connection failure");
        // The pipe survives the failed hand-over, so the connection has to be closed explicitly
        // before the second peer is used.
        EXPECT_TRUE(manager->GetAdobePluginController()->HasPipe());
        manager->CloseConnection(manager->GetControllerType());
    }
    PluginHostPeer peer({"--window", "--host", "2", "--type", "2", "--string1", "/tmp/take.wav"});
    ASSERT_TRUE(Shows(peer));
    manager->CreateCommunication(kPluginControllerAdobe);
    SAdobePluginController* adobe = manager->GetAdobePluginController();
    ASSERT_NE(adobe, nullptr);
    // Reads past the init record. Without this step the search for "record" below would return the
    // type=1 line instead of the one for the exported file.
    PeerLine(peer, "record type=1");
    EXPECT_TRUE(adobe->SendInfoToPlugin());
    // No export has run, so the format fields are 0 and the path is the one the host itself gave
    // in its request.
    EXPECT_EQ(PeerLine(peer, "record"), "record type=5 host=0 version=1 size=1848 s0=\"Default\" "
                                        "s1=\"/tmp/take.wav\" s2=\"Default\" channels=0 bits=0 rate=0 frames=0");
    EXPECT_EQ(PeerLine(peer, "message"), "message \"TNR: Close Premiere dialog\" 32 0 0 0 0 0");
    EXPECT_FALSE(adobe->HasPipe());
}

TEST_F(PluginManagerOnScreen, VegasGetsTheExportedPathAndItsOwnCloseMessage)
{
    PluginHostPeer peer({"--window", "--kind", "1", "--host", "4", "--type", "2", "--string1", "/tmp/cut.veg",
                         "--title", "Tenorfield Pro Plug-In"});
    // This controller has its own peer kind and window title; host 4 is the one the Adobe
    // controller turns away.
    ASSERT_TRUE(Shows(peer)) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->CreateCommunication(kPluginControllerVegas);
    SSonyVegasPluginController* vegas = manager->GetSonyVegasPluginController();
    ASSERT_NE(vegas, nullptr);
    PeerLine(peer, "record type=1");
    EXPECT_TRUE(vegas->SendInfoToPlugin());
    // The record is larger than the Adobe one and has other fields: length, fps and markers in
    // place of the audio format. They are 0 here because the host gave a path and nothing was
    // exported.
    EXPECT_EQ(PeerLine(peer, "record"), "record type=5 host=0 version=1 size=23480 s0=\"Default\" "
                                        "s1=\"/tmp/cut.veg\" length=0 fps=0 markers=0");
    EXPECT_EQ(PeerLine(peer, "message"), "message \"TNR: Close Vegas dialog\" 32 0 0 0 0 0");
    EXPECT_FALSE(vegas->HasPipe());
    EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(PluginManagerOnScreen, TheHighestStudioWindowComesToTheFront)
{
    // Each window's peer serves a pipe of its own, in a runtime folder of its own.
    ScopedTempDir runtimes[3];
    // The variable is set just while the peer is being started, which is when a child process
    // takes over its environment. It is restored when the lambda returns, so each of the three
    // peers gets a different folder.
    auto start = [&](int index, const char* title) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", runtimes[index].path().string());
        return std::make_unique<PluginHostPeer>(std::vector<std::string>{"--window", "--title", title});
    };
    const auto lowerPeer = start(0, "Avid Studio - lower");
    const auto otherPeer = start(1, "Notes");
    const auto higherPeer = start(2, "Pinnacle Studio - higher");
    const PluginHostPeer& lower = *lowerPeer;
    const PluginHostPeer& other = *otherPeer;
    const PluginHostPeer& higher = *higherPeer;
    ASSERT_TRUE(Shows(lower)) << lower.ReadyLine();
    ASSERT_TRUE(Shows(other)) << other.ReadyLine();
    ASSERT_TRUE(Shows(higher)) << higher.ReadyLine();
    // Activating a window raises it, so the order of these calls builds the stack: lower at the
    // bottom, higher above it, and the window titled Notes on top.
    ASSERT_TRUE(m_Desktop.Activate(PeerWindow(lower)));
    ASSERT_TRUE(m_Desktop.Activate(PeerWindow(higher)));
    ASSERT_TRUE(m_Desktop.Activate(PeerWindow(other)));
    // The window in front has no Studio title, so leaving the stack as it is, or taking the
    // topmost window whatever its title, would both fail the check below.
    ASSERT_EQ(m_Desktop.GetActiveWindow(), PeerWindow(other));
    SPluginManager::Get()->BringPluginWindowToTop();
    EXPECT_EQ(m_Desktop.GetActiveWindow(), PeerWindow(higher));
}

} // namespace
} // namespace tf::test
