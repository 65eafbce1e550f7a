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
#include "SBlacklistDriver.h"
#include "SFileSpec.h"
#include "SSoundEngineBase.h"

#include <cstdint>
#include <vector>

namespace juce {
class Component;
}

class CAudioGroupTrack;
class CAudioSession;
class CAudioTrack;
class SExportSettings;
class SProgressBoxBase;
class SSeqTrack;
class SSoundFile;

class SJuceSoundEngine : public SSoundEngineBase {
public:
    // What an adapter is made for. A playback adapter opens the process's
    // audio device; an export adapter only renders and never touches the
    // device, so a document goes on playing while another one exports. An
    // audition adapter (the music-search mode's) lists and opens the device
    // when it first plays: the search panel exists from the program's start,
    // and a start that plays nothing probes no audio driver (whose crash
    // guard is a machine-wide setting).
    enum eEngineUse { kPlaybackEngine, kExportEngine, kAuditionEngine };

    explicit SJuceSoundEngine(SSeqTrack* root, eEngineUse use = kPlaybackEngine);
    ~SJuceSoundEngine() override;
    SJuceSoundEngine(const SJuceSoundEngine&) = delete;
    SJuceSoundEngine& operator=(const SJuceSoundEngine&) = delete;

    // An audition adapter that has not played yet takes up the process's
    // device now (its first play does it otherwise): the one open, else one
    // made ready on a worker as a document's is (PrepareDevice), which it
    // takes up once it is open; a play asked for meanwhile starts then.
    // Other adapters have it already.
    void OpenPendingDevice();

    // At program shutdown: the device manager and the engine settings.
    static void Destroy();
    // At program start: the process's audio device is made ready on a worker
    // (CDeviceManager::PrepareInBackground, with the driver blacklist), now,
    // or else when the first playback adapter is made (a start that opens no
    // document probes no driver until a document is made); the engines made
    // meanwhile take it up once it is open, and a play asked for meanwhile
    // starts then.
    static void PrepareDevice(bool now = true);
    // At program shutdown, while the library database is open: a device still
    // being made ready is given up, and the blacklist mark of a driver it was
    // probing is taken back (CDeviceManager::EndPreparation).
    static void EndDevicePreparation();
    // The audio settings dialog (CDeviceManager::ShowConfigureDialog). The
    // choice is saved in the engine settings, and afterwards the sound engine
    // of every document under the media manager is rebuilt on it
    // (CMixer::showDeviceSetup), so that its next play uses it.
    static void ShowConfigureDialog();
    static void EnableEditSmoothing(bool enable) { m_editSmoothingEnabled = enable; }
    static bool IsEditSmoothingEnabled() { return m_editSmoothingEnabled; }
    static void Enable32bitFloatOutput(bool enable) { s_bEnable32bitFloatOutput = enable; }

    CDeviceManager& deviceManager() { return m_mixer.deviceManager(); }
    CMixer& mixer() { return m_mixer; }
    CAudioSession* session() const { return m_sessions.empty() ? nullptr : m_sessions.front(); }

    // Document and track changes.
    void OnDocumentOpened(bool soloing);
    // A new session of the project's tracks; with keepVideo the video player
    // stays open as it is (after an undo, which leaves the video alone:
    // closing libVLC and opening it again takes seconds), otherwise it closes.
    void RebuildSession(bool soloing, bool keepVideo);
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
    // Also while a play waits for the device being made ready (PrepareDevice).
    bool IsPlaying() override;
    using SSoundEngineBase::PlayEngine;
    using SSoundEngineBase::SetTimeEngine;
    using SSoundEngineBase::StopEngine;
    // True when the engine plays: false when its device would not open or
    // start (GetPlayError tells why). A play while the mixer's threads are
    // down (a structural change of the tracks waits for its
    // re-initialisation, another document was current) sets them up first.
    bool Play() override;
    // The engine's code of the last play that failed (CEngineError: 4 the
    // device will not play at the session's rate, 5 no device), or of a play
    // that the device ended under it (11: it was closed, or stopped taking
    // buffers); 0 while a play runs and after one that was stopped.
    int GetPlayError() const { return m_playError != 0 ? m_playError : m_mixer.deviceError(); }
    void PlayEngine(SMediaController* except) override;
    void SetTimeEngine(const STime& t, SMediaController* except, bool force) override;
    void StopEngine(SMediaController* except) override;
    void SetMasterLevel(float level) override;
    void SetLoopPlayback(bool loop) override;
    void SetProjectLength(const STime& length) override;
    void GetMeter(long channel, float* level, float* peak) override;

    // Whether the engine can read the file: its rate, length in samples and
    // channel count. Error 2 for an empty path, 1 for a file that cannot be
    // opened or read. The file is only read: a library file starting with
    // "KDSS" is read as the RIFF file it is and stays as it was.
    static bool canReadAudioFile(const SFileSpec& file, uint32_t& sampleRate, uint64_t& length, uint16_t& channels,
                                 uint16_t& unused, int32_t& error);

    // ---- Export -------------------------------------------------------------
    // An export adapter is built on the track to render and prepared in this
    // order: OnDocumentOpened (solo state), SetTime (range start, true),
    // SetProjectLength (range length), SetMasterLevel (soundtrack volume),
    // SetProjectOffset (the project's left-edge offset). ExportFile then
    // renders, by the settings' export type, the project length from the
    // range's start, clipped to the end of the music:
    //   1 full soundtrack  the mix, from the project offset;
    //   3 selection        the mix, from the engine's time;
    //   4 each track       one file per top-level track (a cue mixes its
    //                      layers), from the project offset;
    //   5 layers           one file per track, a cue's layers apart, from
    //                      the project offset;
    //   6 selected blocks  the mix, from the engine's time.
    // Several files are named by CRenderThread::trackFile beside the
    // destination; a single one is the destination itself. The settings'
    // quality gives the rate (SExportSettings::SampleRateForQuality), its bit
    // depth 16-bit integer or 32-bit float samples (24-bit for AIFF, which
    // holds no 32-bit samples), its file type WAV or AIFF. The settings'
    // progress box, when set, shows the render (title the application's
    // name, "Progress...", 30 at the start; 100 at the end, or 20 when the
    // render is the first stage) and its cancel stops it; without one the
    // render runs unseen. The adapter's mixer stays export-only.
    //
    // Every file is rendered under a temporary name beside it and replaces
    // an earlier file of its name only once it is complete: a cancelled or
    // failed render leaves the folder as it was, an earlier file included.
    //
    // Results: 0 rendered; -47 something at the destination that may not be
    // replaced (a folder, a read-only file); -50 an export type outside the
    // five, or a render that could not start (empty range, missing folder,
    // ...; nothing written); -128 cancelled; -34 the disk is full, -61 the
    // folder may not be written, -46 the volume is read-only, -20 any other
    // failure to write. Interface thread; blocks until the render ends.
    int16_t ExportFile(const SFileSpec& destination, SExportSettings& settings);
    // The files the last ExportFile wrote (empty after a failure).
    std::vector<SFileSpec> GetExportedFiles() const;
    // Writes the sound of the video into destination as a 16-bit stereo WAV
    // at 48000 Hz, showing its progress in the box (when one is given) whose
    // Cancel stops it. False when something at the destination may not be
    // replaced, or the extraction fails or is cancelled: the destination is
    // then as it was.
    static bool ExtractAudioFromVideo(const SFileSpec& video, const SFileSpec& destination,
                                      SProgressBoxBase* progress = nullptr);
    // Writes a movie at destination: the picture of video with the sound of
    // audio (a file the engine can read), through SSoundtrackVideoMux. The
    // settings' progress box, when set, shows "Prepare Sound for Video...".
    // True when the movie was made; false when something at the destination
    // may not be replaced, the audio cannot be read or the muxing fails (the
    // destination is then as it was).
    static bool ExportMuxedVideoAndAudio(const SFileSpec& video, const SFileSpec& audio, const SFileSpec& destination,
                                         SExportSettings& settings);

    // ---- Reference video ------------------------------------------------------
    // The document's reference video plays in the mixer's video player,
    // which follows the mixer; the picture is shown in the component set for
    // all adapters by SetVideoComponent. A video shorter than the project
    // does not shorten playback; a longer one lengthens it to its own end.
    //
    // Opens the video (an empty spec closes it and answers false); the mixer
    // stops, is set up again and plays on when it played. False when the
    // player refuses the file (no host component, missing, unplayable).
    bool SetVideo(const SFileSpec& file);
    static void SetVideoComponent(juce::Component* component) { s_pVideoComponent = component; }
    static juce::Component* GetVideoComponent() { return s_pVideoComponent; }
    static void SetVideoWindow(void* window) { s_pVideoWnd = window; }
    // Hiding closes the player; showing reopens the last video when a host
    // component is set (without one it closes the player and the video
    // soundtrack). Playback resumes afterwards when it ran.
    void SetVideoWindowVisible(bool show);
    // Reopens the last video in the host component, or without one closes it.
    void ResetVideoWindow();
    void SetVideoVisorVisible(bool visible);
    void setVideoVisorAlwaysOnTop(bool onTop);
    // The video's own sound: the video soundtrack's volume and the player's.
    void SetVideoVolume(float volume);
    float GetVideoVolume() const { return m_videoVolume; }
    const SFileSpec& GetVideoFile() const { return m_videoFile; }
    // 0 while no video is open.
    STime GetVideoLength();
    // The picture's size; the outputs stay untouched while no video is open.
    void GetVideoSize(int& width, int& height) override;
    juce::Component* getVlcComp();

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
    // The mixer's position as a time of the first session's rate.
    STime MixerTime() const;
    // Whether a render may write file: nothing is there, or a file that is
    // not read-only (it is replaced only once the new one is complete).
    static bool MayReplace(const SFileSpec& file);
    // Stops the controllers and the mixer's threads for a change of the
    // video, and afterwards sets the mixer up again.
    void StopForVideo();
    void ResumeAfterVideo(bool wasPlaying);
    // Closes the player (and the video soundtrack) with the mixer's threads
    // stopped, then sets the mixer up again.
    void CloseVideo(bool withSoundtrack);
    // The device being made ready is open, or would not open: a play asked
    // for meanwhile starts now, or is told as failed.
    void PlayWhenDeviceArrived();

    SSeqTrack* m_pRootTrack = nullptr;
    bool m_bSoloMode = false;
    bool m_bEngineCleared = false;
    // An audition adapter that has not played yet: the device is still unlisted.
    bool m_bDeviceListPending = false;
    STime m_currentTime;
    SFileSpec m_videoFile;
    float m_videoVolume = 1.0f;
    // Handed to the mixer's device manager; declared first so that it outlives the mixer.
    SBlacklistDriver m_blacklist;
    CMixer m_mixer;
    std::vector<CAudioSession*> m_sessions;
    std::vector<SFileSpec> m_exportedFiles;
    int m_playError = 0;
    // A play was asked for while the process's device was made ready.
    bool m_bPlayWhenDeviceArrives = false;

    static bool m_editSmoothingEnabled;
    // The first playback adapter made prepares the device (PrepareDevice).
    static bool s_bPrepareDeviceWithFirstEngine;
    static bool s_bEnable32bitFloatOutput;
    static juce::Component* s_pVideoComponent;
    static void* s_pVideoWnd;
};
