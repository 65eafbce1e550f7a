#include "SProjectMessageListener.h"

#include "SBroadcastMessage.h"
#include "SChanges.h"
#include "SSeqTrackBase.h"
#include "STime.h"

SProjectController* SProjectMessageListener::ControllerOf(SMessageId* id)
{
    // The controller's SMessageId is its first (primary) base, at offset 0.
    return reinterpret_cast<SProjectController*>(id);
}

bool SProjectMessageListener::OnMessage(int32_t message, SMessageId* id, void* param1, void* param2)
{
    static const STime kNoTime;
    auto timeAt = [](void* p) -> const STime& { return p ? *static_cast<const STime*>(p) : kNoTime; };
    SProjectController* controller = ControllerOf(id);

    switch (message) {
    case kMsgDocumentOpened:
        return OnDocumentOpened(controller);
    case kMsgDocumentClosed:
        return OnDocumentClosed(controller);
    case kMsgDocumentChanged:
        return OnDocumentChanged(controller, SBitFlags(ValueOf(param2)));
    case kMsgDocumentSwitchCurrent:
        return OnDocumentSwitchCurrent(controller);
    case kMsgPlayheadLocate:
        return OnPlayheadLocate(controller, timeAt(param1));
    case kMsgPlayheadPosChanged:
        return OnPlayheadPosChanged(controller, timeAt(param1));
    case kMsgSequencePlaybackAction:
        return OnSequencePlaybackAction(controller, static_cast<eSequencePlaybackAction>(ValueOf(param1)),
                                        timeAt(param2));
    case kMsgSoundtrackVolumeChanged:
        // A volume change without a value means unity gain.
        return OnSoundtrackVolumeChanged(controller, param1 ? *static_cast<const float*>(param1) : 1.0f);
    case kMsgRefVideoChanged:
        return OnRefVideoChanged(controller);
    case kMsgTrackChanged: {
        // The track is named by its change-tracking part.
        SSeqTrackBase* track = param1 ? static_cast<SSeqTrackBase*>(static_cast<SChanges*>(param1)) : nullptr;
        SBitFlags flags(ValueOf(param2));
        return OnTrackChanged(controller, track, flags);
    }
    case kMsgShowWaveData:
        return OnShowWaveData();
    case kMsgIsSoundFileUsed:
        return OnIsSoundFileUsed(controller, static_cast<SSoundFile*>(param1), static_cast<uint32_t*>(param2));
    case kMsgUndoRedoStatus:
        return OnUndoRedoStatus(controller, ValueOf(param1));
    case kMsgClearDocumentUndos:
        return OnClearDocumentUndos(controller);
    case kMsgClearSoundEngine:
        return OnClearSoundEngine(controller);
    case kMsgReinitSoundEngine:
        return OnReinitSoundEngine(controller);
    default:
        return SMessageListener::OnMessage(message, id, param1, param2);
    }
}
