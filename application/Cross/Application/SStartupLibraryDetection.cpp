/*
 * Runs one library search at a time and brings its calls to the message thread. Each call travels
 * through Post to Run, which executes it or keeps it in m_Waiting until the main window is ready.
 * A 100 ms timer posts the kept calls again and shows or cancels the progress box. OnDone or Stop
 * releases the search held in s_pRunning.
 */
#include "SStartupLibraryDetection.h"

#include "SLibraryDlgPrompts.h"
#include "SLogFile.h"
#include "SMasterWindow.h"

std::unique_ptr<SStartupLibraryDetection> SStartupLibraryDetection::s_pRunning;

SStartupLibraryDetection::SStartupLibraryDetection()
    : m_Detection(*SLibraryMgr::Get(), [](std::function<void()> call) { Post(std::move(call)); })
{
}

void SStartupLibraryDetection::Post(std::function<void()> call)
{
    // The search is looked up when the message arrives, not captured, so a call delivered after
    // Stop finds null and is dropped.
    juce::MessageManager::callAsync([call = std::move(call)]() mutable {
        if (s_pRunning)
            s_pRunning->Run(std::move(call));
    });
}

SStartupLibraryDetection::~SStartupLibraryDetection()
{
    stopTimer();
    HideProgress();
}

void SStartupLibraryDetection::Start()
{
    if (s_pRunning)
        return;
    s_pRunning.reset(new SStartupLibraryDetection());
    SStartupLibraryDetection* running = s_pRunning.get();
    running->m_StartedMs = juce::Time::getMillisecondCounter();
    running->m_Detection.Start(SLibraryDlgPrompts::InstallPrompts(SMasterWindow::GetMainWindow()),
                               [running](const SLibraryDetection::SOutcome& outcome) { running->OnDone(outcome); });
    running->startTimer(100);
}

void SStartupLibraryDetection::Stop()
{
    s_pRunning.reset();
}

SStartupLibraryDetection* SStartupLibraryDetection::GetRunning()
{
    return s_pRunning.get();
}

bool SStartupLibraryDetection::IsWindowReady()
{
    return !s_bStartRunning && SMasterWindow::GetMainWindow() != nullptr && !SMasterWindow::IsInitializing() &&
           !SMasterWindow::IsShuttingDown();
}

void SStartupLibraryDetection::Run(std::function<void()> call)
{
    // A question put during the start would hold the start up in its modal loop.
    if (!IsWindowReady()) {
        m_Waiting.push_back(std::move(call));
        return;
    }
    // The box goes before a question opens; the timer can show a new one once no question is open
    // and the search still runs.
    HideProgress();
    call();
}

void SStartupLibraryDetection::timerCallback()
{
    if (!IsWindowReady())
        return;
    // The calls that waited ask their questions from messages of their own, in order: a question's box waits
    // for the user, which it must not do inside this timer.
    if (!m_Waiting.empty()) {
        // Post only queues a message, so this loop ends, and each call passes the readiness test
        // in Run again.
        while (!m_Waiting.empty()) {
            Post(std::move(m_Waiting.front()));
            m_Waiting.pop_front();
        }
        return;
    }
    if (m_pProgress && m_pProgress->UserHasCanceled()) {
        SLogFile::Get()->Log("Library detection cancelled");
        m_Detection.Cancel();
        HideProgress();
        return;
    }
    // The unsigned difference stays right when the millisecond counter wraps: a start at
    // 4294967000 and a present value of 1300 give 1596, past the 1500 limit.
    if (m_pProgress || m_Detection.IsAsking() || !m_Detection.IsRunning() ||
        juce::Time::getMillisecondCounter() - m_StartedMs < juce::uint32(kProgressDelayMs))
        return;
    m_pProgress = std::make_unique<SProgressBox>(SMasterWindow::GetMainWindow(), true);
    m_pProgress->SetTitle(SString(u"Tenorfield Pro"));
    m_pProgress->SetTaskMessage(SString(u"Looking for new libraries..."));
    m_pProgress->SetIndeterminate(true);
    m_pProgress->Begin();
}

void SStartupLibraryDetection::HideProgress()
{
    if (!m_pProgress)
        return;
    if (!m_pProgress->UserHasCanceled())
        m_pProgress->Finish();
    m_pProgress.reset();
}

void SStartupLibraryDetection::OnDone(const SLibraryDetection::SOutcome& outcome)
{
    SLogFile::Get()->Log(outcome.added ? "Library detection: a library was added"
                                       : "Library detection: no library added");
    stopTimer();
    HideProgress();
    // The search goes once this call, its last, has returned.
    juce::MessageManager::callAsync([this] {
        // Resetting inside OnDone would destroy the object while its own callback runs. If Stop
        // came first, s_pRunning is null and this is not touched.
        if (s_pRunning.get() == this)
            s_pRunning.reset();
    });
}
