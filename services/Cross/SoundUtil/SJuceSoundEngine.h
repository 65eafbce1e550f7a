// SJuceSoundEngine: the bridge between a project's tracks and the sound
// engine. It owns a mixer and one session at 48000 Hz, turns each audio track
// into an engine track (the layer tracks of a cue into the sub-tracks of a
// group track keyed by the cue's main track), each sound clip into one region
// with its fades, and each volume track into a volume curve; short fades hide
// the clicks at the edges of edits.
//
// Engine tracks are keyed by the address of the project track they copy.
// Interface thread only; the first session's lock is held whenever tracks or
// regions are created, refilled or deleted.
#pragma once

#include "CMixer.h"
#include "SFileSpec.h"
#include "SSoundEngineBase.h"

#include <cstdint>
#include <vector>

class CAudioGroupTrack;
class CAudioSession;
class CAudioTrack;
class SSeqTrack;
class SSoundFile;

class SJuceSoundEngine : public SSoundEngineBase {
public:
    explicit SJuceSoundEngine(SSeqTrack* root);
    ~SJuceSoundEngine() override;
    SJuceSoundEngine(const SJuceSoundEngine&) = delete;
    SJuceSoundEngine& operator=(const SJuceSoundEngine&) = delete;

    // At program shutdown: the device manager and the engine settings.
    static void Destroy();
    static void EnableEditSmoothing(bool enable) { m_editSmoothingEnabled = enable; }
    static bool IsEditSmoothingEnabled() { return m_editSmoothingEnabled; }
    static void Enable32bitFloatOutput(bool enable) { s_bEnable32bitFloatOutput = enable; }

    CDeviceManager& deviceManager() { return m_mixer.deviceManager(); }
    CMixer& mixer() { return m_mixer; }
    CAudioSession* session() const { return m_sessions.empty() ? nullptr : m_sessions.front(); }

    // Document and track changes.
    void OnDocumentOpened(bool soloing);
    void OnDocumentSwitchCurrent();
    void OnTrackAdded(SSeqTrack* track, bool rebuild);
    void OnTrackDeleted(SSeqTrack* track);
    void OnTrackElementsChanged(SSeqTrack* track, bool rebuild);
    void OnTrackPropChanged(SSeqTrack* track, bool soloing);
    void OnVolumeChanged(SSeqTrack* track);
    void ReinitSoundEngine();
    void SetSoloMode(bool solo) { m_bSoloMode = solo; }
    void OnFileClosed(const SSoundFile*) {}
    bool IsEngineCleared() const { return m_bEngineCleared; }

    // Transport.
    STime GetLength() override { return m_projectLength; }
    STime GetTime() override;
    bool IsPlaying() override;
    using SSoundEngineBase::PlayEngine;
    using SSoundEngineBase::SetTimeEngine;
    using SSoundEngineBase::StopEngine;
    void PlayEngine(SMediaController* except) override;
    void SetTimeEngine(const STime& t, SMediaController* except, bool force) override;
    void StopEngine(SMediaController* except) override;
    void SetMasterLevel(float level) override;
    void SetLoopPlayback(bool loop) override;
    void SetProjectLength(const STime& length) override;
    void GetMeter(long channel, float* level, float* peak) override;

    // Whether the engine can read the file: its rate, length in samples and
    // channel count. Error 2 for an empty path, 1 for a file that cannot be
    // opened or read. A library file starting with "KDSS" is rewritten to
    // "RIFF" in place first.
    static bool canReadAudioFile(const SFileSpec& file, uint32_t& sampleRate, uint64_t& length, uint16_t& channels,
                                 uint16_t& unused, int32_t& error);

    // The engine track made from a project track, or null.
    CAudioTrack* trackFromTnrTrack(SSeqTrack* track) const;

private:
    CAudioGroupTrack* getOrCreateGroupTrack(SSeqTrack* parent);
    bool copyTrack(SSeqTrack* track, CAudioTrack* audioTrack, CAudioSession* session);
    bool copyTrackVolume(SSeqTrack* track, CAudioTrack* audioTrack, CAudioSession* session);
    void applyEditSmoothing(CAudioTrack* audioTrack);
    void destroySessions();
    void clearEngineOnce(bool stopControllers);
    int64_t SessionSamples(const STime& t) const;

    SSeqTrack* m_pRootTrack = nullptr;
    bool m_bSoloMode = false;
    bool m_bEngineCleared = false;
    STime m_currentTime;
    SFileSpec m_videoFile;
    float m_videoVolume = 1.0f;
    CMixer m_mixer;
    std::vector<CAudioSession*> m_sessions;

    static bool m_editSmoothingEnabled;
    static bool s_bEnable32bitFloatOutput;
};
