#include "SOrvalonCore.h"

#include <sqlite3.h>

#include "CSoundEngineUtil.h"
#include "CVideoExport.h"
#include "SAccountMgr.h"
#include "SAppDefaults.h"
#include "SAppInfo.h"
#include "SAppPrefs.h"
#include "SBroadcast.h"
#include "SBrowserCookie.h"
#include "SColorScheme.h"
#include "SCrossThreadRequestBase.h"
#include "SDebugOptions.h"
#include "SFileOps.h"
#include "SJuceSoundEngine.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLogFile.h"
#include "SLookAndFeel.h"
#include "SMediaController.h"
#include "SMessageDialogBase.h"
#include "SMovieEdit.h"
#include "SPurchaseBrowserBase.h"
#include "SQTExportSettingsDlg.h"
#include "SQuickTime.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSoundFileMgr.h"
#include "STimeParser.h"
#include "SUserPrefs.h"
#include "WStoreCookieJar.h"
#include "WSystemUtilities.h"

SOrvalonCore* SOrvalonCore::s_pInstance = nullptr;
std::atomic<bool> SOrvalonCore::s_bDestructionInProgress{false};
std::atomic<bool> SOrvalonCore::s_bLibraryDatabaseOpen{false};

namespace {

constexpr const char16_t* kUserDataFile = u"UserData4.kxl";
constexpr const char16_t* kOldUserDataFile = u"UserData.KXL";

bool SuspendsBlockingUI(const SRunModeInfo* runMode)
{
    return runMode != nullptr && runMode->GetSuspendBlockingUI();
}

} // namespace

SOrvalonCore* SOrvalonCore::Get()
{
    if (s_pInstance == nullptr)
        s_pInstance = new SOrvalonCore();
    return s_pInstance;
}

void SOrvalonCore::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

SOrvalonCore::SOrvalonCore() : m_pLookAndFeel(std::make_unique<SLookAndFeel>()) {}

SOrvalonCore::~SOrvalonCore()
{
    s_bLibraryDatabaseOpen.store(false, std::memory_order_release);
    // JUCE keeps the default look and feel by a weak reference; it must not outlive ours.
    if (m_bJuceInitialised)
        SLookAndFeel::SetDefault(nullptr);
}

long SOrvalonCore::InitializeStartup(bool initMovieEngine, const SRunModeInfo*, SResult* result)
{
    m_bStarted = true;
    SLocation* location = SLocation::Get();
    location->InitializeFolders();
    SLogFile::Get()->SetDirectory(location->GetFolder(kFolderCommonData).GetPath());
    SLogFile::CreateBridge();
    SDebugOptions::Get()->Initialize();
    SAppDefaults::Get();

    long answer = 0;
    const long minimumVersion =
        WSystemUtilities::IsWinVistaOrLater() ? kMovieEngineVersion : kMovieEngineVersionOldSystem;
    if (!initMovieEngine || !SQuickTime::Initialize_QuickTime(false, minimumVersion, false)) {
        answer = kMovieEngineNotStarted;
        if (result != nullptr)
            result->SetCode(kResultNoMovieEngine);
    } else {
        // Exports through the movie engine ask the user in the application's
        // own boxes: where to save and in which type, and the exporter's settings.
        SMovieEdit::InstallNonQTExportBox();
        SQTExportSettingsDlg::Install();
    }

    // The sound engine's formats and settings file, before any mixer is made.
    CSoundEngineUtil::startApp();
    // The engine reaches the video sound extraction and the muxing of a video export through these.
    CVideoExport::RegisterWithEngine();
    // A store login the user did not ask to keep does not outlive a run.
    if (!SAccountMgr::GetRememberPassword() && SBrowserCookie::IsCookiePresent())
        SBrowserCookie::DeleteLoginCookie();
    return answer;
}

void SOrvalonCore::InitializeJuce()
{
    if (!m_bJuceInitialised) {
        SLookAndFeel::StartInterface();
        m_bJuceInitialised = true;
    }
    SLookAndFeel::SetDefault(m_pLookAndFeel.get());
    SetLookAndFeelColors();
}

bool SOrvalonCore::InitializeFull(const SRunModeInfo* runMode, SResult* result)
{
    const bool quiet = SuspendsBlockingUI(runMode);
    if (!InitializeLibraryDatabase(runMode, result)) {
        const bool diskFull = (SLibraryMgr::Get()->GetDatabase().GetLastFailure() & 0xff) == SQLITE_FULL;
        SResult::Set(result, kResultNoLibraryDatabase,
                     quiet ? nullptr : (diskFull ? "LIBMGR_DISK_FULL" : "LIBMGR_CANNOT_OPEN_LIBRARY_DATABASE"));
        return false;
    }
    // The library opened, but not as it should have: the user is told, and the program goes on.
    const SLibSQLDatabase& database = SLibraryMgr::Get()->GetDatabase();
    if ((database.GetLastFailure() & 0xff) == SQLITE_FULL)
        SResult::Set(result, kResultLibraryNotUpdated, quiet ? nullptr : "LIBMGR_LIBRARY_NOT_UPDATED_DISK_FULL");
    else if (database.GetOpenStatus() == kLibDBOpenReadOnly)
        SResult::Set(result, kResultLibraryReadOnly, quiet ? nullptr : "LIBMGR_LIBRARY_READ_ONLY");
    else if (database.IsMasterDamaged())
        SResult::Set(result, kResultLibraryMasterDamaged, quiet ? nullptr : "LIBMGR_LIBRARY_MASTER_DAMAGED");
    STimeParser::SetActualFrameRate(SUserPrefs::Get()->GetFrameRate());
    SMessageDialogBase::ClearOncePerRunFlags();
    // The library marks the cues in the store cart.
    SLibraryMgr::Get()->SetCartSource([] {
        std::list<long> ids;
        if (const SAccountMgr* account = SAccountMgr::GetExisting())
            account->GetCart().GetCueIDs(ids);
        return ids;
    });
    return true;
}

bool SOrvalonCore::InitializeLibraryDatabase(const SRunModeInfo* runMode, SResult* result)
{
    // The library manager retries a failed open itself and never deletes the user's database to get it open.
    SLibraryMgr* library = SLibraryMgr::Get();
    if (!library->Initialize()) {
        SLogFile::Get()->Log("Failed to initialize Library Database. Abort.");
        return false;
    }
    s_bLibraryDatabaseOpen.store(true, std::memory_order_release);
    if (SAppPrefs::Get()->GetFirstRun()) {
        CheckForUserDataFile();
        // The machine's first-run flag belongs to the installer and stays set, so the migration is
        // remembered per user and runs once.
        library->MigrateUserDataOnce(runMode, result);
    }
    return true;
}

void SOrvalonCore::CheckForUserDataFile()
{
    const SFileSpec folder = SLocation::Get()->GetFolder(kFolderLibraries);
    if (SLibraryMgr::FileInFolder(folder, SString(kUserDataFile)).Exists())
        return;
    const SFileSpec old = SLibraryMgr::FileInFolder(folder, SString(kOldUserDataFile));
    if (old.Exists())
        SFileOps(std::vector<SFileSpec>{old}).DuplicateInPlace(SString(kUserDataFile));
}

void SOrvalonCore::UpdatePathsAndCreateUILibrary(const SRunModeInfo*, SResult*)
{
    if (IsLibraryDatabaseOpen())
        SLibraryMgr::Get()->UpdateLocationsAndStartWorker();
}

void SOrvalonCore::SetAppFrameRate(long framesPerSecond)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    if (framesPerSecond == prefs->GetFrameRate())
        return;
    prefs->SetFrameRate(static_cast<int32_t>(framesPerSecond));
    STimeParser::SetActualFrameRate(static_cast<int32_t>(framesPerSecond));
    SBroadcast::Get()->BroadcastGlobal(kMsgFramerateChanged, true, nullptr, nullptr);
}

void SOrvalonCore::Shutdown()
{
    // The store: no page loads any more, and a login the user did not ask to keep ends with the run.
    SPurchaseBrowserBase::DestroyListener();
    if (const SAccountMgr* account = SAccountMgr::GetExisting();
        m_bStarted && account != nullptr && account->IsLoggedIn() && !SAccountMgr::GetRememberPassword())
        SBrowserCookie::DeleteLoginCookie();
    WStoreCookieJar::Destroy();
    if (m_bStarted) {
        // What runs threads or holds the device goes first, while everything it uses is still there.
        s_bLibraryDatabaseOpen.store(false, std::memory_order_release);
        SLibraryMgr::Destroy();
        SSoundFileMgr::Destroy();
        SMediaMgr::Destroy();
        SJuceSoundEngine::Destroy();
        SUserPrefs::Get()->SetApplicationVersionLastUsed(SAppInfo::Get()->GetVersionString());
    }

    s_bDestructionInProgress.store(true, std::memory_order_release);
    SCrossThreadRequestBase::AbandonPending();

    if (m_bJuceInitialised) {
        SLookAndFeel::SetDefault(nullptr);
        m_bJuceInitialised = false;
        SLookAndFeel::StopInterface();
    }
    SQuickTime::Terminate_QuickTime();
    SMovieEdit::SetNonQTExportBox(nullptr);
    SQTExportComponent::SetUserBox(nullptr);

    if (m_bStarted) {
        SAppDefaults::Destroy();
        SDebugOptions::Destroy();
        SLogFile::DestroyBridge();
        m_bStarted = false;
    }
}
