// SFileProcessor: the base of every operation that turns one file (or one web
// address) into another block by block while reporting progress: file encryption
// and decryption, the file and text downloaders and the block decrypter.
//
// It holds the source and the destination, an optional progress box (not owned;
// whoever shows the box keeps it alive for the whole run) and the task text shown
// in the box. Subclasses report through StartProgress, UpdateProgress and
// StopProgress; a cancel in the box comes back as a false UpdateProgress. Nothing
// is shown here on failure: callers report through the message box.
//
// Calling order: construct, SetShowProgress and SetMessage (optional), Open,
// Process, Close, destroy. One object serves one run, on the user-interface
// thread (the box pumps the message loop inside its updates), or on a thread of
// its own with a box that only relays (SWorkerDownload) and a stop flag.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <atomic>

class SProgressBoxBase;

class SFileProcessor {
public:
    SFileProcessor(const SFileProcessor& other) = default;
    SFileProcessor& operator=(const SFileProcessor& other) = default;
    virtual ~SFileProcessor();

    virtual bool Process() = 0;
    virtual SFileSpec GetDestination() const { return m_Destination; }
    virtual bool Open() = 0;
    virtual void Close() = 0;

    // Ignored once progress has started: the first box stays for the whole run.
    void SetShowProgress(SProgressBoxBase* box);
    // The task text; an empty text leaves the box's task line as it was.
    void SetMessage(const SString& message) { m_Message = message; }
    // A flag another thread may set to stop the run, as a cancel in the box does
    // (for a run on a thread of its own, whose box only relays); not owned.
    void SetStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }

protected:
    SFileProcessor(const SFileSpec& source, const SFileSpec& destination);

    // totalBytes: the size of the whole run in bytes; 0 when it is not known.
    void StartProgress(double totalBytes);
    // bytesDone: the running total. False when the user has cancelled.
    bool UpdateProgress(double bytesDone);
    // While the run waits with nothing to count (a server that has not answered
    // yet): lets the box answer the user (it pumps the message loop), keeping its
    // position. False when the user has cancelled.
    bool KeepWaiting();
    void StopProgress();

    const SFileSpec& GetSource() const { return m_Source; }
    SProgressBoxBase* GetProgressBox() const { return m_pProgressBox; }

private:
    SProgressBoxBase* m_pProgressBox = nullptr;
    const std::atomic<bool>* m_pStop = nullptr;
    bool m_Started = false;
    SFileSpec m_Source;
    SFileSpec m_Destination;
    SString m_Message;
};
