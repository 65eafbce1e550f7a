#include "TNRApp.h"

#include "SAccountMgr.h"
#include "SAppDefaults.h"
#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SBackgroundUpdater.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SDebugOptions.h"
#include "SDocumentImportController.h"
#include "SDownloadMonitor.h"
#include "SHelp.h"
#include "SJuceSoundEngine.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SLogFile.h"
#include "SMasterWindow.h"
#include "SMediaController.h"
#include "SMessageDialog.h"
#include "SOrvalonCore.h"
#include "SPluginManager.h"
#include "SPluginStartup.h"
#include "SPrefs.h"
#include "SResult.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SSplashComponent.h"
#include "SStarterLibrary.h"
#include "SStartupLibraryDetection.h"
#include "STNRApplicationController.h"
#include "STempestoDlg.h"
#include "SText.h"
#include "STimelineColors.h"
#include "SUpdateMgr.h"
#include "SUserPrefs.h"
#include "TNRUtil.h"
#include "WAvidStudioPluginController.h"
#include "WInstanceChannel.h"
#include "WRuntimeFolder.h"
#include "WSystemUtilities.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const char16_t* const kTNRAppSettingsKey = u"SOFTWARE\\Orvalon Software\\Tenorfield6.1";

// How long a later start waits for the running program to take its command
// line (it may be busy starting or ending).
constexpr int kTNRAppHandOverTimeoutMs = 10000;

void TNRAppLog(const char* text)
{
    SLogFile::Get()->Log(text);
}

void TNRAppLog(const SString& text)
{
    SLogFile::Get()->Log(text);
}

} // namespace

TNRApp::TNRApp() : m_Instance(WRuntimeFolder::Path()) {}

TNRApp::~TNRApp()
{
    if (m_FileTypeRegistration.joinable())
        m_FileTypeRegistration.join();
    // A start that handed its command line over started nothing of its own.
    if (m_bHandedOver)
        return;
    TNRAppLog("TNR App shutting down");
    SApplicationController::Destroy();
    SUpdateMgr::Destroy();
    SDownloadMonitor::Destroy();
    // The updater's own library manager goes before the main one.
    SBackgroundUpdater::Destroy();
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

void TNRApp::systemRequestedQuit()
{
    // At once, also in the middle of the start: a box that waits (a step's question, or one in front of the
    // window) ends as Cancel with the loop, the step that showed it returns, and shutdown drops the steps not yet
    // run.
    WSystemUtilities::QuitMessageLoop();
}

void TNRApp::Fail()
{
    // The framework calls shutdown and the destructor once the loop ends.
    WSystemUtilities::QuitMessageLoop();
}

void TNRApp::initialise(const juce::String& /*commandLine*/)
{
    // The arguments as the process got them (the text form has lost where
    // one ends and the next begins); a relative path means the same file to
    // the running program as to this start.
    m_Arguments = SCommandLine::Resolve(getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());

    std::vector<std::u16string> arguments;
    for (const juce::String& argument : m_Arguments)
        arguments.push_back(SString(argument).Str());
    switch (m_Instance.Claim(WInstanceChannel::EncodeCommandLine(arguments), kTNRAppHandOverTimeoutMs)) {
    case WSingleInstance::kRoleHandedOver:
        m_bHandedOver = true;
        setApplicationReturnValue(0);
        WSystemUtilities::QuitMessageLoop();
        return;
    case WSingleInstance::kRoleFailed:
        m_bHandedOver = true;
        std::fprintf(stderr, "Tenorfield Pro is running but did not take this start's command line.\n");
        setApplicationReturnValue(1);
        WSystemUtilities::QuitMessageLoop();
        return;
    case WSingleInstance::kRoleNone:
        std::fprintf(stderr, "Tenorfield Pro: no private runtime folder; later starts will not find this one.\n");
        break;
    case WSingleInstance::kRolePrimary:
        // Later starts and plug-in requests are read on the serving thread and
        // acted on at the message thread.
        m_Instance.StartServing(
            [](const WInstanceRecord& record) {
                juce::MessageManager::callAsync([record] {
                    if (auto* app = dynamic_cast<TNRApp*>(juce::JUCEApplicationBase::getInstance()))
                        app->OnInstanceRecord(record);
                });
            },
            [](const std::string& why) {
                juce::MessageManager::callAsync([why] { TNRAppLog(SString::FromUTF8("TNR instance socket: " + why)); });
            });
        break;
    }

    m_QuitSignal.Install([] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
    Start();
}

bool TNRApp::Start()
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

    // The desktop learns the program's file kinds and this start's path.
    m_FileTypeRegistration = std::thread([] { TNRUtil::RegisterFileTypes(); });

    auto* controller = new STNRApplicationController();
    SApplicationController::SetInstance(controller);
    controller->Init();
    // The plug-in manager exists before any host's pipe is served or asked for.
    SPluginManager::Get();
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
        SPluginStartup::CoreStartFailed(m_RunMode);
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
    // The mark of a driver that failed in an earlier run is taken (and cleared) first: this start's own probe
    // sets it while a driver is probed, which must not be taken for an earlier failure.
    m_bDriverFailedBefore = SAppPrefs::Get()->GetBlacklistedDriver();
    if (m_bDriverFailedBefore)
        SAppPrefs::Get()->SetBlacklistedDriver(false);
    // The audio device is made ready on a worker meanwhile (its driver blacklist needs the library database):
    // the first document's engine takes it up once it is open, and no step of the start waits on a driver. A
    // start that opens no document (no new one shown, no file or host given) leaves the drivers untouched until
    // a document is made, as their probe writes its crash guard into the machine-wide settings.
    SJuceSoundEngine::PrepareDevice(SUserPrefs::Get()->GetShowTimelineWithNewDoc() || !m_Arguments.isEmpty());
    if (SLibraryMgr::Get()->InstallOrRenewStarterLibrary(SStarterLibrary::Folder(), &result))
        SLog::Get()->Log("Starter library installed");

    SUpdateMgr::Get()->SetMessageReporter(SMessageDialog::Get());
    // The sound-file manager tells the user what it cannot open or close.
    SSoundFileMgr::Get()->SetMessageReporter(SMessageDialog::Get());
    m_PendingSequence = ProcessStartupUpdates(m_RunMode);
    // The splash's text needs the system's fonts: the font files are read once (some tens of milliseconds)
    // before it shows, not while it is on the screen.
    juce::Font::findAllTypefaceNames();
    SSplashComponent::ShowSplashScreen();
    // A Studio host's connect request waits while the splash screen is up. The
    // splash lives on the message thread; elsewhere it counts as gone.
    WAvidStudioPluginController::SetSplashCheck(
        [] { return juce::MessageManager::existsAndIsCurrentThread() && SSplashComponent::IsShowing(); });

    // A window is on the screen from here on: the rest of the start runs in steps, with the message loop
    // running (and the splash repainting) between them.
    m_StartSteps.Add([info] {
        // New libraries on the mounted volumes: searched on a worker, the user asked on this thread.
        TNRAppLog("TNR check for new libraries");
        SStartupLibraryDetection::SetStartRunning(true);
        SStartupLibraryDetection::Start();

        info->SetAppState(kAppStateLibrariesDetected);
        SAccountMgr::Get()->AppModeNowSet();
    });
    m_StartSteps.Add([this] {
        TNRAppLog("TNR create main window");
        m_pMainWindow = std::make_unique<SMasterWindow>(SMasterWindow::InParts{});
        AddMainWindowPart();
    });
    m_StartSteps.Run();
    return true;
}

SFileSpec TNRApp::ProcessStartupUpdates(const SRunModeInfo& runMode)
{
    TNRAppLog("TNR process pending updates");
    if (runMode.GetSuspendBlockingUI())
        return SFileSpec();
    // The work an earlier run left (and packs left in the update-packs folder)
    // is listed for the user, whose Update installs it; then the weekly check,
    // whose list is fetched on a worker: the start goes on at once, and a list
    // with updates opens the update dialog later.
    SUpdateMgr* updates = SUpdateMgr::Get();
    updates->StartupUpdateCheck(false, nullptr);
    const SFileSpec pending = updates->GetPendingSequence();
    TNRAppLog("TNR process db updates");
    updates->PerformUpdateIfRequired(nullptr);
    return pending;
}

void TNRApp::AddMainWindowPart()
{
    // The window's parts come one a step; its set-up and the rest of the start after the last.
    m_StartSteps.Add([this] {
        if (m_pMainWindow->CreateNextPart())
            AddMainWindowPart();
        else
            AddStartAfterMainWindow();
    });
}

void TNRApp::AddStartAfterMainWindow()
{
    m_StartSteps.Add([this] {
        TNRAppLog("TNR init main window");
        m_pMainWindow->Init();
    });
    m_StartSteps.Add([this] { ShowMainWindow(); });
    m_StartSteps.Add([this] { FinishStart(); });
}

void TNRApp::ShowMainWindow()
{
    // The icon: the window system takes it from the window's peer.
    if (s_pIconPng != nullptr) {
        const juce::Image icon = juce::ImageFileFormat::loadFrom(s_pIconPng, s_IconPngSize);
        if (icon.isValid()) {
            m_pMainWindow->setIcon(icon);
            if (auto* peer = m_pMainWindow->getPeer())
                peer->setIcon(icon);
        }
    }

    if (m_bDriverFailedBefore) {
        juce::String text("The following audio device driver failed to load properly:\n\n");
        std::vector<SString> names;
        SLibraryMgr::Get()->QueryBlacklistDrivers(names);
        for (const SString& name : names)
            text << name.GetJuceString() << "\n";
        text << "\nThis driver will be disabled in Tenorfield Pro.";
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, ApplicationTitle(), text);
    }

    SAppInfo::Get()->SetAppHandle(m_pMainWindow->getWindowHandle());

    // A project that an update asked to open.
    if (m_PendingSequence.IsValid() && m_PendingSequence.Exists())
        m_pMainWindow->OpenProject(m_PendingSequence.GetPath().GetJuceString());

    TNRAppLog("TNR create plugin window");
    if (!m_HiddenWindow.Create())
        juce::AlertWindow::showMessageBox(juce::MessageBoxIconType::WarningIcon, ApplicationTitle(),
                                          "Failed to create plugin window.");
    // The splash stays ten seconds longer.
    SSplashComponent::DismissSplashScreen(10);
}

void TNRApp::FinishStart()
{
    TNRAppLog("TNR parsing command line...");
    HandleStartupCommandLine();
    TNRAppLog("TNR parsing command line done");

    // What later starts and the plug-ins sent meanwhile, in the order it came.
    m_bTakingRecords = true;
    while (!m_PendingRecords.empty()) {
        const WInstanceRecord record = std::move(m_PendingRecords.front());
        m_PendingRecords.pop_front();
        HandleInstanceRecord(record);
    }

    // The store login, once the window shows: its pages load while the message loop
    // goes on, and a failed or timed-out login leaves the user logged out. A
    // program started by a host's plug-in works for that host: no login.
    SAccountMgr::Get()->SetMessageReporter(SMessageDialog::Get());
    if (SCommandLine startedBy; !startedBy.Parse(m_Arguments) || !startedBy.IsPlugin())
        juce::MessageManager::callAsync([] {
            TNRAppLog("TNR store connect");
            SAccountMgr::Get()->StartupStoreConnect(SMasterWindow::GetMainWindow());
        });
    SStartupLibraryDetection::SetStartRunning(false);
}

bool TNRApp::HiddenWindowHolder::Create()
{
    return m_Instance.IsServing();
}

void TNRApp::HiddenWindowHolder::Destroy()
{
    m_Instance.StopServing();
}

void TNRApp::HandleStartupCommandLine()
{
    SCommandLine commandLine;
    if (!commandLine.Parse(m_Arguments)) {
        // Started by the user: a Studio host's plug-in that finds the program
        // running waits on its pipe for this connection.
        ConnectToStudioHost();
        return;
    }
    TNRAppLog("TNR command line params found");
    if (commandLine.IsPlugin()) {
        // A Studio host's plug-in finds this program running whichever host
        // started it, and waits on its pipe: it is served in every case.
        WAvidStudioPluginController::CreateCommunication();
        RequestPluginConnection(commandLine.GetHostType(), false);
        TNRAppLog("TNR command line plugin found");
        BringMainWindowToFront();
        OpenPluginProject(commandLine.GetHostType());
        return;
    }
    ConnectToStudioHost();
    TNRAppLog("TNR command line file found");
    OpenCommandLineFile(commandLine, true);
}

void TNRApp::ConnectToStudioHost()
{
    if (SApplicationController* application = SApplicationController::Get())
        application->CreateNewPluginConnection(kPluginControllerNone);
}

void TNRApp::anotherInstanceStarted(const juce::String& commandLine)
{
    SCommandLine parsed;
    parsed.Parse(commandLine);
    OnSecondStart(parsed);
}

void TNRApp::OnInstanceRecord(const WInstanceRecord& record)
{
    if (!m_bTakingRecords) {
        m_PendingRecords.push_back(record);
        return;
    }
    HandleInstanceRecord(record);
}

void TNRApp::HandleInstanceRecord(const WInstanceRecord& record)
{
    if (record.type == WInstanceRecord::kWindowMessage) {
        PluginWindowProc(record.wParam, record.lParam);
        return;
    }
    juce::StringArray arguments;
    for (const std::u16string& argument : record.arguments)
        arguments.add(SString(argument).GetJuceString());
    SCommandLine commandLine;
    commandLine.Parse(arguments);
    OnSecondStart(commandLine);
}

void TNRApp::OnSecondStart(const SCommandLine& commandLine)
{
    if (commandLine.GetRequest() == SCommandLine::kRequestNothing)
        return;
    TNRAppLog("TNR second start");
    BringMainWindowToFront();
    if (commandLine.IsPlugin()) {
        // The host asks for its project with a request of its own.
        RequestPluginConnection(commandLine.GetHostType(), false);
        return;
    }
    OpenCommandLineFile(commandLine, false);
}

ePluginControllerType TNRApp::PluginRequestHostType(int64_t lParam)
{
    if (lParam >= 2 && lParam <= 5)
        return kPluginControllerAdobe;
    if (lParam == 7)
        return kPluginControllerVegas;
    return kPluginControllerNone;
}

bool TNRApp::PluginWindowProc(int64_t wParam, int64_t lParam)
{
    TNRAppLog(("TNR plugin message " + std::to_string(wParam) + " " + std::to_string(lParam)).c_str());
    BringMainWindowToFront();
    if (wParam != 0) {
        if (SApplicationController* controller = SApplicationController::Get()) {
            controller->FocusStoreWindow();
            if (STempestoDlg* tempesto = controller->GetTempesto())
                tempesto->OnCueChanged();
        }
    }
    const ePluginControllerType host = PluginRequestHostType(lParam);
    if (host == kPluginControllerNone)
        return false;
    RequestPluginConnection(host, true);
    return true;
}

void TNRApp::BringMainWindowToFront()
{
    if (!m_pMainWindow)
        return;
    if (m_pMainWindow->isMinimised())
        m_pMainWindow->setMinimised(false);
    m_pMainWindow->setVisible(true);
    m_pMainWindow->toFront(true);
}

void TNRApp::RequestPluginConnection(ePluginControllerType hostType, bool openProject)
{
    TNRAppLog(("TNR plugin connection requested for host type " + std::to_string(int(hostType))).c_str());
    SApplicationController* application = SApplicationController::Get();
    if (application == nullptr)
        return;
    application->CreateNewPluginConnection(hostType);
    if (openProject)
        OpenPluginProject(hostType);
}

void TNRApp::OpenPluginProject(ePluginControllerType hostType)
{
    if (!SPluginManager::IsInstance())
        return;
    SPluginManager* manager = SPluginManager::Get();
    const bool connected = (hostType == kPluginControllerAdobe && manager->GetAdobePluginController() != nullptr) ||
                           (hostType == kPluginControllerVegas && manager->GetSonyVegasPluginController() != nullptr);
    if (connected)
        manager->OpenProject();
}

void TNRApp::OpenCommandLineFile(const SCommandLine& commandLine, bool replaceCurrent)
{
    const SString path(commandLine.GetFirstToken());
    if (commandLine.GetRequest() == SCommandLine::kRequestPackage) {
        // The update manager asks the user, naming the file and its signer, first.
        SString line(u"TNR package handed to the update manager: ");
        line += path;
        TNRAppLog(line);
        SUpdateMgr::Get()->InstallFile(SFileSpec(path), 0, m_pMainWindow.get());
        return;
    }
    SString line(u"TNR open from command line: ");
    line += path;
    TNRAppLog(line);
    if (!m_pMainWindow)
        return;
    if (replaceCurrent)
        m_pMainWindow->CloseCurrentDocument(false);
    // A file that cannot be opened is reported by the document it was to open in.
    m_pMainWindow->OpenProject(path.GetJuceString());
}

void TNRApp::shutdown()
{
    // A start ended before its last step takes no further step.
    m_StartSteps.Cancel();
    m_HiddenWindow.Destroy();
    SStartupLibraryDetection::Stop();
    if (m_FileTypeRegistration.joinable())
        m_FileTypeRegistration.join();
    if (m_bHandedOver)
        return;
    // An audio device still being made ready is given up while the library database (which holds the driver
    // blacklist) is open: the mark of a driver being probed is taken back, not left for the next start to take
    // for a crash.
    SJuceSoundEngine::EndDevicePreparation();
    // The host connections end (their pipe threads joined) while the windows they report to are there.
    SPluginManager::Destroy();
    WAvidStudioPluginController::SetSplashCheck({});
    m_QuitSignal.Ignore();
    // A weekly check still fetching opens no dialog any more.
    if (m_bCoreStarted)
        SUpdateMgr::Get()->CancelAutomaticCheck();
    if (m_pMainWindow)
        m_pMainWindow->SaveStateForShutdown();
    m_pMainWindow.reset();
    SMessageDialog::Destroy();
    m_Timer.stopTimer();
    if (m_bCoreStarted)
        SOrvalonCore::Get()->Shutdown();
    STimelineColors::Free();
}
