/*
 * Links the application's timer tick and its document requests to the managers and the main
 * window. Document calls go to the window stored by SetMainWindow, then flush the waiting
 * broadcasts before they answer with the active project's controller. The tick asks SMasterWindow
 * for the window instead, as it must also know its state.
 */
#include "STNRApplicationController.h"

#include "SBroadcast.h"
#include "SDownloadMonitor.h"
#include "SJuceSoundEngine.h"
#include "SJuceTimelineView.h"
#include "SLibraryMgr.h"
#include "SLog.h"
#include "SMasterWindow.h"
#include "SProjectController.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"

#include <juce_gui_basics/juce_gui_basics.h>

STNRApplicationController* STNRApplicationController::GetTNR()
{
    return dynamic_cast<STNRApplicationController*>(SApplicationController::Get());
}

void STNRApplicationController::SetMainWindow(SMasterWindow* window, juce::Component* storePanel)
{
    m_pMainWindow = window;
    m_pStorePanel = storePanel;
}

void STNRApplicationController::OnPeriodicalAction()
{
    SBroadcast::Get()->BroadcastAllWaiting();
    if (SSoundFileMgr::IsInstance())
        SSoundFileMgr::Get()->OnPeriodicalAction();
    SLibraryMgr::Get()->OnPeriodicalAction();
    SDownloadMonitor::Get()->OnPeriodicalAction();
    if (SMasterWindow* window = SMasterWindow::GetMainWindow();
        window != nullptr && !SMasterWindow::IsInitializing() && !SMasterWindow::IsShuttingDown())
        window->OnPeriodicalAction();
    // A missing project, sound controller or engine skips only this step; the log below is still
    // served.
    if (SProjectController* project = GetActiveProject())
        if (SSoundController* sound = project->GetSoundController())
            if (SJuceSoundEngine* engine = sound->GetSoundEngine())
                engine->OnPeriodicalAction();
    SLog::Get()->DoPeriodicAction();
}

void STNRApplicationController::FocusStoreWindow()
{
    if (m_pStorePanel)
        m_pStorePanel->toFront(true);
}

SProjectController* STNRApplicationController::NewDocument(long templateProject)
{
    // The bridge hands a project to copy as its address (0 for none).
    if (m_pMainWindow != nullptr)
        m_pMainWindow->NewDocument(reinterpret_cast<const SProjectData*>(templateProject));
    // Whatever the new document queued is delivered before the caller gets the controller, not at
    // the next tick.
    SBroadcast::Get()->BroadcastAllWaiting();
    return GetActiveProject();
}

SProjectController* STNRApplicationController::OpenDocument(const SFileSpec& file)
{
    const bool opened = m_pMainWindow != nullptr && m_pMainWindow->OpenDocument(file) != nullptr;
    SBroadcast::Get()->BroadcastAllWaiting();
    // After a failed open another project may still be active; null keeps the caller from taking
    // it for the requested file.
    return opened ? GetActiveProject() : nullptr;
}
