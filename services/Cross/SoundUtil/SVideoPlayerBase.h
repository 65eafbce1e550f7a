// SVideoPlayerBase: the base of the video players of the transport tree. A
// player follows its master (the superior controller, unless that is the
// media manager: then it has none) with a start offset: the video's first
// frame lies at the offset on the master's time line. Before the offset the
// player waits out a start delay; while it plays it corrects drifts from the
// master larger than its tolerance.
//
// A concrete player supplies the media operations (its media time runs from
// 0 at the video's first frame) and calls DelayCompleted when a start delay
// it was given has run out.
//
// Interface thread only.
#pragma once

#include "SMediaController.h"

class SVideoPlayerBase : public SMediaController {
public:
    // A movie controller with a tolerance of two frames at 30 frames a second.
    SVideoPlayerBase();
    SVideoPlayerBase(eMediaControllerType type, const STime& driftTolerance);
    SVideoPlayerBase(const SVideoPlayerBase& other) = default;
    SVideoPlayerBase& operator=(const SVideoPlayerBase& other) = default;
    ~SVideoPlayerBase() override = default;

    // The master: the superior controller, or null under the media manager.
    SMediaGroup* GetSuperController() const override;
    // The video's end on the master's time line; without media the master's time.
    STime GetLength() override;
    // The media time on the master's time line; before the video (or past
    // its end) the master's time (or the length); -1 s while it cannot tell.
    STime GetTime() override;
    bool IsPlaying() override;
    bool IsDriftSync() override { return true; }
    // While playing, moves to the master's time when the two differ by more
    // than the tolerance; true when it moved.
    bool DriftSync() override;
    void PlayEngine() override;
    void SetTimeEngine(const STime& t, bool force) override;
    void StopEngine() override;
    // The start delay ran out: play from where the master is now.
    virtual void DelayCompleted();

    virtual STime GetMediaLength() = 0;
    virtual void ClearDelay() = 0;
    virtual bool IsDelaying() = 0;
    virtual void StartDelay(const STime& delay) = 0;
    virtual STime GetMediaTime() = 0;
    virtual bool IsMediaPlaying() = 0;
    virtual void PlayMedia() = 0;
    virtual void StopMedia() = 0;
    virtual void SetMediaTime(const STime& t, bool force) = 0;

    // Moving the offset keeps the player at the same time of the master.
    void SetStartOffset(const STime& offset);
    const STime& GetStartOffset() const { return m_startOffset; }
    void SetDriftTolerance(const STime& tolerance) { m_driftTolerance = tolerance; }
    const STime& GetDriftTolerance() const { return m_driftTolerance; }

protected:
    STime m_driftTolerance;
    STime m_startOffset;
    STime m_reserved;
};
