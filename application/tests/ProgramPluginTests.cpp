// The program started by a video editor's plug-in ("/Plugin_Premiere") beside
// plugin_host_peer: it connects to the host's pipe, asks for the host's
// request, opens the host's project in a document tab, hands the music sent
// from its menu to the host, and ends the connection when it ends; and
// started for the Studio host ("/Plugin") beside studio_pipe_peer: it opens
// the host's project and renders it into the host's folder. A host's time or
// length that no project can hold is refused, whichever host sends it, and
// the program goes on serving.
#include "AudioTestFiles.h"
#include "MovieTestSupport.h"
#include "PluginHostPeer.h"
#include "ProgramOnScreenSupport.h"
#include "ProgramTestSupport.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SDocumentData.h"
#include "SFileSpec.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "StudioPipeTestSupport.h"
#include "StudioProjectTestSupport.h"
#include "TestSupport.h"
#include "WDesktop.h"
#include "XDisplaySupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tf::test {
namespace {

// The hosts serve their pipes in the runtime folder the fixture makes, where the program looks for them.
class ProgramPluginOnScreen : public ProgramOnScreenTest {
protected:
    std::vector<std::string> PluginLines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : ProgramLogLines(m_Home.path()))
            if (line.rfind("TNR plugin", 0) == 0 || line.rfind("TNR command line", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    // A project of one element: a tone of the given length from 0 s.
    static bool SaveToneProject(const std::filesystem::path& project, double seconds)
    {
        const auto tone = project.parent_path() / "tone.wav";
        writeAudioFile(tone, makeSine(uint64_t(seconds * 8000), 8000, 440.0, 0.3), "wav");
        if (!REVODatabase::InitializeXMLFramework())
            return false;
        bool saved = false;
        {
            SSoundFile* file = nullptr;
            SDocumentData document;
            SSeqTrackBaseVector tracks;
            document.GetTracks(tracks, SSeqTrackBase::kUsageAudio);
            auto* track = tracks.empty() ? nullptr : dynamic_cast<SSeqTrack*>(tracks.front().get());
            if (track != nullptr && SSoundFileMgr::Get()->OpenFile(nullptr, SFileSpec(SString::FromUTF8(tone.string())),
                                                                   &file, SSoundFileMgr::kLayersOptional,
                                                                   SSoundFileFlags(1), SStretchSettings()) == 0) {
                track->AddElement(SSeqElementFile::Make(STime(seconds), file), STime(0.0));
                SBroadcast::Get()->BroadcastAllWaiting();
                saved = document.Save(SFileSpec(SString::FromUTF8(project.string()))) == 0;
            }
        }
        SSoundFileMgr::Destroy();
        SBroadcast::Destroy();
        REVODatabase::TerminateXMLFramework();
        return saved;
    }
    // Picks File > Send To Plug-In Host > Adobe Premiere in the program's
    // window as a person does: a click on "File", then the keys (the menu
    // skips the commands that are not active: New, Open, Open Recent, Close,
    // Save, Save As, Export..., Export Soundtrack/Video... come first). Each
    // key goes once the menu it is meant for is on the screen.
    bool SendToPremiereFromTheMenu()
    {
        const WWindow window = m_Desktop.FindTopWindow(SString(u"Tenorfield Pro"), true);
        if (window == 0)
            return false;
        // A menu shows as a window of its own (override-redirect, a child of the
        // root like every top-level window): one that was not there before.
        const auto rootChildren = [this] { return m_Desktop.GetChildWindows(XDefaultRootWindow(m_Display)); };
        std::vector<WWindow> before = rootChildren();
        const auto menuShown = [&] {
            return WDesktop::WaitUntil(
                [&] {
                    for (const WWindow w : rootChildren())
                        if (std::find(before.begin(), before.end(), w) == before.end())
                            return true;
                    return false;
                },
                10000);
        };
        const auto press = [this](unsigned long keysym) {
            const unsigned int code = XKeysymToKeycode(m_Display, keysym);
            XTestFakeKeyEvent(m_Display, code, 1, 0);
            XTestFakeKeyEvent(m_Display, code, 0, 0);
            XSync(m_Display, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        };
        bool shown = false;
        // A click the program took before its menu bar was ready is given again.
        for (int click = 0; click < 3 && !shown; ++click) {
            Click(window, 15, 10);
            shown = menuShown();
        }
        if (shown) {
            before = rootChildren();
            for (int item = 0; item < 9; ++item)
                press(0xff54 /* Down */);
            press(0xff53 /* Right */);
            shown = menuShown();
            if (shown)
                press(0xff0d /* Return */);
        }
        return shown;
    }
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

TEST_F(ProgramPluginOnScreen, StartedForStudioItOpensTheHostsProjectAndRendersItIntoTheHostsFolder)
{
    // The host's project: a 45 s tone whose file and track names are not ASCII.
    const auto host = m_Home.path() / "Stüdio";
    const auto projectText = m_Home.path() / "project.xml";
    std::filesystem::create_directories(host);
    ASSERT_NO_FATAL_FAILURE(WriteStudioToneProject(m_Home.path(), projectText, 45.0));

    RunningProgram program(m_Home.path(), {}, {"/Plugin"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(
        WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));
    EXPECT_EQ(PluginLines(), (std::vector<std::string>{"TNR command line params found",
                                                       "TNR plugin connection requested for host type 1",
                                                       "TNR command line plugin found"}));

    const size_t viewsBefore = ProgramDocumentViews(m_Home.path());
    const std::string target = (host / "mix.wav").string();
    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string());
    StudioPipePeer peer({"--program-alive", "connect", "dir:" + host.string() + "/", "open:45:@" + projectText.string(),
                         "result", "render:7:45:" + target + ":@" + projectText.string(), "status-until:7:60000",
                         "release:7", "close"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    std::vector<std::string> replies;
    std::vector<std::string> statuses;
    for (std::string line = peer.ReadLine(90000); !line.empty(); line = peer.ReadLine(90000)) {
        if (line.rfind("status ", 0) == 0)
            statuses.push_back(line);
        else if (line.rfind("reply 12 ", 0) != 0 && line.rfind("result ", 0) != 0)
            replies.push_back(line);
    }
    EXPECT_EQ(replies,
              (std::vector<std::string>{"reply 1 \"OK\"", "reply 13 \"OK\"", "reply 3 \"OK\"", "reply 4 \"Wait\"",
                                        "reply 2 \"OK\"", "reply 21 \"OK\"", "reply 11 \"OK\""}));
    // The project opened in a tab of its own.
    EXPECT_GT(ProgramDocumentViews(m_Home.path()), viewsBefore);
    // The render reports its progress, at most 99 until it has finished, then 100, and leaves the whole 45 s at
    // the target.
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "status ok=1 percent=100 code=0");
    double last = 0;
    for (size_t i = 0; i + 1 < statuses.size(); ++i) {
        ASSERT_EQ(statuses[i].rfind("status ok=1 percent=", 0), 0u) << statuses[i];
        const double percent = std::stod(statuses[i].substr(20));
        EXPECT_LE(percent, 99) << statuses[i];
        EXPECT_GE(percent, last) << statuses[i];
        last = percent;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(target)), true));
    ASSERT_NE(reader, nullptr) << target;
    EXPECT_NEAR(double(reader->lengthInSamples) / reader->sampleRate, 45.0, 0.01);

    EXPECT_EQ(program.Terminate(), 0);
}

TEST_F(ProgramPluginOnScreen, ARenderQueuedBehindAUIRenderRunsOnceThatRenderIsReleased)
{
    const auto host = m_Home.path() / "Studio";
    const auto projectText = m_Home.path() / "project.xml";
    std::filesystem::create_directories(host);
    ASSERT_NO_FATAL_FAILURE(WriteStudioToneProject(m_Home.path(), projectText, 20.0));

    RunningProgram program(m_Home.path(), {}, {"/Plugin"});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(
        WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));

    // Render 7 with the UI flag only opens and fits its project and runs until
    // released; render 8 arrives meanwhile and waits in the queue.
    const std::string uiTarget = (host / "ui.wav").string();
    const std::string target = (host / "mix.wav").string();
    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string());
    StudioPipePeer peer({"--program-alive", "connect", "dir:" + host.string() + "/", "ui:1",
                         "render:7:20:" + uiTarget + ":@" + projectText.string(), "ui:0",
                         "render:8:20:" + target + ":@" + projectText.string(), "status:8", "release:7",
                         "status-until:8:60000", "release:8"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    std::vector<std::string> lines;
    for (std::string line = peer.ReadLine(90000); !line.empty(); line = peer.ReadLine(90000))
        lines.push_back(line);
    ASSERT_GE(lines.size(), 8u) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
              (std::vector<std::string>{"reply 1 \"OK\"", "reply 13 \"OK\"", "reply 2 \"OK\"", "reply 2 \"OK\"",
                                        "reply 12 \"OK|0.00\"", "status ok=1 percent=0 code=0", "reply 21 \"OK\""}));
    // Once 7 is released, 8 renders to its end and leaves its whole length at its target.
    EXPECT_EQ(lines[lines.size() - 2], "status ok=1 percent=100 code=0") << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "reply 21 \"OK\"");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(target)), true));
    ASSERT_NE(reader, nullptr) << target;
    EXPECT_NEAR(double(reader->lengthInSamples) / reader->sampleRate, 20.0, 0.01);
    EXPECT_FALSE(std::filesystem::exists(uiTarget)) << "a UI render writes no audio";

    EXPECT_EQ(program.Terminate(), 0);
}

TEST_F(ProgramPluginOnScreen, StartedByTheUserItConnectsToAStudioPluginThatServesLater)
{
    // A Studio host's plug-in that finds the program running starts none and
    // waits on its pipe: the program started without arguments connects to it.
    RunningProgram program(m_Home.path(), {}, {});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(
        WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));
    EXPECT_TRUE(PluginLines().empty());

    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string());
    StudioPipePeer peer({"--program-alive", "connect", "close"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    std::vector<std::string> replies;
    for (std::string line = peer.ReadLine(60000); !line.empty(); line = peer.ReadLine(60000))
        replies.push_back(line);
    EXPECT_EQ(replies, (std::vector<std::string>{"reply 1 \"OK\"", "reply 11 \"OK\""}));

    EXPECT_EQ(program.Terminate(), 0);
}

} // namespace
} // namespace tf::test

namespace tf::test {
namespace {

TEST_F(ProgramPluginOnScreen, TheMenusSendHandsTheRenderedMusicToTheHost)
{
    const auto film = m_Home.path() / "Film";
    const auto project = film / "cut.seq";
    std::filesystem::create_directories(film);
    ASSERT_TRUE(SaveToneProject(project, 10.9));

    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string());
    PluginHostPeer peer({"--window", "--host", "2", "--type", "2", "--string1", project.string()});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    RunningProgram program(m_Home.path(), {}, {"/Plugin_Premiere"});
    ASSERT_TRUE(program.Started());
    ASSERT_FALSE(peer.NextLine("record type=1", 60000).empty());
    ASSERT_TRUE(WaitForProgram(
        program, [this] { return ProgramDocumentViews(m_Home.path()) == 2; }, std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ASSERT_TRUE(SendToPremiereFromTheMenu());
    const std::string record = peer.NextLine("record type=5", 60000);
    ASSERT_FALSE(record.empty()) << "nothing was handed to the host";
    // Beside the host's file, under a name of its own; the host's file stays.
    const std::string path = PluginHostPeer::Field(record, "s1");
    EXPECT_EQ(std::filesystem::path(path).parent_path(), film);
    EXPECT_NE(std::filesystem::path(path), project);
    EXPECT_TRUE(std::filesystem::exists(project));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(juce::String(path))));
    ASSERT_NE(reader, nullptr) << path;
    EXPECT_EQ(PluginHostPeer::Field(record, "rate"), std::to_string(int(reader->sampleRate)));
    EXPECT_EQ(PluginHostPeer::Field(record, "channels"), std::to_string(reader->numChannels));
    EXPECT_EQ(PluginHostPeer::Field(record, "bits"), std::to_string(reader->bitsPerSample));
    EXPECT_EQ(PluginHostPeer::Field(record, "frames"), std::to_string(reader->lengthInSamples));
    EXPECT_NEAR(double(reader->lengthInSamples) / reader->sampleRate, 10.9, 0.001);
    EXPECT_EQ(peer.NextLine("message"), "message \"TNR: Close Premiere dialog\" 32 0 0 0 0 0");
    EXPECT_EQ(program.Terminate(), 0);
}

} // namespace
} // namespace tf::test

namespace tf::test {
namespace {

// The 256 legacy bytes of a Premiere or After Effects request that asks for a
// cue at a length: the header, a length spec, and a tag that ends the specs.
void WriteLegacyLengthRequest(const std::filesystem::path& file, float seconds)
{
    std::string bytes(256, '\0');
    size_t at = 18;
    const auto put = [&](const void* value, size_t size) {
        std::memcpy(bytes.data() + at, value, size);
        at += size;
    };
    const uint32_t lengthTag = 2;
    const uint16_t value16 = 0;
    const uint32_t value32 = 0;
    put(&lengthTag, 4);
    put(&value16, 2);
    put(&seconds, 4);
    put(&value32, 4);
    WriteFileBytes(file, bytes);
}

// The float a plug-in writes for a length in seconds: beyond the float's range, an infinity.
float LegacySeconds(const std::string& text)
{
    const double seconds = std::stod(text);
    if (std::isfinite(seconds) && std::fabs(seconds) > double(std::numeric_limits<float>::max()))
        return seconds > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(seconds);
}

// A later plug-in's request reaching the running program, as the host plug-ins post it.
bool PostPluginRequest(int pluginType)
{
    return movietest::Run(
        {std::string(TF_BINARY_DIR) + "bin/instance_peer", "message", "0", std::to_string(pluginType)});
}

TEST_F(ProgramPluginOnScreen, HostTimesNoProjectCanHoldAreRefusedAndTheProgramGoesOnServing)
{
    RunningProgram program(m_Home.path(), {}, {});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(
        WaitForProgram(program, [this] { return ProgramLogHas(m_Home.path(), "TNR parsing command line done"); }));
    ScopedEnv runtime("XDG_RUNTIME_DIR", ProgramRuntimeFolder(m_Home.path()).string());
    const size_t viewsBefore = ProgramDocumentViews(m_Home.path());
    const std::vector<std::string> times = {"1e9", "1e300", "inf", "-inf", "nan"};
    const auto legacy = m_Home.path() / "legacy.bin";

    // Each host's request with the time: the host's plug-in type (the request's
    // parameter) and its init record.
    struct HostCase {
        const char* what;
        int pluginType;
        std::function<std::vector<std::string>(const std::string&)> record;
    };
    const std::vector<HostCase> hosts = {
        {"Vegas length", 7,
         [](const std::string& t) {
             return std::vector<std::string>{"--kind", "1", "--host", "4", "--length", t, "--fps", "25"};
         }},
        {"Vegas marker", 7,
         [](const std::string& t) {
             return std::vector<std::string>{"--kind", "1",        "--host", "4",        "--length",
                                             "30",     "--marker", "2:Cut",  "--marker", t + ":Far"};
         }},
        {"Premiere Pro legacy length", 3,
         [&legacy](const std::string& t) {
             WriteLegacyLengthRequest(legacy, LegacySeconds(t));
             return std::vector<std::string>{"--host", "2", "--type", "3", "--legacy", legacy.string()};
         }},
        {"Premiere Elements legacy length", 4,
         [&legacy](const std::string& t) {
             WriteLegacyLengthRequest(legacy, LegacySeconds(t));
             return std::vector<std::string>{"--host", "1", "--type", "3", "--legacy", legacy.string()};
         }},
        {"After Effects legacy length", 5,
         [&legacy](const std::string& t) {
             WriteLegacyLengthRequest(legacy, LegacySeconds(t));
             return std::vector<std::string>{"--host", "3", "--type", "3", "--legacy", legacy.string()};
         }},
    };
    for (const HostCase& host : hosts) {
        for (const std::string& t : times) {
            SCOPED_TRACE(std::string(host.what) + " " + t);
            PluginHostPeer peer(host.record(t));
            ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
            ASSERT_TRUE(PostPluginRequest(host.pluginType));
            // The program asks for the host's request, then refuses it: the connection ends.
            ASSERT_FALSE(peer.NextLine("record type=1", 60000).empty());
            EXPECT_EQ(peer.NextLine("disconnected", 30000), "disconnected");
            ASSERT_TRUE(program.StillRunning());
        }
    }
    EXPECT_EQ(ProgramDocumentViews(m_Home.path()), viewsBefore) << "a refused request opened a document";

    // The Studio host's durations: the open and the render are answered with
    // the error code, and so is the refused render's progress.
    std::vector<std::string> steps = {"--program-alive", "connect"};
    std::vector<std::string> expected = {"reply 1 \"OK\""};
    const std::string target = (m_Home.path() / "refused.wav").string();
    for (const std::string& t : times) {
        for (const std::string& step : {"duration:" + t, "open:" + t + ":Default",
                                        "render:41:" + t + ":" + target + ":Default", std::string("status:41")})
            steps.push_back(step);
        for (const char* line : {"sent 22", "reply 3 \"4\"", "reply 2 \"4\"", "reply 12 \"4\""})
            expected.push_back(line);
    }
    steps.push_back("close");
    expected.push_back("reply 11 \"OK\"");
    StudioPipePeer studio(steps);
    ASSERT_TRUE(studio.Ready()) << studio.ReadyLine();
    std::vector<std::string> replies;
    for (std::string line = studio.ReadLine(60000); !line.empty(); line = studio.ReadLine(60000))
        if (line.rfind("status ", 0) != 0)
            replies.push_back(line);
    EXPECT_EQ(replies, expected);
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_TRUE(program.StillRunning());

    // A request within range is still served: its markers open in a document of their own.
    PluginHostPeer good({"--kind", "1", "--host", "4", "--length", "30", "--marker", "2:Cut", "--marker", "43200:End"});
    ASSERT_TRUE(good.Ready()) << good.ReadyLine();
    ASSERT_TRUE(PostPluginRequest(7));
    ASSERT_FALSE(good.NextLine("record type=1", 60000).empty());
    EXPECT_TRUE(WaitForProgram(
        program, [&] { return ProgramDocumentViews(m_Home.path()) == viewsBefore + 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(program.Terminate(), 0);
}

} // namespace
} // namespace tf::test
