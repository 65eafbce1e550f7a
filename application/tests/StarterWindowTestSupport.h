// The main window on JACK's dummy back end with the starter library
// installed in the test's home: the fixture of the window tests that place
// the library's cues on a document's timeline. Tests skip without a JACK
// server (scripts/test.sh starts one).
#pragma once

#include "../../interface/tests/TempestoTestSupport.h"
#include "JackDevice.h"
#include "MainWindowTestSupport.h"

#include "SJuceTimelineView.h"
#include "STNRProjectController.h"
#include "SUndoManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tf::test {

class StarterWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_JACK();
        m_pJackServer = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", tf::test::JackServerName());
        CDeviceManager::Destroy();
        MainWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        ASSERT_NO_FATAL_FAILURE(InstallStarterLibraryForTest(m_Home.path() / "common"));
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    void TearDown() override
    {
        if (m_Window && HasFailure())
            SaveScreenshot(*m_Window, juce::String(ScreenshotPrefix()) +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Window.reset();
        // The element clipboard holds files' counts: it goes before the
        // files, as when the program quits.
        if (SApplicationController* app = SApplicationController::Get())
            app->ClearClipboard();
        SSoundFileMgr::Destroy();
        SBlockingMgr::Destroy();
        SMediaMgr::Destroy();
        MainWindowFixture::TearDown();
        ::DestroyLibraryManager();
        CDeviceManager::Destroy();
        m_pJackServer.reset();
    }

    // The window opened with a new document and the "Inspector" panel shown;
    // the document's view, null when none opened.
    SJuceTimelineView* OpenDocumentWithInspector()
    {
        SMasterWindow& window = Open();
        SJuceTimelineView* view = window.NewDocument(nullptr);
        if (view != nullptr)
            window.ShowInspector();
        return view;
    }
    // The starter library's cue of the name (a failure when it has none).
    static void FindStarterCue(const char16_t* name, SCueInfo& cue)
    {
        SCueIdList found;
        ASSERT_TRUE(SLibraryMgr::Get()->GetCuesFromString(found, SString(name), kTempestoAllScopes));
        ASSERT_FALSE(found.empty());
        ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(found.front(), cue));
    }
    static int UndoSteps(STNRProjectController& doc)
    {
        return doc.GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack);
    }

    std::unique_ptr<ScopedEnv> m_pJackServer;
};

} // namespace tf::test
