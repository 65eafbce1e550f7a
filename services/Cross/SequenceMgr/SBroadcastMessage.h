// The numbered messages of the broadcaster and one queued message.
//
// A message is a number, the identity of its source (an SMessageId, null for a
// global message) and two untyped parameters whose meaning depends on the
// number (see eBroadcastMessage). Parameters are never owned: a sender that
// queues a message naming an object keeps the object alive until the message
// is delivered or deleted (change objects and tracks delete theirs when they
// die).
#pragma once

#include <cstddef>
#include <cstdint>

class SMessageId;

// Message numbers; the comment gives param1 / param2 where they are used.
enum eBroadcastMessage : int32_t {
    kMsgNone = 0,
    kMsgSChanges = 1,                 // SChanges* / 0: a model object changed (runs its change event)
    kMsgDocumentOpened = 2,           // 0 / 0; id: project controller
    kMsgDocumentSwitchCurrent = 3,    // 0 / 0; id: project controller
    kMsgDocumentClosed = 4,           // 0 / 0; id: project controller; never deferred
    kMsgTrackChanged = 5,             // SChanges* of the track / its accumulated flags
    kMsgDocumentChanged = 6,          // SChanges* of the project / its accumulated flags
    kMsgCrossThreadRequest = 7,       // SCrossThreadRequestBase* / 0 (consumed by the broadcaster)
    kMsgFileImported = 8,             // SSoundFile* / 0
    kMsgFileClosed = 9,               // SSoundFile* / 0
    kMsgInsertCue = 10,               // SCueInfo* / SRangeTime*
    kMsgInsertTrack = 11,             // SSeqTrack* / STime*
    kMsgLibrariesChanged = 12,        // SChanges* of the library manager / its accumulated flags
    kMsgFramerateChanged = 13,        // 0 / 0
    kMsgCDMounted = 14,               // 0 / 0
    kMsgCDDismounted = 15,            // 0 / 0
    kMsgStatusMessage = 16,           // SString* / 0
    kMsgPlayerFocused = 17,           // STransportInterface* / 0
    kMsgPlayStateChanged = 18,        // 0 / 0
    kMsgPlayheadPosChanged = 19,      // STime* / 0; id: the sound engine's
    kMsgPlayheadLocate = 20,          // STime* / 0; id: the sound engine's
    kMsgTempestoStartAndLength = 21,  // STime* start / STime* length
    kMsgShowInTempesto = 22,          // STempestoShowStruct* / 0
    kMsgSequencePlaybackAction = 23,  // eSequencePlaybackAction as a value / STime*; id: the active document's
    kMsgRefVideoChanged = 24,         // 0 / 0; id: project controller
    kMsgSoundtrackVolumeChanged = 25, // float* / 0; id: project controller
    kMsgWaveDataLoaded = 27,          // SSoundFile* / 0
    kMsgShowWaveData = 28,            // 0 / 0
    kMsgIsSoundFileUsed = 29,         // SSoundFile* / uint32_t* usage (each receiver ORs its use in)
    kMsgWaveLoadStatusChange = 30,    // busy state as a value / 0
    kMsgUndoRedoStatus = 31,          // 1 running, 0 ended, as a value / 0; id: project controller
    kMsgClearDocumentUndos = 32,      // 0 / 0
    kMsgAppModeChanged = 33,          // 0 / 0
    kMsgCartChanged = 34,             // 0 / 0
    kMsgLoginChanged = 35,            // 0 / 0
    kMsgStorePrefsChanged = 36,       // 0 / 0
    kMsgAsyncBrowserCompleted = 37,   // SPurchaseBrowser* / 0
    kMsgDisplayingModelessBox = 38,   // 1 shown, 0 hidden, as a value / 0
    kMsgSendProjectToAvidStudio = 39, // a value / 0
    kMsgCancelToAvidStudio = 40,      // 0 / 0
    kMsgSendToAdobe = 41,             // 0 / 0
    kMsgSendCancelToAdobe = 42,       // 0 / 0
    kMsgSendToVegas = 43,             // 0 / 0
    kMsgSendCancelToVegas = 44,       // 0 / 0
    kMsgPluginActivated = 45,         // the host plug-in's type as a value / 0
    kMsgClearSoundEngine = 46,        // 0 / 0; id: project controller
    kMsgReinitSoundEngine = 47        // 0 / 0
};

class SBroadcastMessage {
public:
    SBroadcastMessage() = default;
    SBroadcastMessage(int32_t message, SMessageId* id, void* param1, void* param2)
        : m_Message(message), m_pId(id), m_pParam1(param1), m_pParam2(param2)
    {
    }

    // All four fields equal.
    bool operator==(const SBroadcastMessage& other) const
    {
        return m_Message == other.m_Message && m_pId == other.m_pId && m_pParam1 == other.m_pParam1 &&
               m_pParam2 == other.m_pParam2;
    }
    // The queue order: by number (signed); two change records (number 1) by the
    // current change flags of the objects they name (unsigned; a null object
    // counts as no flags).
    bool operator<(const SBroadcastMessage& other) const;

    // The second part of the queue key: the named object's change flags for a
    // change record, 0 for any other message.
    uint32_t OrderKey() const;

    int32_t m_Message = 0;
    SMessageId* m_pId = nullptr;
    void* m_pParam1 = nullptr;
    void* m_pParam2 = nullptr;
};

// Mixes the four fields (pointers differ mostly in their middle bits).
struct SBroadcastMessageHash {
    size_t operator()(const SBroadcastMessage& m) const noexcept
    {
        size_t h = static_cast<size_t>(static_cast<uint32_t>(m.m_Message));
        h = Mix(h, reinterpret_cast<size_t>(m.m_pId));
        h = Mix(h, reinterpret_cast<size_t>(m.m_pParam1));
        h = Mix(h, reinterpret_cast<size_t>(m.m_pParam2));
        return h ^ (h >> 31);
    }
    static size_t Mix(size_t h, size_t v) noexcept
    {
        v *= 0x9E3779B97F4A7C15ull;
        return (h ^ (v >> 29) ^ v) * 0xBF58476D1CE4E5B9ull;
    }
};
