// Entry point of the TenorfieldPro6 program.
//
// The start-up sequence of the application object is added as each subsystem
// lands. So far: the settings key, the string database, the services'
// start-up (folders, log, debug options, defaults, the movie engine, the
// sound engine's process part, JUCE's look and feel), the 100 ms timer, the
// library database with the older version's user data, the library locations
// and worker, the starter library when no library is owned; then the main
// window. Shutdown stops the timer and the services, then destroys the
// singletons in order.
#include "SAppDefaults.h"
#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SDebugOptions.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SLogFile.h"
#include "SMediaController.h"
#include "SMessageDialog.h"
#include "SOrvalonCore.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TNRAppTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

class MainWindow final : public juce::DocumentWindow {
public:
    explicit MainWindow(const juce::String& name)
        : DocumentWindow(name, juce::Colours::darkgrey, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, true);
        centreWithSize(1280, 800);
        setVisible(true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class TenorfieldApplication final : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Tenorfield Pro"; }
    const juce::String getApplicationVersion() override { return "6.1.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    ~TenorfieldApplication() override
    {
        SLogFile::Get()->Log("TNR App shutting down");
        SLibraryMgr::Destroy();
        SSoundFileMgr::Destroy();
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
        SAppInfo::Destroy();
        SAppDefaults::Destroy();
        SLocation::Destroy();
        SMediaMgr::Destroy();
        SOrvalonCore::Destroy();
        SBroadcast::Destroy();
        SText::Destroy();
        SLogFile::DestroyBridge();
        SLog::Destroy();
        SSoundController::Destroy();
        SDebugOptions::Destroy();
        SLogFile::Destroy();
    }

    void initialise(const juce::String&) override
    {
        const SString settingsKey(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");
        SAppPrefs::Get()->SetPath(settingsKey);
        SUserPrefs::Get()->SetPath(settingsKey);
        SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro"));

        SOrvalonCore* core = SOrvalonCore::Get();
        m_bCoreStarted = true;
        SResult result;
        // The movie engine starts with the services: projects kept in movies
        // open, and exports convert through it.
        core->InitializeStartup(true, &m_RunMode, &result);
        SLogFile::Get()->Log("--------------------------------------");
        SLogFile::Get()->LogDate("TNR Core systems initializing");
        core->InitializeJuce();
        m_Timer.Start();

        // A new user's libraries folder gets the starter catalogue before the database opens.
        SLibraryMgr::ProvideStarterCatalogue(SStarterLibrary::Folder());
        if (!core->InitializeFull(&m_RunMode, &result)) {
            if (!result.GetMessageKey().IsEmpty())
                SMessageDialog::Get()->ShowMessage(result.GetMessageKey().ToUTF8().c_str(), kErrTypeReport);
            SLogFile::Get()->Log("TNR Core init failed");
            quit();
            return;
        }
        // The library opened as it was (a full disk, a read-only folder): the user is told, the program goes on.
        if (!result.GetMessageKey().IsEmpty())
            SMessageDialog::Get()->ShowMessage(result.GetMessageKey().ToUTF8().c_str(), kErrTypeReport);
        SLogFile::Get()->Log("TNR library initializing");
        core->UpdatePathsAndCreateUILibrary(&m_RunMode, &result);
        if (SLibraryMgr::Get()->InstallStarterLibrary(SStarterLibrary::Folder(), &result))
            SLog::Get()->Log("Starter library installed");

        SLogFile::Get()->Log("TNR create main window");
        m_Window = std::make_unique<MainWindow>(getApplicationName());
    }
    void shutdown() override
    {
        m_Window.reset();
        SMessageDialog::Destroy();
        m_Timer.stopTimer();
        if (m_bCoreStarted)
            SOrvalonCore::Get()->Shutdown();
    }
    void systemRequestedQuit() override { quit(); }

private:
    SRunModeInfo m_RunMode;
    TNRAppTimer m_Timer;
    bool m_bCoreStarted = false;
    std::unique_ptr<MainWindow> m_Window;
};

} // namespace

START_JUCE_APPLICATION(TenorfieldApplication)
