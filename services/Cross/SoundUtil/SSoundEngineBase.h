// SSoundEngineBase: the sound-engine node of the transport tree. A controller
// group that also keeps the project's length and offset, the loop flag and a
// play-stop time, and once per application tick polls its own time and play
// state to tell the rest of the program: message 19 when the playhead moved,
// 18 (queued until the next tick) when the play state changed, 20 when the
// playhead was located.
//
// Interface thread only.
#pragma once

#include "SMediaController.h"

class SMessageId;

class SSoundEngineBase : public SMediaGroup {
public:
    // A negative sync period gives the default of 30 s.
    SSoundEngineBase(eMediaControllerType type, const STime& syncPeriod);
    SSoundEngineBase(const SSoundEngineBase& other) = default;
    SSoundEngineBase& operator=(const SSoundEngineBase& other) = default;
    ~SSoundEngineBase() override = default;

    using SMediaGroup::PlayEngine;
    using SMediaGroup::SetTimeEngine;
    bool SetTime(const STime& t, bool force) override;
    void WillFinish(SMediaController*, const STime&) override {}
    void PlayEngine(SMediaController* except) override;
    void SetTimeEngine(const STime& t, SMediaController* except, bool force) override;

    virtual void OnPeriodicalAction();
    virtual void SetMasterLevel(float) {}
    virtual void SetLoopPlayback(bool loop) { m_bLoopPlayback = loop; }
    virtual void SetProjectLength(const STime& length) { m_projectLength = length; }
    virtual void Permit32bitFloatOutput(bool) {}
    virtual void SetConversionQuality(int32_t) {}
    virtual void GetMeter(long, float*, float*) {}
    virtual bool GetFormat(uint32_t*, uint16_t*, uint16_t*) { return false; }
    virtual bool SetFormat(uint32_t, uint16_t, uint16_t) { return false; }
    virtual int32_t GetConversionQuality() { return 0; }
    virtual int32_t GetConverterCount() { return 0; }
    virtual void SetMediaGauge(void*) {}
    virtual void GetVideoSize(int&, int&) {}

    bool GetLoopPlayback() const { return m_bLoopPlayback; }
    void SetPlayStop(const STime& t)
    {
        m_playStop = t;
        m_bHasPlayStop = true;
    }
    void ClearPlayStop()
    {
        m_playStop = STime(-1.0);
        m_bHasPlayStop = false;
    }
    bool HasPlayStop() const { return m_playStop > STime(0.0); }
    const STime& GetPlayStop() const { return m_playStop; }
    const STime& GetProjectLength() const { return m_projectLength; }
    void SetProjectOffset(const STime& offset) { m_projectOffset = offset; }
    const STime& GetProjectOffset() const { return m_projectOffset; }
    void SetSyncPeriod(const STime& period) { m_syncPeriod = period; }
    const STime& GetSyncPeriod() const { return m_syncPeriod; }
    void SetMessageID(SMessageId* id) { m_pMessageId = id; }
    SMessageId* GetMessageID() const { return m_pMessageId; }

    // Message 20 with the current time.
    void BroadcastPlayheadLocate();
    // Message 18 now (queued until the next tick) and the play state as it
    // is taken as told: for a play that started or ended outside a tick's
    // look at it, which the tick may never see change.
    void BroadcastPlayStateChanged();
    // Back to the project's start when the time is within 0.1 s of the end.
    void CheckForRestart();
    // Restarts the synchronisation window after a jump back or a long run.
    void SyncIfNeeded();

protected:
    void BroadcastTime(int32_t message, const STime& t);

    STime m_projectLength;
    STime m_lastBroadcastTime;
    STime m_lastSyncTime;
    STime m_playStop = STime(-1.0);
    STime m_projectOffset;
    bool m_bLoopPlayback = false;
    bool m_bHasPlayStop = false;
    bool m_bFinishHandled = false;
    bool m_bWasPlaying = false;
    STime m_syncPeriod;
    SMessageId* m_pMessageId = nullptr;
};
