// SWaveLoadingQueue: the waveform loader as the sound-file manager sees it.
//
// The manager asks for a file's summary when a document or the Tempesto
// project starts to use the file, stops the loader on a file before it closes
// it, and has the pending queue rebuilt after a file left the registry, so
// that no queued entry keeps a closed file. The loader registers itself with
// SSoundFileMgr::SetWaveLoadingQueue; without one no summaries are loaded.
//
// Threads: every call comes from the interface thread. RequeueAfterClose is
// called while the manager's lock is held (the loader holds the same lock
// while it summarises a file).
#pragma once

#include "SSoundFile.h"

class SWaveLoadingQueue {
public:
    virtual ~SWaveLoadingQueue() = default;

    // The file's summary is wanted (its wave-data flag is already set).
    virtual void InsertIntoLoadingQueue(const SSoundFilePtr& file) = 0;
    // The file (and its layers) is about to close: a summary being loaded
    // stops at its next check.
    virtual void CancelLoading(SSoundFile& file) = 0;
    // A file has left the registry: the pending queue is emptied and every
    // eligible registered file queued again.
    virtual void RequeueAfterClose() = 0;
    // The manager goes: the loader stops, empties its queues and lets go of
    // every file.
    virtual void Shutdown() = 0;
};
