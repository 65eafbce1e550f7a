/*
 * Keeps the progress of a background update run and turns it into the lines a window shows.
 * Setters store a value under m_Mutex and raise m_bValuesChanged; OnPeriodicalAction takes that
 * flag, copies the texts out and hands them to the window with the lock released. Button states
 * travel the same way through m_bRefreshButtons. Cancel and resume from the window update the
 * button states here and go on to SBackgroundUpdater. The mutex is not recursive, so code that
 * holds it must not call one of the locking setters or getters.
 */
#include "SDownloadMonitor.h"

#include "SBackgroundUpdater.h"
#include "SDownloadDialog.h"
#include "SLocation.h"

#include <algorithm>
#include <string>

std::unique_ptr<SDownloadMonitor> SDownloadMonitor::s_pInstance;

SDownloadMonitor* SDownloadMonitor::Get()
{
    // Creation takes no lock, so the first call must be over before other threads call Get.
    if (!s_pInstance)
        s_pInstance.reset(new SDownloadMonitor());
    return s_pInstance.get();
}

void SDownloadMonitor::Destroy()
{
    // Pointers handed out by Get dangle from here on; a later Get starts again with a fresh
    // monitor in phase EIdle.
    s_pInstance.reset();
}

// The window receives this while the monitor is still being built. That works because m_pDialog is
// the last data member, so the mutex and texts exist before it and outlive it. The window's
// constructor must not call Get: s_pInstance is not set yet, and a second monitor would be made.
SDownloadMonitor::SDownloadMonitor()
    : SProgressBoxBase(nullptr, true), m_pDialog(std::make_unique<SDownloadDialog>(this))
{
}

SDownloadMonitor::~SDownloadMonitor() = default;

// ---- Values and texts --------------------------------------------------------------------

void SDownloadMonitor::SetTaskMessage(const SString& message)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TaskMessage = message;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetProgressMessage(const SString& message)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ProgressMessage = message;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetPackName(const SString& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_PackName = name;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetWelcomeText(const SString& text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_WelcomeText = text;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetMaximumValue(long maximum)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MaximumValue = maximum;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetCurrentValue(long value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_CurrentValue = value;
    m_bValuesChanged = true;
}

long SDownloadMonitor::GetCurrentValue() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_CurrentValue;
}

void SDownloadMonitor::SetCurrentUpdateValue(long number)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_CurrentUpdate = number;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetTotalUpdateValue(long number)
{
    if (number < 1)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TotalUpdates = number;
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetBytesTransferred(double bytes)
{
    // The percentage is cut, not rounded: 1 of 3 bytes gives 33. More bytes than the total gives a
    // value above 100, which CalculateProgress limits. SetCurrentValue takes the mutex itself, so
    // none is held here.
    const double total = GetBytesToTransfer();
    // An unknown total (a server that sends no length) is no progress, not a
    // division by zero.
    SetCurrentValue(total > 0.0 ? static_cast<long>(bytes / total * 100.0) : 0);
}

void SDownloadMonitor::SetCanCancel(bool canCancel)
{
    // The new state is stored before the flag is raised, so a tick that sees the flag reads the
    // new state.
    SProgressBoxBase::SetCanCancel(canCancel);
    m_bRefreshButtons = true;
}

void SDownloadMonitor::SetCanResume(bool canResume)
{
    m_bCanResume = canResume;
    m_bRefreshButtons = true;
}

// Pack name, welcome text and the two button states are left as they are; a caller that needs them
// reset does so itself.
void SDownloadMonitor::InitializeValues()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_MaximumValue = 100;
        m_CurrentValue = 100;
        m_CurrentUpdate = 0;
        m_TotalUpdates = 1;
        m_Phase = EStarting;
        m_TaskMessage.Clear();
        m_ProgressMessage.Clear();
        // The text a finished run shows, unless MarkCanceled replaces it before then.
        m_StatusText = SString(u"Done");
    }
    SetUserCanceled(false);
    m_bValuesChanged = true;
}

void SDownloadMonitor::SetPhase(EInstallPhase phase)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Phase = phase;
    // The status text stays, since it becomes the progress line of the finished phase.
    if (phase == EFinished) {
        m_TaskMessage.Clear();
        m_ProgressMessage.Clear();
    }
    m_bValuesChanged = true;
}

SDownloadMonitor::EInstallPhase SDownloadMonitor::GetPhase() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Phase;
}

SString SDownloadMonitor::GetProgressMessage() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ProgressMessage;
}

SString SDownloadMonitor::GetStatusText() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_StatusText;
}

SString SDownloadMonitor::CalculateProgress() const
{
    EInstallPhase phase;
    long value;
    long current;
    long total;
    SString status;
    {
        // One lock for the five reads, so phase and numbers belong together even while a worker is
        // writing.
        std::lock_guard<std::mutex> lock(m_Mutex);
        phase = m_Phase;
        value = m_CurrentValue;
        current = m_CurrentUpdate;
        total = m_TotalUpdates;
        status = m_StatusText;
    }
    // With limits 0 to 100 on the value and 0 to total on the update number, the percentages below
    // stay within 0 to 100.
    const long pct = std::clamp(value, 0L, 100L);
    total = std::max(total, 1L);
    const long cu = std::clamp(current, 0L, total);
    const auto line = [](const char* word, long number) {
        return SString::FromUTF8(std::string(word) + " " + std::to_string(number) + "%");
    };
    switch (phase) {
    case EIdle:
        return SString(u"Idle");
    case EStarting:
        return SString(u"Starting");
    case EDownloading:
        return line("Downloading", pct);
    // The three extraction phases share one bar: 0 to 20, 20 to 60 and 60 to 100. A value of 50
    // reads as 10%, 40% and 80% in turn.
    case EExtractStart:
        return line("Extracting", pct * 20 / 100);
    case EExtractMiddle:
        return line("Extracting", 20 + pct * 40 / 100);
    case EExtractEnd:
        return line("Extracting", 60 + pct * 40 / 100);
    case EInstalling:
        // The first two updates of a run are its preparation (list and pack).
        return line("Installing", cu >= 3 && total >= 3 ? (cu - 2) * 100 / (total - 2) : 0);
    case EFinished:
        return status;
    }
    return SString();
}

// ---- The window ----------------------------------------------------------------------------

void SDownloadMonitor::OnPeriodicalAction()
{
    // The flag is cleared before the values are read. A write that arrives during the push raises
    // it again and is shown on the next tick; clearing it afterwards would lose that write.
    if (m_bValuesChanged.exchange(false) && m_pDialog) {
        SString welcome;
        SString pack;
        SString progress;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            welcome = m_WelcomeText;
            pack = m_PackName;
            progress = m_ProgressMessage;
        }
        const SString text = CalculateProgress();
        m_pDialog->SetWelcomeText(welcome);
        m_pDialog->SetPackName(pack);
        m_pDialog->SetProgressMessage(progress);
        m_pDialog->SetProgressText(text);
    }
    if (m_bRefreshButtons.exchange(false) && m_pDialog) {
        m_pDialog->EnableCancel(GetCanCancel());
        m_pDialog->EnableResume(m_bCanResume.load());
    }
}

bool SDownloadMonitor::Show(juce::Component* parent)
{
    m_Parent = parent;
    if (!m_pDialog)
        return false;
    const bool shown = m_pDialog->Show(parent);
    if (shown) {
        // Both flags are raised so that the push covers texts and buttons even if nothing changed
        // since the last tick.
        m_bValuesChanged = true;
        m_bRefreshButtons = true;
        OnPeriodicalAction();
    }
    return shown;
}

bool SDownloadMonitor::ShowIfRunning(juce::Component* parent)
{
    return SBackgroundUpdater::Get()->IsRunning() && Show(parent);
}

void SDownloadMonitor::ToggleDisplay()
{
    // A window that is visible but lacks the focus is not closed; it goes through Show again.
    if (IsVisible() && IsFocused()) {
        CloseWindow();
        return;
    }
    m_Parent = nullptr;
    Show(nullptr);
}

void SDownloadMonitor::CloseWindow()
{
    if (m_pDialog)
        m_pDialog->Close();
}

bool SDownloadMonitor::IsVisible()
{
    return m_pDialog && m_pDialog->IsVisible();
}

bool SDownloadMonitor::IsFocused()
{
    return m_pDialog && m_pDialog->IsFocused();
}

void SDownloadMonitor::SetDialog(std::unique_ptr<SDownloadDialogBase> dialog)
{
    // The previous window is destroyed here, so pointers from GetDialog become invalid.
    m_pDialog = std::move(dialog);
}

// ---- The user's requests ---------------------------------------------------------------------

void SDownloadMonitor::MarkCanceled(const SString& progress, const SString& status)
{
    SetProgressMessage(progress);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StatusText = status;
    }
    // With cancelling now barred, a second cancel leaves these texts alone, so "Paused" is not
    // overwritten by "Canceled". The phase is unchanged: the status text appears once the phase
    // becomes EFinished.
    SetCanCancel(false);
    SetCanResume(true);
    SetUserCanceled(true);
    m_bValuesChanged = true;
}

void SDownloadMonitor::OnCancel()
{
    if (GetCanCancel())
        MarkCanceled(SString(u"Canceling updates..."), SString(u"Canceled"));
    SBackgroundUpdater::Get()->CancelUpdatesAsync();
}

void SDownloadMonitor::UICancel(bool pause)
{
    if (!GetCanCancel())
        return;
    if (pause)
        MarkCanceled(SString(u"Pausing updates..."), SString(u"Paused"));
    else
        MarkCanceled(SString(u"Canceling updates..."), SString(u"Canceled"));
}

void SDownloadMonitor::OnResume()
{
    SetCanResume(false);
    SBackgroundUpdater::Get()->ResumeUpdates();
}

SFileSpec SDownloadMonitor::GetDatabaseFile()
{
    SFileSpec file = SLocation::Get()->GetFolder(kFolderUpdatePacks);
    // An invalid folder is returned as it is, without the file name, so callers can test the
    // result with IsValid.
    if (file.IsValid())
        file.AppendToPath(SString(u"DlDB.xml"), false);
    return file;
}
