// SProjectMessageListener: a message listener that also receives the messages
// about documents.
//
// The first argument of each document handler is the project controller that
// sent the message: the message's id, which is a project controller's own
// address because the controller derives from SMessageId first. Messages sent
// with a null id (29, 32 and 47 concern every document) pass a null
// controller. Receivers that care about one document compare the controller
// with their own and return true for the others.
//
// Threads and ownership: as SMessageListener.
#pragma once

#include "SMessageListener.h"

class SProjectController;

// What the music-search controller asks of the active document (message 23).
enum eSequencePlaybackAction : int32_t {
    kSequenceLocate = 0,     // locate or select at the time
    kSequenceLoopRestart = 1 // its looped preview restarts
};

class SProjectMessageListener : public SMessageListener {
public:
    SProjectMessageListener() = default;
    ~SProjectMessageListener() override = default;

protected:
    virtual bool OnDocumentOpened(SProjectController*) { return true; }
    virtual bool OnDocumentClosed(SProjectController*) { return true; }
    virtual bool OnDocumentChanged(SProjectController*, const SBitFlags&) { return true; }
    virtual bool OnDocumentSwitchCurrent(SProjectController*) { return true; }
    virtual bool OnPlayheadLocate(SProjectController*, const STime&) { return true; }
    virtual bool OnPlayheadPosChanged(SProjectController*, const STime&) { return true; }
    virtual bool OnSequencePlaybackAction(SProjectController*, eSequencePlaybackAction, const STime&) { return true; }
    virtual bool OnSoundtrackVolumeChanged(SProjectController*, const float) { return true; }
    virtual bool OnRefVideoChanged(SProjectController*) { return true; }
    virtual bool OnTrackChanged(SProjectController*, SSeqTrackBase*, SBitFlags&) { return true; }
    virtual bool OnShowWaveData() { return true; }
    virtual bool OnIsSoundFileUsed(SProjectController*, SSoundFile*, uint32_t*) { return true; }
    virtual bool OnUndoRedoStatus(SProjectController*, uint32_t) { return true; }
    virtual bool OnClearDocumentUndos(SProjectController*) { return true; }
    virtual bool OnClearSoundEngine(SProjectController*) { return true; }
    virtual bool OnReinitSoundEngine(SProjectController*) { return true; }

    // The controller that a message id stands for (null for a null id).
    static SProjectController* ControllerOf(SMessageId* id);

private:
    bool OnMessage(int32_t message, SMessageId* id, void* param1, void* param2) override;
};
