#include "SMessageListener.h"

#include "SBroadcast.h"
#include "SChanges.h"
#include "SRangeTime.h"
#include "SString.h"
#include "STempestoShowStruct.h"
#include "STime.h"

SMessageListener::SMessageListener()
{
    SBroadcast::Get()->AddListener(this);
}

SMessageListener::SMessageListener(const SMessageListener& other) : m_bListening(other.m_bListening) {}

SMessageListener& SMessageListener::operator=(const SMessageListener& other)
{
    m_bListening = other.m_bListening;
    return *this;
}

SMessageListener::~SMessageListener()
{
    SBroadcast::Get()->RemoveListener(this);
}

void SMessageListener::AddListener()
{
    SBroadcast::Get()->AddListener(this);
}

bool SMessageListener::OnMessage(int32_t message, SMessageId* /*id*/, void* param1, void* param2)
{
    // Parameters that point to a value may be null: the value is then empty.
    static const STime kNoTime;
    auto timeAt = [](void* p) -> const STime& { return p ? *static_cast<const STime*>(p) : kNoTime; };

    switch (message) {
    case kMsgFileImported:
        return OnFileImported(static_cast<SSoundFile*>(param1));
    case kMsgFileClosed:
        return OnFileClosed(static_cast<SSoundFile*>(param1));
    case kMsgInsertTrack:
        return OnInsertTrack(static_cast<SSeqTrack*>(param1), timeAt(param2));
    case kMsgLibrariesChanged:
        return OnLibrariesChanged(SBitFlags(ValueOf(param2)));
    case kMsgFramerateChanged:
        return OnFramerateChanged();
    case kMsgCDMounted:
        return OnCDMounted();
    case kMsgCDDismounted:
        return OnCDDismounted();
    case kMsgStatusMessage: {
        static const SString kNoText;
        return OnStatusMessage(param1 ? *static_cast<const SString*>(param1) : kNoText);
    }
    case kMsgSChanges:
        return OnSChanges(static_cast<SChanges*>(param1));
    case kMsgWaveDataLoaded:
        return OnWaveDataLoaded(static_cast<SSoundFile*>(param1));
    case kMsgWaveLoadStatusChange:
        return OnWaveLoadStatusChange(ValueOf(param1));
    case kMsgInsertCue: {
        static const SRangeTime kNoRange;
        return OnInsertCue(static_cast<SCueInfo*>(param1), param2 ? *static_cast<const SRangeTime*>(param2) : kNoRange);
    }
    case kMsgPlayerFocused:
        return OnPlayerFocused(static_cast<STransportInterface*>(param1));
    case kMsgPlayStateChanged:
        return OnPlayStateChanged();
    case kMsgTempestoStartAndLength:
        return OnTempestoStartAndLength(timeAt(param1), timeAt(param2));
    case kMsgShowInTempesto: {
        static const STempestoShowStruct kNoShow;
        return OnShowInTempesto(param1 ? *static_cast<const STempestoShowStruct*>(param1) : kNoShow);
    }
    case kMsgAppModeChanged:
        return OnAppModeChange();
    case kMsgCartChanged:
        return OnCartChanged();
    case kMsgLoginChanged:
        return OnLoginChanged();
    case kMsgStorePrefsChanged:
        return OnStorePrefsChanged();
    case kMsgAsyncBrowserCompleted:
        return OnAsyncBrowserCompleted(static_cast<SPurchaseBrowser*>(param1));
    case kMsgDisplayingModelessBox:
        return OnDisplayingModelessBox(ValueOf(param1));
    case kMsgSendProjectToAvidStudio:
        return OnSendProjectToAvidStudio(ValueOf(param1));
    case kMsgCancelToAvidStudio:
        return OnCancelToAvidStudio();
    case kMsgSendToAdobe:
        return OnSendToAdobe();
    case kMsgSendCancelToAdobe:
        return OnSendCancelToAdobe();
    case kMsgSendToVegas:
        return OnSendToVegas();
    case kMsgSendCancelToVegas:
        return OnSendCancelToVegas();
    case kMsgPluginActivated:
        return OnPluginActivated(static_cast<long>(ValueOf(param1)));
    default:
        return true;
    }
}
