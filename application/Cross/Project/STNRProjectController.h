// STNRProjectController: the program's controller of one open document.
//
// It owns the document's snap manager, view controller and undo controller,
// and Initialize makes the program's command controller, its sound
// controller and the services' export controller. It answers four project
// notifications of its own document: playhead moves broadcast the recommended length at the playhead
// (message 21), the engine's playback actions move the drawn playhead or
// stop, and a request to clear the undos empties the document's stacks.
//
// A process-wide count of live controllers lets the last one to go clean up
// what the documents share: the music-search start and length go back to
// 0 and the default length, every document sound file is closed after a
// pause of one second, and the element clipboard is emptied.
//
// Ownership: the project is not owned and must outlive the controller.
// Threads: the interface thread.
#pragma once

#include "SProjectController.h"
#include "SSnapMgr.h"
#include "SSoundController.h"
#include "STNRUndoController.h"
#include "STNRViewController.h"

#include <cstdint>

class STNRCommandController;

class STNRSoundController : public SSoundController {
public:
    explicit STNRSoundController(SProjectData* project) : SSoundController(project) {}
    ~STNRSoundController() override;
};

class STNRProjectController : public SProjectController {
public:
    explicit STNRProjectController(SProjectData* project);
    ~STNRProjectController() override;

    void Initialize() override;

    SSnapMgr& GetSnapMgr() { return m_SnapMgr; }
    STNRViewController& GetViewController() { return m_ViewController; }
    STNRUndoController& GetUndoController() { return m_UndoController; }
    // The command controller made by Initialize; null before.
    STNRCommandController* GetTNRCommandController() const;

    // Whether the document differs from its file (see STNRUndoController).
    bool HasUnsavedChanges() const { return m_UndoController.HasUnsavedChanges(); }
    // The document was saved as it stands.
    void DocumentSaved() { m_UndoController.MarkSaved(); }

    static uint32_t GetLiveCount() { return s_LiveCount; }
    // The pause before the last document's sound files close and the
    // clipboard empties (1000 ms, on a timer of the message thread).
    static constexpr int kLastDocumentPauseMs = 1000;

protected:
    bool OnPlayheadPosChanged(SProjectController* controller, const STime& time) override;
    bool OnSequencePlaybackAction(SProjectController* controller, eSequencePlaybackAction action,
                                  const STime& time) override;
    bool OnClearDocumentUndos(SProjectController* controller) override;

private:
    static void LastDocumentCleanUp();

    SSnapMgr m_SnapMgr;
    STNRViewController m_ViewController;
    STNRUndoController m_UndoController;

    static inline uint32_t s_LiveCount = 0;
    // Counts the clean-ups begun: a pause that a later one overtook does nothing.
    static inline uint32_t s_CleanUpPause = 0;
};
