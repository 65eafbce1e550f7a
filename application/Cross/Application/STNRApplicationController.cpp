#include "STNRApplicationController.h"

#include "SBroadcast.h"
#include "SJuceSoundEngine.h"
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
    // The download monitor's progress joins here with the online services' downloads.
    if (SMasterWindow* window = SMasterWindow::GetMainWindow();
        window != nullptr && !SMasterWindow::IsInitializing() && !SMasterWindow::IsShuttingDown())
        window->OnPeriodicalAction();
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

SProjectController* STNRApplicationController::NewDocument(long /*templateProject*/)
{
    // Document tabs join the main window with the document views; until then
    // no new document can be made and the active one stays.
    SBroadcast::Get()->BroadcastAllWaiting();
    return GetActiveProject();
}

SProjectController* STNRApplicationController::OpenDocument(const SFileSpec& /*file*/)
{
    // As NewDocument: without document tabs no file opens.
    SBroadcast::Get()->BroadcastAllWaiting();
    return nullptr;
}
