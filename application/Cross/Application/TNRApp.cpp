#include "TNRApp.h"

#include "SAppDefaults.h"
#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SDebugOptions.h"
#include "SDocumentImportController.h"
#include "SHelp.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SLogFile.h"
#include "SMasterWindow.h"
#include "SMediaController.h"
#include "SMessageDialog.h"
#include "SOrvalonCore.h"
#include "SPrefs.h"
#include "SResult.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SStarterLibrary.h"
#include "STNRApplicationController.h"
#include "STimelineColors.h"
#include "SText.h"
#include "SUpdateMgr.h"
#include "SUserPrefs.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <vector>

namespace {

const char16_t* const kTNRAppSettingsKey = u"SOFTWARE\\Orvalon Software\\Tenorfield6.1";

void TNRAppLog(const char* text)
{
    SLogFile::Get()->Log(text);
}

std::atomic<bool> s_TNRAppQuitRequested{false};

extern "C" void TNRAppOnTerminationSignal(int)
{
    s_TNRAppQuitRequested.store(true);
}

} // namespace

TNRApp::TNRApp() = default;

TNRApp::~TNRApp()
{
    TNRAppLog("TNR App shutting down");
    SApplicationController::Destroy();
    SUpdateMgr::Destroy();
    SLibraryMgr::Destroy();
    SSoundFileMgr::Destroy();
    SUserPrefs::Destroy();
    SAppPrefs::Destroy();
    SAppInfo::Destroy();
    SAppDefaults::Destroy();
    SHelp::Destroy();
    SLocation::Destroy();
    SBlockingMgr::Destroy();
    SMediaMgr::Destroy();
    SOrvalonCore::Destroy();
    SBroadcast::Destroy();
    SText::Destroy();
    SLogFile::DestroyBridge();
    SLog::Destroy();
    SDocumentImportController::Destroy();
    SSoundController::Destroy();
    SDebugOptions::Destroy();
    SLogFile::Destroy();
}

const juce::String TNRApp::getApplicationVersion()
{
    return SAppInfo::Get()->GetVersionString().GetJuceString();
}

juce::String TNRApp::ApplicationTitle()
{
    const double version = SAppInfo::Get()->GetVersion();
    return juce::String("Tenorfield Pro ") + juce::String(int(std::floor(version)));
}

void TNRApp::Fail()
{
    // The framework calls shutdown and the destructor once the loop ends.
    quit();
}

void TNRApp::QuitRequestWatcher::Install()
{
    struct sigaction action {};
    action.sa_handler = TNRAppOnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    startTimer(50);
}

void TNRApp::QuitRequestWatcher::timerCallback()
{
    if (!s_TNRAppQuitRequested.exchange(false))
        return;
    stopTimer();
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void TNRApp::initialise(const juce::String& commandLine)
{
    m_QuitWatcher.Install();
    Start(commandLine);
}

bool TNRApp::Start(const juce::String& /*commandLine*/)
{
    // Identity.
    SAppInfo* info = SAppInfo::Get();
    info->SetAppState(kAppStateInitializing);
    info->SetName(SString(ApplicationTitle()));
    info->SetTag(SString(u"TNR"));
    info->SetAppType(kAppTypeTenorfield);

    // The user's settings tree, private to the user. A machine-wide tree is
    // read as it stands and never opened for writing here.
    const SString settingsKey(kTNRAppSettingsKey);
    if (!SPrefs::RecurseSetRegistryPermissions(kPrefDomainCurrentUser, settingsKey, 0xF003F, 0x2001F, false)) {
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, ApplicationTitle(),
                                          "Orvalon has detected a problem that requires you to restart Tenorfield "
                                          "Pro and run it as an Administrator.");
        Fail();
        return false;
    }
    SAppPrefs::Get()->SetPath(settingsKey);
    SUserPrefs::Get()->SetPath(settingsKey);
    SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro"));

    auto* controller = new STNRApplicationController();
    SApplicationController::SetInstance(controller);
    controller->Init();
    m_bCoreStarted = true;

    m_RunMode = info->GetRunModeInfo();
    SResult result;
    SOrvalonCore* core = SOrvalonCore::Get();
    // The movie engine starts with the services: projects kept in movies
    // open, and exports convert through it.
    core->InitializeStartup(true, &m_RunMode, &result);
    TNRAppLog("--------------------------------------");
    SLogFile::Get()->LogDate("TNR Core systems initializing");
    core->InitializeJuce();
    // The timeline colours are filled once, before the application timer runs.
    if (STimelineColors* colors = STimelineColors::Get())
        colors->SetDefaults();
    m_Timer.Start();

    // A new user's libraries folder gets the starter catalogue before the database opens.
    SLibraryMgr::ProvideStarterCatalogue(SStarterLibrary::Folder());
    if (!core->InitializeFull(&m_RunMode, &result)) {
        if (!result.GetMessageKey().IsEmpty())
            SMessageDialog::Get()->ShowMessage(result.GetMessageKey().ToUTF8().c_str(), kErrTypeReport);
        TNRAppLog("TNR Core init failed");
        Fail();
        return false;
    }
    // The library opened as it was (a full disk, a read-only folder): the user
    // is told, the program goes on.
    if (!result.GetMessageKey().IsEmpty())
        SMessageDialog::Get()->ShowMessage(result.GetMessageKey().ToUTF8().c_str(), kErrTypeReport);

    TNRAppLog("TNR app initializing");
    if (!controller->Init()) {
        TNRAppLog("TNR app init failed");
        Fail();
        return false;
    }

    TNRAppLog("TNR library initializing");
    core->UpdatePathsAndCreateUILibrary(&m_RunMode, &result);
    if (SLibraryMgr::Get()->InstallStarterLibrary(SStarterLibrary::Folder(), &result))
        SLog::Get()->Log("Starter library installed");

    info->SetAppState(kAppStateLibrariesDetected);

    TNRAppLog("TNR create main window");
    m_pMainWindow = std::make_unique<SMasterWindow>();
    TNRAppLog("TNR init main window");
    m_pMainWindow->Init();

    // The icon: the window system takes it from the window's peer.
    if (s_pIconPng != nullptr) {
        const juce::Image icon = juce::ImageFileFormat::loadFrom(s_pIconPng, s_IconPngSize);
        if (icon.isValid()) {
            m_pMainWindow->setIcon(icon);
            if (auto* peer = m_pMainWindow->getPeer())
                peer->setIcon(icon);
        }
    }

    if (SAppPrefs::Get()->GetBlacklistedDriver()) {
        juce::String text("The following audio device driver failed to load properly:\n\n");
        std::vector<SString> names;
        SLibraryMgr::Get()->QueryBlacklistDrivers(names);
        for (const SString& name : names)
            text << name.GetJuceString() << "\n";
        text << "\nThis driver will be disabled in Tenorfield Pro.";
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, ApplicationTitle(), text);
        SAppPrefs::Get()->SetBlacklistedDriver(false);
    }

    SAppInfo::Get()->SetAppHandle(m_pMainWindow->getWindowHandle());
    return true;
}

void TNRApp::shutdown()
{
    m_QuitWatcher.stopTimer();
    if (m_pMainWindow)
        m_pMainWindow->SaveStateForShutdown();
    m_pMainWindow.reset();
    SMessageDialog::Destroy();
    m_Timer.stopTimer();
    if (m_bCoreStarted)
        SOrvalonCore::Get()->Shutdown();
    STimelineColors::Free();
}
