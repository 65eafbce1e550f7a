// The music-search mode's tests: a fresh user's folders with the starter
// library installed (made at build time by tools/make_starter_library: a real
// SQLite catalogue, block files and library audio), the mode's controller
// with a window that records every notification, and JACK's dummy back end to
// play on.
#pragma once

#include "../../services/tests/LibraryDatabaseTestSupport.h"
#include "../../services/tests/SoundFileMgrTestSupport.h"

#include "CDeviceManager.h"
#include "JackDevice.h"
#include "SAppInfo.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SCommandController.h"
#include "SDatabaseLock.h"
#include "SJuceSoundEngine.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SMediaController.h"
#include "SModalDialog.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SStarterLibrary.h"
#include "STempestoController.h"
#include "STempestoNotification.h"
#include "STempestoSearchHistoryMgr.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {

inline const SCueIdList kTempestoAllScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic,
                                              kScopeSoundFx};

// The window of the mode, as a test sees it: every notification is written
// down ("UpdateControls", "PlayStopped", "ShowCue 9001003", ...), and the two
// questions answer what the test set.
class RecordingNotification : public STempestoNotification {
public:
    void AppModeChanged() override { Note("AppModeChanged"); }
    void LibrariesChanged(bool reloaded) override { Note("LibrariesChanged " + std::to_string(reloaded)); }
    void LibraryCuesChanged(bool reloaded) override { Note("LibraryCuesChanged " + std::to_string(reloaded)); }
    void FramerateChanged() override { Note("FramerateChanged"); }
    void ProjectOpened() override { Note("ProjectOpened"); }
    void StartTimeChanged(const STime* start) override { Note("StartTimeChanged " + Seconds(start)); }
    void RangeChanged(const STime* start, const STime* length) override
    {
        Note("RangeChanged " + Seconds(start) + " " + Seconds(length));
    }
    void PlayheadPosChanged(const STime*) override { ++playheadMoves; }
    void UpdateControls() override { Note("UpdateControls"); }
    void CueChanged() override { Note("CueChanged"); }
    void ShowCue(long cueId) override { Note("ShowCue " + std::to_string(cueId)); }
    void TempoSearchRequested(long bpm, const SString& text, const STime& start, const STime& length) override
    {
        Note("TempoSearchRequested " + std::to_string(bpm) + " [" + text.ToUTF8() + "] " + Seconds(&start) + " " +
             Seconds(&length));
    }
    void NextCueRequested() override { Note("NextCueRequested"); }
    void PlayStarted() override { Note("PlayStarted"); }
    void PlayStopped() override { Note("PlayStopped"); }
    STime GetStartOffset() override { return startOffset; }
    STime GetWantedLength() override { return wantedLength; }
    void CartChanged() override { Note("CartChanged"); }
    void LoginChanged() override { Note("LoginChanged"); }

    size_t Count(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
    static std::string Seconds(const STime* t)
    {
        if (t == nullptr)
            return "null";
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", t->GetDoubleValue());
        return text;
    }

    std::vector<std::string> calls;
    int playheadMoves = 0;
    STime startOffset;
    STime wantedLength = STime(30.0);
    std::function<void(const std::string&)> onCall;

private:
    void Note(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }
};

// The controller with its protected parts in reach of the tests.
class TestTempestoController : public STempestoController {
public:
    using STempestoController::GetMainVantrelElemTrack;
    uint32_t NumSavedSearches() const { return m_pSearchHistory->GetNumItems(); }
    bool IsReplayPending() const { return m_bReplayPending; }
    void SetReplayPending(bool pending) { m_bReplayPending = pending; }
    const SExportSettings* ExportSettings() const { return m_pExportSettings.get(); }
    STempestoSupport& Search() { return *m_pSearch; }
    // Counts the mixes handed over (the layer panel's road).
    void SetCustomMixInfo(const SLayerMix& mix) override
    {
        ++customMixes;
        STempestoController::SetCustomMixInfo(mix);
    }
    int customMixes = 0;
};

// A fresh user with the starter library installed, the library manager open
// on it and the mode's controller with its recording window.
using ::InstallStarterLibraryForTest;

class TempestoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        SBroadcast::Get();
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_Common = m_Home.path() / "common";
        ASSERT_NO_FATAL_FAILURE(InstallStarterLibraryForTest(m_Common));
        SSoundFileMgr::Get()->SetMessageReporter(&m_Messages);
        m_pController = std::make_unique<TestTempestoController>();
        m_pController->SetNotification(&m_Window);
        m_pController->SetMessageReporter(&m_Messages);
        if (auto* commands = m_pController->GetProjectController()->GetCommandController())
            commands->SetMessageReporter(&m_Messages);
        // What start-up queued (the library's own change) is not the test's.
        SBroadcast::Get()->BroadcastAllWaiting();
        m_Window.calls.clear();
    }
    void TearDown() override
    {
        m_pController.reset();
        SModalDialog::SetResponder({});
        SSoundFileMgr::Destroy();
        SBlockingMgr::Destroy();
        SMediaMgr::Destroy();
        SUserPrefs::Get()->Purge();
        SUserPrefs::Destroy();
        DestroyLibraryManager();
        SLog::Destroy();
        SAppInfo::Get()->SetAppType(kAppTypeNone);
    }

    // The starter cue of that name.
    static SCueInfo Cue(const char* name)
    {
        SCueInfo cue;
        for (const SStarterCue& spec : SStarterLibrary::Cues()) {
            if (std::string(spec.name) == name) {
                EXPECT_TRUE(SLibraryMgr::Get()->GetCueFromID(spec.id, cue)) << name;
            }
        }
        EXPECT_GT(cue.GetID(), 0) << name;
        return cue;
    }
    static const SStarterCue& Spec(const char* name)
    {
        for (const SStarterCue& spec : SStarterLibrary::Cues())
            if (std::string(spec.name) == name)
                return spec;
        throw std::runtime_error(name);
    }
    // The names of the cues of a result list, in its order.
    static std::vector<std::string> Names(const SCueIdList* ids)
    {
        std::vector<std::string> names;
        if (ids == nullptr)
            return names;
        for (const long id : *ids) {
            SCueInfo cue;
            if (SLibraryMgr::Get()->GetCueFromID(id, cue))
                names.push_back(cue.GetName().ToUTF8());
        }
        return names;
    }
    // The application's tick: the waiting messages, then the mode's own.
    void Tick()
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        m_pController->OnPeriodicalAction();
    }
    // Ticks every 20 ms (running the message loop between) until done holds.
    bool TickUntil(const std::function<bool()>& done, int timeoutMs = tf::test::kHangLimitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (!done()) {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            Tick();
        }
        return true;
    }
    SCommandController* Commands() const { return m_pController->GetProjectController()->GetCommandController(); }
    SSoundController* Sound() const { return m_pController->GetProjectController()->GetSoundController(); }

    ScopedHome m_Home;
    std::filesystem::path m_Common;
    MessageLog m_Messages;
    RecordingNotification m_Window;
    std::unique_ptr<TestTempestoController> m_pController;
};

// The same, playing on the test's JACK server (dummy back end): skipped
// without one (scripts/test.sh starts one).
class TempestoJackFixture : public TempestoFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_JACK();
        m_pJackServer = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", tf::test::JackServerName());
        CDeviceManager::Destroy();
        TempestoFixture::SetUp();
        if (HasFatalFailure())
            return;
        SJuceSoundEngine* engine = Sound()->GetSoundEngine();
        ASSERT_NE(engine, nullptr);
        engine->OpenPendingDevice(); // the mode's engine lists the devices when it first plays
        const juce::String failure = tf::test::UseJackDevice(engine->deviceManager());
        ASSERT_TRUE(failure.isEmpty()) << failure;
    }
    void TearDown() override
    {
        TempestoFixture::TearDown();
        CDeviceManager::Destroy();
        m_pJackServer.reset();
    }

    std::unique_ptr<ScopedEnv> m_pJackServer;
};

} // namespace tf::test
