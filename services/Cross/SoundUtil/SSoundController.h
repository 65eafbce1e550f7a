// SSoundController: plays one project. Owns the project's engine adapter,
// attaches it to the media manager, keeps the play range, loop flag and
// playback mode the interface sets, and follows the project's messages so
// that the engine's session stays in step with the project: documents opened,
// closed and switched, tracks added, removed and edited, the soundtrack
// volume, undo and redo.
//
// Interface thread only, like the messages that drive it.
#pragma once

#include "SFileSpec.h"
#include "SMediaController.h"
#include "SProjectMessageListener.h"
#include "SRangeTime.h"

#include <cstdint>

namespace juce {
class Component;
}

class SJuceSoundEngine;
class SProjectController;
class SProjectData;

class SSoundController : public SProjectMessageListener {
public:
    explicit SSoundController(SProjectData* project);
    ~SSoundController() override;
    SSoundController(const SSoundController&) = delete;
    SSoundController& operator=(const SSoundController&) = delete;

    // At program shutdown: the engine's device manager and settings.
    static void Destroy();
    static uint32_t GetNoOfAlloc() { return s_ulNoOfAlloc; }

    void DisposeSoundEngine(bool);
    void SetProjectController(SProjectController* controller) { m_pProjectController = controller; }

    bool OnFileClosed(SSoundFile* file) override;
    bool OnDocumentOpened(SProjectController* controller) override;
    bool OnDocumentClosed(SProjectController* controller) override;
    bool OnDocumentChanged(SProjectController* controller, const SBitFlags& changes) override;
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;
    bool OnSoundtrackVolumeChanged(SProjectController* controller, const float volume) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& changes) override;
    bool OnUndoRedoStatus(SProjectController* controller, uint32_t status) override;
    bool OnReinitSoundEngine(SProjectController* controller) override;

    virtual SJuceSoundEngine* GetSoundEngine() const { return m_pSoundEngine; }
    virtual bool IsPlaying();
    virtual bool Play(bool toRangeEnd);
    virtual bool Stop();
    virtual STime GetLength();
    virtual STime GetTime();
    virtual bool SetTime(const STime& t, bool force);

    void SetPlayRange(const SRangeTime& range) { m_playRange = range; }
    STime GetStartTime() const { return m_playRange.GetStart(); }
    STime GetStopTime() const { return m_playRange.GetEnd(); }
    void SetLoopPlayback(bool loop, bool force);
    bool GetLoopPlayback() const { return m_bLoopPlayback; }
    void SetPlaybackMode(eMediaPlaybackMode mode);
    eMediaPlaybackMode GetPlaybackMode() const { return m_playbackMode; }
    void SetProjectOffset(const STime& offset);

    // The document's reference video, played by the adapter's video player
    // (see SJuceSoundEngine). The file is kept here too, so that it survives
    // the adapter; without an adapter the operations answer neutral values.
    // SetVideoFile: true when the adapter opened it (an empty spec closes
    // the video and answers false), true without an adapter.
    bool SetVideoFile(const SFileSpec& file);
    const SFileSpec& GetVideoFile() const { return m_videoFile; }
    STime GetVideoLength();
    void SetVideoVolume(float volume);
    void SetVideoWindowVisible(bool show);
    void SetVideoVisorVisible(bool visible);
    void setVideoVisorAlwaysOnTop(bool onTop);
    // Re-attaches the player to the registered video component and reopens a
    // set video that is not open.
    void ResetVideoWindow();
    // The player's picture component, or null.
    juce::Component* GetVlcComp();
    // The one component inside which every document's video shows.
    static void SetVideoComponent(juce::Component* component);
    static void SetVideoWindow(void* window);

private:
    // The engine's session built again from the project: offset, time,
    // length and level, then the tracks; the video player stays open with
    // keepVideo.
    void RebuildEngine(bool keepVideo);
    bool IsThisDocument(const SProjectController* controller) const
    {
        return controller != nullptr && controller == m_pProjectController;
    }
    bool IsSoloing() const;

    SProjectData* m_pProject = nullptr;
    SProjectController* m_pProjectController = nullptr;
    SRangeTime m_playRange;
    SJuceSoundEngine* m_pSoundEngine = nullptr;
    bool m_bLoopPlayback = false;
    SFileSpec m_videoFile;
    bool m_bUndoRedoPending = false;
    bool m_bWasPlaying = false;
    STime m_startTime;
    eMediaPlaybackMode m_playbackMode = kPlaybackModeNone;

    static uint32_t s_ulNoOfAlloc;
    static bool s_bSavedLoopPlayback;
};
