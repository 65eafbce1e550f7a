// SMessageListener: the base of every receiver of broadcast messages.
//
// A listener registers itself with the broadcaster when it is built and
// unregisters when it dies. OnMessage turns a message number into a call of
// one named handler with typed arguments taken from the message's parameters;
// a receiver overrides only the handlers it needs. Every handler returns
// whether the delivery goes on: false hides the message from the listeners
// registered after this one. The defaults do nothing and return true.
//
// A listener that is not listening stays registered and is skipped.
//
// Threads: handlers run on the thread that delivers, the interface thread for
// all deferred messages, inside the broadcaster's listener lock. A listener
// may be built and destroyed on any thread (registration takes that lock).
// Parameters are borrowed for the call only.
#pragma once

#include "SBitFlags.h"

#include <cstdint>

class SBroadcastBase;
class SChanges;
class SCueInfo;
class SMessageId;
class SPurchaseBrowser;
class SRangeTime;
class SSeqTrack;
class SSeqTrackBase;
class SSeqTrackEdit;
class SSoundFile;
class SString;
class STime;
class STransportInterface;
struct STempestoShowStruct;

class SMessageListener {
public:
    SMessageListener();
    // Copies the listening flag; the copy is not registered.
    SMessageListener(const SMessageListener& other);
    SMessageListener& operator=(const SMessageListener& other);
    virtual ~SMessageListener();

    void StartListening() { m_bListening = true; }
    void StopListening() { m_bListening = false; }
    bool IsListening() const { return m_bListening; }

protected:
    friend class SBroadcastBase;

    // Registers the listener again (once at most).
    void AddListener();

    virtual bool OnMessage(int32_t message, SMessageId* id, void* param1, void* param2);

    virtual bool OnFileImported(SSoundFile*) { return true; }
    virtual bool OnFileClosed(SSoundFile*) { return true; }
    virtual bool OnInsertBlocks(SSeqTrackEdit*, SSeqTrackBase*) { return true; }
    virtual bool OnInsertTrack(SSeqTrack*, const STime&) { return true; }
    virtual bool OnInsertTrack(SSeqTrack*, SSeqTrack*) { return true; }
    virtual bool OnLibrariesChanged(const SBitFlags&) { return true; }
    virtual bool OnFramerateChanged() { return true; }
    virtual bool OnCDMounted() { return true; }
    virtual bool OnCDDismounted() { return true; }
    virtual bool OnStatusMessage(const SString&) { return true; }
    virtual bool OnSChanges(SChanges*) { return true; }
    virtual bool OnWaveDataLoaded(SSoundFile*) { return true; }
    virtual bool OnWaveLoadStatusChange(uint32_t) { return true; }
    virtual bool OnInsertCue(SCueInfo*, const SRangeTime&) { return true; }
    virtual bool OnPlayerFocused(STransportInterface*) { return true; }
    virtual bool OnPlayStateChanged() { return true; }
    virtual bool OnTempestoStartAndLength(const STime&, const STime&) { return true; }
    virtual bool OnShowInTempesto(const STempestoShowStruct&) { return true; }
    virtual bool OnAppModeChange() { return true; }
    virtual bool OnCartChanged() { return true; }
    virtual bool OnLoginChanged() { return true; }
    virtual bool OnStorePrefsChanged() { return true; }
    virtual bool OnAsyncBrowserCompleted(SPurchaseBrowser*) { return true; }
    virtual bool OnDisplayingModelessBox(uint32_t) { return true; }
    virtual bool OnSendProjectToAvidStudio(uint32_t) { return true; }
    virtual bool OnCancelToAvidStudio() { return true; }
    virtual bool OnSendToAdobe() { return true; }
    virtual bool OnSendCancelToAdobe() { return true; }
    virtual bool OnSendToVegas() { return true; }
    virtual bool OnSendCancelToVegas() { return true; }
    virtual bool OnPluginActivated(long) { return true; }

    // Parameters that carry a value rather than a pointer.
    static uint32_t ValueOf(void* param) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param)); }

private:
    bool m_bListening = true;
};
