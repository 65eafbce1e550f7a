// The Studio host's requests as the program handles them: the stand-in
// plug-in's server end (CExtMusicGenPipe) in the test's runtime folder sends
// each request to the program's pipe thread, and the test runs the message
// loop that handles them. StudioRequestTest: the table of requests and
// replies. StudioRenderTest: where renders may write and which project files
// may be opened, and renders of real projects to real WAV files.
#include "../../services/tests/LibraryDatabaseTestSupport.h"
#include "AudioTestFiles.h"
#include "PluginManagerTestSupport.h"
#include "StudioPipeTestSupport.h"
#include "StudioProjectTestSupport.h"

#include "REVODatabase.h"
#include "SAppInfo.h"
#include "SApplicationController.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SCommandController.h"
#include "SDataBlock.h"
#include "SMediaController.h"
#include "SMessageListener.h"
#include "SPluginStartup.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SRunModeInfo.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFileMgr.h"
#include "SStarterLibrary.h"
#include "SStretchSettings.h"
#include "STempestoShowStruct.h"
#include "WAvidStudioPluginController.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

namespace tf::test {
namespace {

class StudioRequestTest : public PluginManagerFixture {
protected:
    void SetUp() override
    {
        PluginManagerFixture::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
        m_SavedState = SAppInfo::Get()->GetAppState();
        SAppInfo::Get()->SetAppState(kAppStateLibrariesDetected);
        m_HostFolder = m_Runtime.path() / "host";
        std::filesystem::create_directories(m_HostFolder);
        m_Pipe.emplace();
        m_Pipe->SetTimeouts(3000, 10000);
        ASSERT_TRUE(m_Pipe->Create());
        ASSERT_TRUE(m_Pipe->Listen());
        SPluginManager::Get()->CreateCommunication(kPluginControllerStudio);
        ASSERT_TRUE(WAvidStudioPluginController::IsRunning());
    }
    void TearDown() override
    {
        WAvidStudioPluginController::SetSplashCheck({});
        WAvidStudioPluginController::StopCommunication();
        m_Pipe.reset();
        PluginManagerFixture::TearDown();
        SSoundFileMgr::Destroy();
        REVODatabase::TerminateXMLFramework();
        SAppInfo::Get()->SetAppState(m_SavedState);
    }
    // One request, the message loop running until its exchange has ended.
    StudioExchange Send(const SExtMusicGenRequest& request, int timeoutMs = tf::test::kHangLimitMs)
    {
        auto exchange = StartStudioExchange(*m_Pipe, request, SExtMusicGenWire::ExpectsReply(request.actionType));
        PumpUntil([&] { return exchange.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                  timeoutMs);
        return exchange.get();
    }
    std::u16string Reply(const SExtMusicGenRequest& request)
    {
        const StudioExchange result = Send(request);
        EXPECT_TRUE(result.ok) << "request " << request.actionType;
        return result.reply;
    }
    static SExtMusicGenRequest Folder(const std::string& path)
    {
        SExtMusicGenRequest request = StudioRequest(kActionSetDirPath);
        request.dirPath = SString::FromUTF8(path).Str();
        return request;
    }
    static SExtMusicGenRequest WithId(uint32_t type, uint32_t id)
    {
        SExtMusicGenRequest request = StudioRequest(type);
        request.threadId = id;
        return request;
    }
    static SExtMusicGenRequest Open(const std::u16string& project, double seconds)
    {
        SExtMusicGenRequest request = StudioRequest(kActionOpenProject);
        request.flag = 1;
        request.duration = seconds;
        request.projectData = project;
        return request;
    }
    static SExtMusicGenRequest Render(uint32_t id, const std::string& target, const std::u16string& project,
                                      double seconds, bool ui = false)
    {
        SExtMusicGenRequest request = StudioRequest(kActionRender);
        request.flag = 1;
        request.threadId = id;
        request.duration = seconds;
        request.dirPath = SString::FromUTF8(target).Str();
        request.projectData = project;
        request.isUI = ui ? 1 : 0;
        return request;
    }
    std::string Host(const std::string& name) const { return (m_HostFolder / name).string(); }

    std::optional<CExtMusicGenPipe> m_Pipe;
    std::filesystem::path m_HostFolder;
    eAppState m_SavedState = kAppStateInitializing;
};

TEST_F(StudioRequestTest, EachRequestGetsTheReplyOfItsStateAndType)
{
    // Connecting while the program starts: "OK", and every request but a connect then gets the code 3.
    SAppInfo::Get()->SetAppState(kAppStateStarting);
    EXPECT_EQ(Reply(StudioRequest(kActionConnect)), u"OK");
    EXPECT_EQ(Reply(StudioRequest(kActionGetResult)), u"3");
    SAppInfo::Get()->SetAppState(kAppStateLibrariesDetected);
    EXPECT_EQ(Reply(StudioRequest(kActionConnect)), u"OK");
    EXPECT_EQ(Reply(StudioRequest(kActionGetResult)), u"Wait");
    SPluginManager* manager = SPluginManager::Get();
    ASSERT_NE(manager->GetPinnacleController(), nullptr);

    // The host's folder is set once.
    EXPECT_EQ(Reply(Folder(Host(""))), u"OK");
    EXPECT_EQ(Reply(Folder("/elsewhere/")), u"OK");
    EXPECT_EQ(manager->GetWorkingDir().ToUTF8(), Host(""));

    // A duration is not answered; the next request is, on a connection of its own.
    SExtMusicGenRequest duration = StudioRequest(kActionSetDuration);
    duration.duration = 45;
    EXPECT_TRUE(Send(duration).ok);
    EXPECT_EQ(Reply(StudioRequest(kActionGetProjectName)), u"");

    // An open request while a render's export holds the message thread: "OK"
    // at once from the pipe thread, nothing opened; the release brings the
    // program forward and ends the pending open.
    WAvidStudioPluginController::SetCheckForMessages(true);
    EXPECT_EQ(Reply(Open(u"<not a project", 45)), u"OK");
    WAvidStudioPluginController::SetCheckForMessages(false);
    EXPECT_EQ(WAvidStudioPluginController::GetPendingRender(), 1);
    EXPECT_EQ(WAvidStudioPluginController::GetActivateCount(), 1);
    EXPECT_EQ(Reply(WithId(kActionRelease, 7)), u"OK");
    EXPECT_EQ(WAvidStudioPluginController::GetPendingRender(), 0);
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_TRUE(manager->IsPluginActive());

    // A cancel from the program: the next result is the cancel, the one after it "Wait".
    SBroadcast::Get()->Broadcast(kMsgCancelToAvidStudio, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(Reply(StudioRequest(kActionGetResult)), u"OK||||-Cancel");
    EXPECT_EQ(Reply(StudioRequest(kActionGetResult)), u"Wait");
    // And progress requests get the error code from then on.
    manager->SetErrorCode(4);
    EXPECT_EQ(Reply(WithId(kActionGetRenderStatus, 7)), u"4");

    // Closing the window ends the plug-in mode.
    EXPECT_EQ(Reply(Open(u"Default", 45)), u"OK");
    EXPECT_EQ(WAvidStudioPluginController::GetActivateCount(), 1);
    EXPECT_TRUE(manager->IsPluginActive());
    EXPECT_EQ(Reply(StudioRequest(kActionCloseUI)), u"OK");
    EXPECT_EQ(WAvidStudioPluginController::GetActivateCount(), 0);
    EXPECT_FALSE(manager->IsPluginActive());
}

// A start whose core failed: when its errors go to the host's plug-in, the host's requests get the error code
// instead of their answers.
TEST_F(StudioRequestTest, AFailedStartIsTheHostsErrorWhenItsErrorsGoToThePlugin)
{
    struct Case {
        bool toPlugin;
        const char16_t* reply;
    };
    for (const Case& c : {Case{false, u"Wait"}, Case{true, u"5"}}) {
        SCOPED_TRACE(c.toPlugin);
        SPluginManager* manager = SPluginManager::Get();
        manager->SetStartupError(false);
        manager->SetErrorCode(5);
        SRunModeInfo runMode;
        runMode.SetReportErrorToPlugin(c.toPlugin);
        SPluginStartup::CoreStartFailed(runMode);
        EXPECT_EQ(Reply(StudioRequest(kActionGetResult)), c.reply);
    }
}

TEST_F(StudioRequestTest, AConnectDuringTheSplashScreenIsAnsweredAfterIt)
{
    std::atomic<bool> splash{true};
    WAvidStudioPluginController::SetSplashCheck([&] { return splash.load(); });
    auto exchange = StartStudioExchange(*m_Pipe, StudioRequest(kActionConnect));
    Pump(2500); // two ticks of the timer
    EXPECT_EQ(exchange.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    splash = false;
    EXPECT_TRUE(
        PumpUntil([&] { return exchange.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(exchange.get().reply, u"OK");
}

TEST_F(StudioRequestTest, ARequestOfNoKnownTypeIsAnsweredWithTheErrorCode)
{
    // A raw server in place of the plug-in's: the encoder never writes type 7.
    m_Pipe.reset();
    WLocalSocket server = WLocalSocket::Listen(WRuntimeFolder::Path() + CExtMusicGenPipe::kPipeName);
    ASSERT_TRUE(server.IsOpen());
    SPluginManager::Get()->SetErrorCode(4);
    std::vector<uint8_t> request = SExtMusicGenWire::EncodeRequest(StudioRequest(kActionGetResult));
    request[8] = 7;
    WLocalSocket connection = server.Accept(5000);
    ASSERT_TRUE(connection.IsOpen());
    ASSERT_TRUE(connection.SendAll(request.data(), request.size(), 1000));
    uint8_t header[4];
    ASSERT_TRUE(connection.ReceiveAll(header, 4, 5000));
    ASSERT_EQ(SExtMusicGenWire::GetU32(header), 2u);
    uint8_t body[4];
    ASSERT_TRUE(connection.ReceiveAll(body, 4, 5000));
    EXPECT_EQ(SExtMusicGenWire::GetText(body, 2), u"4");
    ::unlink((WRuntimeFolder::Path() + CExtMusicGenPipe::kPipeName).c_str());
}

// --- Renders ---------------------------------------------------------------------

class StudioRenderTest : public StudioRequestTest {
protected:
    void SetUp() override
    {
        StudioRequestTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Reply(StudioRequest(kActionConnect)), u"OK");
        ASSERT_EQ(Reply(Folder(Host(""))), u"OK");
    }
    void AddTone(SProjectData& project, double seconds, int pieces = 1)
    {
        AddStudioTone(project, m_Runtime.path(), seconds, pieces);
    }
    // A project of one tone of seconds on its audio track, as the text the host sends.
    std::u16string ToneProject(double seconds)
    {
        SProjectData project;
        AddTone(project, seconds);
        return StudioProjectText(project);
    }
    // Renders until the host's progress requests report the end (or a failure).
    std::u16string RenderToEnd(const SExtMusicGenRequest& request)
    {
        EXPECT_EQ(Reply(request), u"OK");
        PumpUntil([] { return !WAvidStudioPluginController::IsRendering(); });
        return Reply(WithId(kActionGetRenderStatus, request.threadId));
    }
    static double WavSeconds(const std::string& path)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::FileInputStream(juce::File(path)), true));
        return reader ? double(reader->lengthInSamples) / reader->sampleRate : -1.0;
    }
};

TEST_F(StudioRenderTest, RenderTargetsAndProjectFilesStayInTheHostsFolder)
{
    const SString folder = SString::FromUTF8(Host(""));
    std::filesystem::create_directories(m_HostFolder / "sub");
    std::filesystem::create_directories(m_Runtime.path() / "outside");
    std::filesystem::create_symlink(m_Runtime.path() / "outside", m_HostFolder / "link");
    writeAudioFile(m_HostFolder / "old.wav", makeSine(800, 8000, 440.0, 0.3), "wav");
    std::ofstream(m_HostFolder / "notes.wav") << "the user's notes";
    std::filesystem::create_symlink(m_HostFolder / "old.wav", m_HostFolder / "alias.wav");
    std::ofstream(m_HostFolder / "p.seq") << "<x/>";
    struct Case {
        std::string path;
        bool target;
        bool project;
    };
    const Case cases[] = {
        {Host("mix.wav"), true, false},         {Host("sub/mix.aiff"), true, false},
        {Host("old.wav"), true, true}, // an audio file may carry a project
        {Host("p.seq"), false, true},           {Host("mix.txt"), false, false},
        {Host("notes.wav"), false, true},       {Host("alias.wav"), false, false},
        {Host("sub/../mix.wav"), false, false}, {Host("link/mix.wav"), false, false},
        {Host("link/../p.seq"), false, false},  {(m_Runtime.path() / "outside" / "mix.wav").string(), false, false},
        {Host("") + "mix.wav/", false, false},  {"relative/mix.wav", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WAvidStudioPluginController::CheckRenderTarget(folder, SString::FromUTF8(c.path)).IsValid(),
                  c.target);
        EXPECT_EQ(WAvidStudioPluginController::CheckProjectFile(folder, SString::FromUTF8(c.path)).IsValid(),
                  c.project);
    }

    // Through the pipe: a render outside the folder is refused with code 4
    // before anything is written, and progress requests then get the code.
    const std::u16string project = ToneProject(3.0);
    const std::string outside = (m_Runtime.path() / "outside" / "mix.wav").string();
    EXPECT_EQ(RenderToEnd(Render(11, outside, project, 3.0)), u"4");
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(RenderToEnd(Render(12, Host("notes.wav"), project, 3.0)), u"4");
    std::ifstream notes(m_HostFolder / "notes.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "the user's notes");

    // A "2|path" project outside the folder opens nothing.
    std::ofstream(m_Runtime.path() / "outside" / "q.seq") << "<x/>";
    EXPECT_EQ(Reply(Open(u"2|" + SString::FromUTF8((m_Runtime.path() / "outside" / "q.seq").string()).Str(), 3)), u"4");
}

TEST_F(StudioRenderTest, RendersFollowTheirProjectsAndTheHostsFlags)
{
    // A project whose length is the duration renders; progress reports 100 once finished.
    const std::u16string fits = ToneProject(4.0);
    EXPECT_EQ(RenderToEnd(Render(21, Host("fits.wav"), fits, 4.02)), u"OK|100.00");
    EXPECT_NEAR(WavSeconds(Host("fits.wav")), 4.0, 0.01);

    // A complex project that does not fit is never re-arranged: code 3, nothing written.
    EXPECT_EQ(RenderToEnd(Render(22, Host("long.wav"), fits, 6.0)), u"3");
    EXPECT_FALSE(std::filesystem::exists(Host("long.wav")));
    // A simple project with nothing to fit: the fit fails with code 4 (not the code the last failure left).
    SProjectData empty;
    EXPECT_EQ(RenderToEnd(Render(28, Host("empty.wav"), StudioProjectText(empty), 4.0)), u"4");
    EXPECT_FALSE(std::filesystem::exists(Host("empty.wav")));

    // A project that cannot be read: code 4.
    EXPECT_EQ(RenderToEnd(Render(23, Host("bad.wav"), u"<Project", 4.0)), u"4");

    // The UI flag opens and fits but writes nothing; the render runs until the host releases it.
    EXPECT_EQ(Reply(Render(24, Host("ui.wav"), fits, 4.0, true)), u"OK");
    Pump(500);
    EXPECT_TRUE(WAvidStudioPluginController::IsRendering());
    EXPECT_FALSE(std::filesystem::exists(Host("ui.wav")));
    // A record due meanwhile waits in the queue.
    EXPECT_EQ(Reply(Render(25, Host("queued.wav"), fits, 4.0)), u"OK");
    Pump(500);
    EXPECT_FALSE(std::filesystem::exists(Host("queued.wav")));
    EXPECT_EQ(SPluginManager::Get()->GetRenderQueueSize(), 1u);
    // Its progress, asked for meanwhile, is under way, not aborted.
    EXPECT_EQ(Reply(WithId(kActionGetRenderStatus, 25)), u"OK|0.00");
    EXPECT_EQ(Reply(WithId(kActionRelease, 24)), u"OK");
    // The record that waited renders once the render before it is released, with no further request.
    EXPECT_TRUE(PumpUntil(
        [&] { return !WAvidStudioPluginController::IsRendering() && std::filesystem::exists(Host("queued.wav")); }));
    EXPECT_EQ(SPluginManager::Get()->GetRenderQueueSize(), 0u);
    EXPECT_EQ(Reply(WithId(kActionGetRenderStatus, 25)), u"OK|100.00");

    // Two records queued together render in one go, the waiting one first.
    SPluginManager::Get()->SetRenderVector(4.0, 26, SString::FromUTF8(Host("second.wav")), SString(fits));
    EXPECT_EQ(RenderToEnd(Render(27, Host("third.wav"), fits, 4.0)), u"OK|100.00");
    for (const char* name : {"queued.wav", "second.wav", "third.wav"})
        EXPECT_NEAR(WavSeconds(Host(name)), 4.0, 0.01) << name;
    EXPECT_EQ(SPluginManager::Get()->GetPinnacleController()->GetRenderCount(), 4u);
    EXPECT_EQ(Reply(WithId(kActionGetRenderStatus, 99)), u"ABORT|");

    // Releasing every render with nothing open ends the plug-in mode.
    for (uint32_t id : {21u, 25u, 26u, 27u})
        EXPECT_EQ(Reply(WithId(kActionRelease, id)), u"OK");
    EXPECT_EQ(SPluginManager::Get()->GetPinnacleController()->GetRenderCount(), 0u);
    EXPECT_EQ(SPluginManager::Get()->GetPluginType(), kPlugInNone);
}

// The UI flag is each render's own: a UI render whose record is taken after a
// later request without the flag came in still writes nothing, and the later
// render waits for its release.
TEST_F(StudioRenderTest, AUIRendersFlagIsItsOwnWhateverRequestCameAfterIt)
{
    const std::u16string fits = ToneProject(4.0);
    // Render 31 came with the UI flag and waits in the queue (as on the pipe
    // thread) when render 32 comes without it.
    SPluginManager::Get()->SetIsUI(true);
    SPluginManager::Get()->SetRenderVector(4.0, 31, SString::FromUTF8(Host("ui.wav")), SString(fits));
    EXPECT_EQ(Reply(Render(32, Host("after.wav"), fits, 4.0)), u"OK");
    EXPECT_TRUE(PumpUntil([] { return SPluginManager::Get()->GetRenderQueueSize() == 1u; }));
    EXPECT_TRUE(WAvidStudioPluginController::IsRendering());
    EXPECT_FALSE(std::filesystem::exists(Host("ui.wav")));
    EXPECT_EQ(Reply(WithId(kActionRelease, 31)), u"OK");
    EXPECT_TRUE(PumpUntil(
        [&] { return !WAvidStudioPluginController::IsRendering() && std::filesystem::exists(Host("after.wav")); }));
    EXPECT_NEAR(WavSeconds(Host("after.wav")), 4.0, 0.01);
    EXPECT_FALSE(std::filesystem::exists(Host("ui.wav")));
    EXPECT_EQ(Reply(WithId(kActionRelease, 32)), u"OK");
}

// What the music-search window was asked to show.
class ShownLengths : public SMessageListener {
public:
    bool OnShowInTempesto(const STempestoShowStruct& show) override
    {
        lengths.push_back(show.m_Length.GetDoubleValue());
        return true;
    }
    std::vector<double> lengths;
};

TEST_F(StudioRenderTest, DurationsNoProjectCanHaveAreRefused)
{
    ShownLengths shown;
    const std::u16string project = ToneProject(4.0);
    const double longest = SProjectData::GetMaxProjectLength().GetDoubleValue();
    for (const double bad : {1e300, -1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), longest + 1}) {
        SCOPED_TRACE(bad);
        SExtMusicGenRequest duration = StudioRequest(kActionSetDuration);
        duration.duration = bad;
        EXPECT_TRUE(Send(duration).ok);
        EXPECT_EQ(Reply(Open(u"Default", bad)), u"4");
        EXPECT_EQ(Reply(Render(41, Host("bad.wav"), project, bad)), u"4");
        EXPECT_EQ(Reply(WithId(kActionGetRenderStatus, 41)), u"4");
    }
    EXPECT_FALSE(std::filesystem::exists(Host("bad.wav")));
    EXPECT_EQ(SPluginManager::Get()->GetRenderQueueSize(), 0u);
    EXPECT_TRUE(shown.lengths.empty()) << ::testing::PrintToString(shown.lengths);

    // Within the longest project: shown, opened and rendered as before.
    SExtMusicGenRequest duration = StudioRequest(kActionSetDuration);
    duration.duration = 45;
    EXPECT_TRUE(Send(duration).ok);
    EXPECT_TRUE(PumpUntil([&] { return !shown.lengths.empty(); }));
    EXPECT_EQ(shown.lengths, std::vector<double>{45.0});
    EXPECT_EQ(Reply(Open(u"Default", longest)), u"OK");
    EXPECT_EQ(Reply(StudioRequest(kActionCloseUI)), u"OK");
    EXPECT_EQ(RenderToEnd(Render(42, Host("good.wav"), project, 4.0)), u"OK|100.00");
    EXPECT_EQ(Reply(WithId(kActionRelease, 42)), u"OK");
}

TEST_F(StudioRenderTest, ANewUseOfThePluginTakesTheFolderItsHostNamesThen)
{
    const std::u16string project = ToneProject(3.0);
    const auto second = m_Runtime.path() / "second";
    std::filesystem::create_directories(second);
    const std::string secondFolder = second.string() + "/";
    // Within one use the first folder stays.
    EXPECT_EQ(Reply(Folder(secondFolder)), u"OK");
    EXPECT_EQ(SPluginManager::Get()->GetWorkingDir().ToUTF8(), Host(""));

    // The host's next use of the plug-in connects again and names another folder: renders go there, and only there.
    EXPECT_EQ(Reply(StudioRequest(kActionConnect)), u"OK");
    EXPECT_EQ(Reply(Folder(secondFolder)), u"OK");
    EXPECT_EQ(SPluginManager::Get()->GetWorkingDir().ToUTF8(), secondFolder);
    EXPECT_EQ(RenderToEnd(Render(51, secondFolder + "mix.wav", project, 3.0)), u"OK|100.00");
    EXPECT_NEAR(WavSeconds(secondFolder + "mix.wav"), 3.0, 0.01);
    EXPECT_EQ(Reply(WithId(kActionRelease, 51)), u"OK");
    EXPECT_EQ(RenderToEnd(Render(52, Host("old.wav"), project, 3.0)), u"4");
    EXPECT_FALSE(std::filesystem::exists(Host("old.wav")));
}

TEST_F(StudioRenderTest, AStarterCueIsReArrangedToTheHostsLength)
{
    ASSERT_NO_FATAL_FAILURE(InstallStarterLibraryForTest(m_Runtime.path() / "common"));
    SCueInfo cue;
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        if (std::string(spec.name) == "Open Road") {
            ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(spec.id, cue));
        }
    }
    ASSERT_GT(cue.GetID(), 0);
    std::u16string text;
    {
        // The cue alone on its track, 20 s long: a project that may be re-arranged.
        SProjectData project;
        SProjectController controller(&project);
        controller.Initialize();
        ASSERT_NE(controller.GetCommandController(), nullptr);
        ASSERT_TRUE(controller.GetCommandController()->CleanInsertCue(&cue, SStretchSettings(), STime(20.0), false,
                                                                      SSoundFileFlags()));
        ASSERT_FALSE(project.IsComplex());
        text = StudioProjectText(project);
    }
    // Rendered at the host's 30 s: fitted first, then written whole.
    EXPECT_EQ(RenderToEnd(Render(31, Host("fitted.wav"), text, 30.0)), u"OK|100.00");
    // The fitted version closes on the cue's Ending within half a second of the host's length.
    EXPECT_NEAR(WavSeconds(Host("fitted.wav")), 30.0, 0.5 + 0.01);
    EXPECT_EQ(Reply(WithId(kActionRelease, 31)), u"OK");
    SSoundFileMgr::Destroy();
    SBlockingMgr::Destroy();
    SMediaMgr::Destroy();
    DestroyLibraryManager();
}

// The program's documents as far as the send asks for them.
class StudioTestApplication : public SApplicationController {
public:
    void OnPeriodicalAction() override {}
    SProjectController* NewDocument(long) override { return nullptr; }
    SProjectController* OpenDocument(const SFileSpec&) override { return nullptr; }
};

TEST_F(StudioRenderTest, ASentProjectIsTheHostsNextResultAndTheDocumentKeepsItsFile)
{
    SPluginManager* manager = SPluginManager::Get();
    auto* application = new StudioTestApplication();
    SApplicationController::SetInstance(application);
    SProjectData project;
    AddTone(project, 4.0);
    const SFileSpec saved(SString::FromUTF8((m_Runtime.path() / "Mön projet.seq").string()));
    ASSERT_EQ(project.Save(saved), 0);
    SProjectController document(&project);
    document.Initialize();
    application->SetActiveProject(&document);

    const auto send = [] {
        return SBroadcast::Get()->Broadcast(kMsgSendProjectToAvidStudio, false, nullptr,
                                            reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    };
    send();
    const std::u16string reply = Reply(StudioRequest(kActionGetResult));
    const SExtMusicGenResult result = SExtMusicGenWire::ParseResult(reply);
    ASSERT_EQ(result.kind, SExtMusicGenResult::kResult) << SString(reply).ToUTF8();
    EXPECT_EQ(reply.substr(0, 13), u"OK||4.000000|");
    EXPECT_EQ(result.samples, 192000);
    EXPECT_FALSE(result.projectName.empty());
    EXPECT_EQ(result.projectData.substr(0, 5), u"<?xml");
    // The text carries the UTF-8 bytes: read back, the names are whole.
    SProjectData back(SProjectData::kTemporaryProject);
    ASSERT_TRUE(WAvidStudioPluginController::LoadProjectText(result.projectData, back, nullptr, false));
    EXPECT_NEAR(back.GetLatestElementEnd().GetDoubleValue(), 4.0, 1e-6);
    SSeqTrackBaseVector tracks;
    back.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
    ASSERT_FALSE(tracks.empty());
    EXPECT_EQ(tracks.front()->GetName(), SString(StudioToneTrackName()));
    EXPECT_EQ(Reply(StudioRequest(kActionGetResult)), u"Wait");
    EXPECT_EQ(project.GetFile().GetPath(), saved.GetPath());

    // A project too large to go inline goes as a file in the host's folder.
    application->SetActiveProject(nullptr);
    SProjectData large;
    AddTone(large, 60.0, 600);
    SProjectController largeDocument(&large);
    largeDocument.Initialize();
    application->SetActiveProject(&largeDocument);
    send();
    const SExtMusicGenResult byFile = SExtMusicGenWire::ParseResult(Reply(StudioRequest(kActionGetResult)));
    ASSERT_EQ(byFile.projectData.substr(0, 2), u"2|");
    const std::string path = SString(byFile.projectData.substr(2)).ToUTF8();
    EXPECT_EQ(path.rfind(Host(""), 0), 0u) << path;
    SProjectData fromFile(SProjectData::kTemporaryProject);
    ASSERT_TRUE(WAvidStudioPluginController::LoadProjectText(byFile.projectData, fromFile, nullptr, false));
    EXPECT_NEAR(fromFile.GetLatestElementEnd().GetDoubleValue(), 60.0, 1e-3);
    EXPECT_EQ(byFile.samples, 60 * 48000);
    EXPECT_TRUE(large.GetFile().GetPath().IsEmpty());

    // Without a Studio host nothing is sent and the state stays.
    manager->SetPluginType(kPlugInPremierePro);
    EXPECT_FALSE(manager->OnSendProjectToAvidStudio(1));
    EXPECT_EQ(manager->GetProjectSendState(), SString(u"Wait"));
    application->SetActiveProject(nullptr);
    SApplicationController::Destroy();
}

} // namespace
} // namespace tf::test
