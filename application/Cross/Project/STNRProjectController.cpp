/*
 * Wires one document's command, sound, export, view and undo objects together and passes the
 * document's notifications on to them. Initialize has to run before playhead moves can be
 * broadcast, because that path needs the command controller made there. The handlers compare the
 * controller they are given with this one, so that documents open side by side do not react to
 * each other. The constructor and destructor keep a shared count of live controllers, and the one
 * that brings it to zero starts a delayed clean-up.
 */
#include "STNRProjectController.h"

#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SExportController.h"
#include "SProjectData.h"
#include "SSoundFileMgr.h"
#include "STNRCommandController.h"
#include "SUserPrefs.h"

#include <juce_events/juce_events.h>

#include <memory>

STNRSoundController::~STNRSoundController() = default;

STNRProjectController::STNRProjectController(SProjectData* project)
    : SProjectController(project), m_ViewController(project), m_UndoController(project)
{
    ++s_LiveCount;
}

STNRProjectController::~STNRProjectController()
{
    // The video's extracted sound belongs to the open document only.
    if (STNRCommandController* commands = GetTNRCommandController())
        commands->RemoveVideoAudioTrack();
    // With two documents open, closing the first takes the count from 2 to 1 and nothing more
    // happens; closing the second takes it to 0 and starts the clean-up. The test for a positive
    // count keeps the unsigned counter from wrapping.
    if (s_LiveCount > 0 && --s_LiveCount == 0)
        LastDocumentCleanUp();
}

void STNRProjectController::Initialize()
{
    SProjectData* project = GetProjectData();
    auto commands = std::make_unique<STNRCommandController>(project);
    commands->SetProjectController(this);
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; the view
    // controller needs it below.
    STNRCommandController* commandsPtr = commands.get();
    SetCommandController(std::move(commands));
    auto sound = std::make_unique<STNRSoundController>(project);
    sound->SetProjectController(this);
    SetSoundController(std::move(sound));
    SetExportController(std::make_unique<SExportController>(project));
    m_ViewController.Initialize(this, commandsPtr);
    m_UndoController.SetProjectController(this);
}

STNRCommandController* STNRProjectController::GetTNRCommandController() const
{
    return dynamic_cast<STNRCommandController*>(GetCommandController());
}

bool STNRProjectController::OnPlayheadPosChanged(SProjectController* controller, const STime& time)
{
    if (controller != this)
        return true;
    m_ViewController.SetPlayheadPosition(&time);
    SSoundController* sound = GetSoundController();
    STNRCommandController* commands = GetTNRCommandController();
    if (sound != nullptr && sound->GetSoundEngine() != nullptr && commands != nullptr && SBroadcast::IsInstance()) {
        // Local copies are needed because the message takes the addresses of both values and the
        // parameter is const.
        STime start = time;
        STime length = commands->GetRecommendedElementLength(time);
        SBroadcast::Get()->BroadcastGlobal(kMsgTempestoStartAndLength, false, &start, &length);
    }
    return true;
}

bool STNRProjectController::OnSequencePlaybackAction(SProjectController* controller, eSequencePlaybackAction action,
                                                     const STime& time)
{
    if (controller != this)
        return true;
    if (action == kSequenceLocate)
        m_ViewController.SetPlayheadPosition(&time);
    else if (static_cast<int32_t>(action) == 1) {
        // The engine asks the document to stop.
        if (SSoundController* sound = GetSoundController())
            sound->Stop();
    }
    return true;
}

bool STNRProjectController::OnClearDocumentUndos(SProjectController* controller)
{
    // A null controller addresses every document, so each one clears its stacks.
    if (controller == this || controller == nullptr)
        m_UndoController.ClearUndo();
    return true;
}

void STNRProjectController::LastDocumentCleanUp()
{
    if (SBroadcast::IsInstance()) {
        STime start(0.0);
        STime length(SUserPrefs::Get()->GetZVDefaultLength());
        SBroadcast::Get()->BroadcastGlobal(kMsgTempestoStartAndLength, false, &start, &length);
    }
    // The documents' sound files close after a pause, on a timer: the
    // interface keeps answering meanwhile. A document opened in the pause
    // keeps them (and the clipboard); only the latest pause counts.
    const uint32_t pause = ++s_CleanUpPause;
    // The callback captures the pause number by value and no controller, since the one that
    // started it is being destroyed. If the last document closes as pause 1 and another opens and
    // closes within the second as pause 2, the first callback finds 1 against 2 and returns, and
    // the second does the work.
    juce::Timer::callAfterDelay(kLastDocumentPauseMs, [pause] {
        if (pause != s_CleanUpPause || s_LiveCount > 0)
            return;
        // Both shared objects are looked up again here, because they may have gone during the
        // pause.
        if (SSoundFileMgr::IsInstance())
            SSoundFileMgr::Get()->CloseAllSoundFiles(SSoundFileFlags(SSoundFileFlags::kDocumentUsage), false, true);
        if (SApplicationController* application = SApplicationController::Get())
            application->ClearClipboard();
    });
}
