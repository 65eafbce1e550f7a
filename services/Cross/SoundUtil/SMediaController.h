// SMediaController, SMediaGroup, SMediaMgr: the tree of things that play in
// time. A request to play, position or stop climbs the tree first (every
// superior may refuse or react), then the members are driven together. The
// process-wide media manager at the root lets a single branch play at a time.
//
// Superiors do not own their members and members do not own their superiors:
// a member leaves its superior when it is destroyed, and a group detaches its
// members when it is destroyed.
//
// Interface thread only; SMediaMgr::Get creates the singleton without locking.
#pragma once

#include "STime.h"

#include <cstdint>
#include <vector>

enum eMediaControllerType : int32_t {
    kMediaControllerNone = 0,
    kMediaControllerManager = 2,
    kMediaControllerMovie = 3,
    kMediaControllerSoundEngine = 8
};

enum eMediaPlaybackMode : int32_t { kPlaybackModeNone = 0, kPlaybackModeMaster = 1, kPlaybackModeSlave = 2 };

class SMediaGroup;

class SMediaController {
public:
    explicit SMediaController(eMediaControllerType type = kMediaControllerNone);
    SMediaController(const SMediaController& other) = default;
    SMediaController& operator=(const SMediaController& other) = default;
    virtual ~SMediaController();

    virtual SMediaGroup* GetSuperController() const { return m_pSuperController; }
    virtual void SetSuperController(SMediaGroup* group, bool notify);
    virtual bool Finished(const STime& t);
    virtual STime GetLength() = 0;
    virtual STime GetTime() = 0;
    virtual bool IsPlaying() { return false; }
    virtual bool Play();
    virtual bool PlayToggle();
    virtual bool SetTime(const STime& t, bool force);
    virtual bool Stop();
    virtual bool IsDriftSync() { return false; }
    virtual bool DriftSync() { return false; }
    virtual bool operator==(const SMediaController& other) const { return this == &other; }
    virtual bool operator<(const SMediaController& other) const { return this < &other; }
    virtual bool PlayPrepare();
    virtual bool SetTimePrepare(const STime& t);
    virtual bool StopPrepare();
    virtual void PlayAfterPreroll() {}
    virtual void Preroll() {}
    virtual void PlayEngine() = 0;
    virtual void SetTimeEngine(const STime& t, bool force) = 0;
    virtual void StopEngine() = 0;

    void SetPlaybackMode(eMediaPlaybackMode mode) { m_playbackMode = mode; }
    eMediaPlaybackMode GetPlaybackMode() const { return m_playbackMode; }
    bool IsMasterToTimeline() const { return m_playbackMode == kPlaybackModeMaster; }
    bool IsSlaveTimeline() const { return m_playbackMode == kPlaybackModeSlave; }
    void SetSlaveOffset(const STime& offset) { m_slaveOffset = offset; }
    const STime& GetSlaveOffset() const { return m_slaveOffset; }
    // The controller's time plus the slave offset (a negative one too).
    STime GetTimeWithSlaveOffset();
    // t plus the slave offset when that offset is above 0, else t.
    STime GetTimeWithSlaveOffset(const STime& t) const;
    eMediaControllerType GetType() const { return m_type; }
    void SetType(eMediaControllerType type) { m_type = type; }

protected:
    STime m_slaveOffset;
    eMediaPlaybackMode m_playbackMode = kPlaybackModeNone;
    SMediaGroup* m_pSuperController = nullptr;
    eMediaControllerType m_type = kMediaControllerNone;
};

class SMediaGroup : public SMediaController {
public:
    explicit SMediaGroup(eMediaControllerType type = kMediaControllerNone);
    SMediaGroup(const SMediaGroup& other) = default;
    SMediaGroup& operator=(const SMediaGroup& other) = default;
    ~SMediaGroup() override;

    bool Finished(const STime& t) override;
    void Preroll() override;
    void PlayEngine() override { PlayEngine(nullptr); }
    void SetTimeEngine(const STime& t, bool force) override;
    void StopEngine() override { StopEngine(nullptr); }

    virtual void AddSubController(SMediaController* controller);
    virtual bool ShouldPlay(const SMediaController* controller);
    virtual bool ShouldSetTime(const SMediaController* controller, const STime& t);
    virtual bool ShouldStop(const SMediaController* controller);
    virtual void WillFinish(SMediaController* controller, const STime& t);
    virtual void WillPlay(SMediaController* controller);
    virtual void WillSetTime(SMediaController* controller, const STime& t);
    virtual void WillStop(SMediaController* controller);
    virtual void PlayEngine(SMediaController* except);
    virtual void SetTimeEngine(const STime& t, SMediaController* except, bool force);
    virtual void StopEngine(SMediaController* except);
    virtual void SyncSubControllers() {}

    size_t NumberControllers() const { return m_subControllers.size(); }
    SMediaController* GetSubController(size_t index) const { return m_subControllers[index]; }
    void RemoveSubController(SMediaController* controller);
    void RemoveAllSubControllers();

protected:
    std::vector<SMediaController*> m_subControllers;

private:
    friend class SMediaController;
    // A member in its destructor leaves: taken out of the list first, then
    // the group stops when it plays.
    void RemoveDyingSubController(SMediaController* controller);
};

class SMediaMgr : public SMediaGroup {
public:
    static SMediaMgr* Get();
    static void Destroy();

    SMediaMgr();
    SMediaMgr(const SMediaMgr& other) = default;
    SMediaMgr& operator=(const SMediaMgr& other) = default;
    ~SMediaMgr() override = default;

    SMediaGroup* GetSuperController() const override { return nullptr; }
    void SetSuperController(SMediaGroup*, bool) override {}
    STime GetLength() override { return STime(-1.0); }
    STime GetTime() override { return STime(-1.0); }
    bool IsPlaying() override { return false; }
    bool Play() override { return false; }
    bool PlayToggle() override { return false; }
    bool SetTime(const STime&, bool) override { return false; }
    void AddSubController(SMediaController* controller) override;
    bool ShouldPlay(const SMediaController*) override { return true; }
    bool ShouldSetTime(const SMediaController*, const STime&) override { return true; }
    bool ShouldStop(const SMediaController*) override { return true; }
    void WillFinish(SMediaController*, const STime&) override {}
    void WillPlay(SMediaController* controller) override;
    void WillSetTime(SMediaController*, const STime&) override {}
    void WillStop(SMediaController*) override {}
    virtual bool Skip(const STime&) { return false; }

private:
    int32_t m_reserved = 0;
    static SMediaMgr* s_pInstance;
};
