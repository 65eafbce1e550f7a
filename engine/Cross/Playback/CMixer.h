// The root object of the sound engine: plays the sessions it is given on the
// process's audio output device.
//
// The real-time road: the file-read thread reads the sessions at the session
// rate into four input rings; the mixer thread mixes them to stereo with solo,
// mute and master volume, converts to the device rate when the rates differ,
// and fills four device rings; the device callback drains those and wakes the
// mixer thread. The callback counts the frames played; the mixer turns that
// count into the play position, and once the position passes the end the
// mixer stops (or starts again at 0 when looping).
//
// Public operations run on the message thread. Sessions are not owned.
#pragma once

#include "CAudioDeviceCallback.h"
#include "CAudioRenderInfo.h"
#include "CAudioSignal.h"
#include "CDeviceManager.h"
#include "CMixerAudioBuffer.h"
#include "CResampler.h"
#include "RingBuffer.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAudioSession;
class CAudioTrack;
class CMixerThread;
class CRenderThread;
class CSessionFileReadThread;
class CSessionFileReadThread2;
class CVideoPlayer;
class CMixerVideoClock;

class CMixer : public juce::ChangeBroadcaster, public juce::ChangeListener, private juce::Timer {
public:
    enum PlayState { kPlay = 1, kPause = 2, kStop = 3 };
    static constexpr int kNumRings = 4;

    CMixer();
    ~CMixer() override;
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    // (Re)opens the device side: with device, lists the devices and makes a
    // fresh device callback; then sizes the device rings. False when the
    // device manager could not be initialised. A device already open stays
    // open (with its JACK client and connections) unless rescan is asked.
    bool init(bool withDevice, bool rescan = false);

    // Plays one session (stops first). nullptr forgets the sessions. False
    // with error 4 when the session cannot play at its rate on the device, 5
    // without an output device. A session without channels is kept and the
    // device set to its rate, but no thread starts: true with error 4
    // (nothing to play; a play then fails).
    bool setSession(CAudioSession* session, int& error);
    // Plays several sessions side by side (stops first); an empty list
    // forgets the sessions. Every session must have the first one's rate: a
    // session of another rate gives false with error 4 before the device is
    // touched. Otherwise as setSession; the end position is the longest
    // session's length.
    bool setSessions(const std::vector<CAudioSession*>& sessions, int& error);
    // Reads the sessions through the second reader design
    // (CSessionFileReadThread2 into the four mixer audio buffers) instead of
    // the input rings, from the next setSession or setSessions on. Renders
    // always read through the rings.
    void useMixerAudioBuffers(bool use) { m_UseMixerAudioBuffers = use; }
    bool usesMixerAudioBuffers() const { return m_UseMixerAudioBuffers; }
    const std::array<CMixerAudioBuffer, 4>& mixerAudioBuffers() const { return m_MixerBuffers; }

    void setStartPosition(std::int64_t position, bool force);
    void setStartPositionNoCue(std::int64_t position);
    // 1 play, 2 pause, 3 stop. A play whose device does not open or start
    // gives false with error 5 (no device) or 4 (it will not open at the
    // rate, or no playable session is set), and the mixer stays stopped.
    bool setPlayState(int state, bool force, bool reposition, int* error = nullptr);
    int getPlayState() const { return m_PlayState.load(); }
    // While playing, the mixer watches the device from the message thread.
    // A device that takes no buffer for half a second is opened again (JUCE's
    // JACK device calls back only for the ports it found connected, and
    // right after it connects them JACK may not show the connections yet, so
    // it can find none and stay silent with its time frozen). A device that
    // was closed under the play (the JACK server shut the client down) or
    // stays silent after three openings ends the play: the mixer stops and
    // deviceError gives kDeviceLost until the next play starts.
    int deviceError() const { return m_DeviceError; }

    // Play position in session samples; called from the driver's thread too.
    std::int64_t getPosition() const;
    std::int64_t getStartPosition() const { return m_StartPosition.load(); }
    // The end of playback: the end position, or the open reference video's
    // length when that is longer. Called from the driver's thread too.
    std::int64_t getEndPosition() const;
    void setEndPosition(std::int64_t position) { m_EndPosition.store(position); }
    std::uint64_t getSessionLength() const;
    int sessionSampleRate() const { return int(m_SessionRate.load()); }
    int deviceSampleRate() const { return m_DeviceRate.load(); }
    double getDeviceSampleRate() const;
    // The output channels of the device set-up as a bit mask (bit n = output
    // channel n), read as an integer.
    int getDeviceNumChannels() const;
    float getPercentReadBuffersFilled() const;
    // Frames waiting in the device rings for the device.
    std::uint32_t framesReadyForDevice() const;
    void getMeters(long channel, float out[2]) const;

    void setMasterVolume(float volume);
    float getMasterVolume() const { return m_MasterVolume.load(); }
    void setLoopPlayback(bool loop) { m_Loop.store(loop); }
    bool loopPlayback() const { return m_Loop.load(); }
    int defaultXFadeLen() const { return m_DefaultXFadeMs; }
    void setDefaultXFadeLen(int milliseconds) { m_DefaultXFadeMs = milliseconds; }
    int mixerBufferSizeMultiplier() const { return m_BufferMultiplier; }
    // Clamped to 1..16; also written to the engine settings (not saved at once).
    void setMixerBufferSizeMultiplier(int multiplier);

    CDeviceManager& deviceManager() { return m_DeviceManager; }
    // The process's device opened after this mixer was set up without one
    // (CDeviceManager::PrepareInBackground): the device rings are sized for
    // it and the sessions set up on it again, keeping position and play
    // state; then the handler, when set, is called. Message thread.
    void deviceArrived();
    void setDeviceArrivedHandler(std::function<void()> handler) { m_OnDeviceArrived = std::move(handler); }
    // The reference-video player, which follows this mixer's transport: play
    // starts it at the play position, stop and pause halt it, a seek while
    // stopped moves it.
    CVideoPlayer& videoPlayer() { return *m_VideoPlayer; }
    const std::vector<CAudioSession*>& sessions() const { return m_Sessions; }
    // Buffers the device callback could not fill before the end of the
    // material, since the rings were last set.
    int underrunCount() const;
    int inputRingFrames() const { return m_InputRingFrames; }
    int deviceRingFrames() const { return m_DeviceRingFrames; }

    // Whether the sessions' tracks still have the channels (and the order)
    // that the rings and threads were made for. A track that became wider or
    // narrower since (an element of more channels enabled, say) is read
    // into silence until reinit sets the mixer up again. Message thread.
    bool channelLayoutChanged() const;

    // Whether the threads and rings of playback are set up: a session with
    // channels is set and neither clearEngine nor a render took them away.
    bool isReadyToPlay() const { return hasReadThread() && !m_RenderConfiguration; }

    // Sets the sessions up again (fresh threads and rings), keeping the
    // position and the play state. False, with error 4 or 5 as setSessions
    // gives them, when the sessions cannot be set up on the device; error is
    // 0 on success. Sessions without channels yet are no failure.
    bool reinit(bool stopRender, int* error = nullptr);
    // Rebuilds the engine after the user changed the device set-up (stops
    // first): the devices listed again, a fresh device callback and device
    // rings on the set-up now saved, and the sessions set again, which asks
    // the device for their rate. False with error 4 when the device keeps
    // running at another rate than the sessions' (they then play converted).
    bool showDeviceSetup(int& error);
    // Solo and mute are read live by the mixer thread: nothing to do.
    void onTrackSolo(CAudioTrack*) {}
    void onTrackMute(CAudioTrack*) {}
    void clearEngine(bool stopRender);
    void closeSession(bool stopRender);

    // A mixer that only renders: it never lists, opens, starts or stops the
    // process's audio device (another mixer may be playing on it), and
    // setting a session prepares nothing for the device. Set it before init.
    void setExportOnly() { m_ExportOnly = true; }
    bool exportOnly() const { return m_ExportOnly; }
    // Where the sound of a video is extracted to (JUCE's temporary folder
    // when empty or not creatable).
    const juce::String& tempDirectory() const { return m_TempDirectory; }
    void setTempDirectory(const juce::String& folder) { m_TempDirectory = folder; }

    // Offline rendering. renderAudio stops playback and starts a render of
    // the sessions in the background: type 0 one stereo file of the mix,
    // type 1 one file per track with group tracks split into their
    // sub-tracks, type 2 one file per top-level track (see
    // CRenderThread::trackFile for the names of several files). WAV or AIFF,
    // 16/24/32 bits, 22050 to 96000 Hz, the range from start to stop whole:
    // (stop - start) session frames give that length at the render's rate,
    // the nearest whole frame, silence past the end of the sessions (a
    // session without material renders silence). Refused (false) when nothing can be
    // rendered: error 1 no sessions, an empty range, no track or an unknown
    // file type; 2 a destination that cannot be written; 4 a rate out of
    // range; the mixer is left as it was then.
    // Type 4 renders the mix for a movie: the video source's picture with
    // this sound (and the video's own sound at its volume when asked) is
    // written to the destination by the registered video muxing
    // (CVideoRenderMux); refused with 7 when none is registered, 2 when the
    // video source is missing.
    // The caller polls isRendering and renderProgress, may cancelRender, and
    // reads renderResult. When the render ends (finished, cancelled or
    // failed) the mixer is set up for playback again, stopped, at the start
    // position it had before.
    bool renderAudio(const CAudioRenderInfo& info, int& error);
    float renderProgress() const;
    // Without a render: message "Not rendering.", returns 0, ok and error
    // untouched.
    float renderProgress(juce::String& message, bool& ok, int& error) const;
    bool isRendering();
    // Stops the render and waits for it; its result (-128) stays readable.
    void cancelRender();
    // False without a render; -128 cancelled, 2 a file that could not be
    // written. Waits for a render that still runs.
    bool renderResult(int& error);
    // The files of the last render.
    juce::StringArray renderedFiles() const;

    // The video soundtrack: a track of the first session that plays the
    // sound of the reference video, extracted into a temporary WAV file at
    // the session rate. Replaces an earlier one. False (with the
    // extractor's code) when the sound cannot be extracted.
    static const char* const kVideoSoundtrackName;
    bool addVideoSoundtrack(std::wstring videoPath, int* error = nullptr);
    bool hasVideoSoundtrack();
    // Removes the track and deletes its extracted file.
    void deleteVideoSoundtrack();
    // 0.0 to 2.0 (any other value plays at 1.0); the video player gets the
    // volume too.
    void setVideoSoundtrackVolume(float volume);

    // Appends the session's tracks, a group track's sub-tracks in its place.
    static void getTracksForSession(CAudioSession& session, std::vector<CAudioTrack*>& tracks);

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    static int clampBufferMultiplier(int multiplier);

private:
    // The device watch of a play (message thread).
    void timerCallback() override;
    void startDeviceWatch();
    void deviceLost();
    // Opens the playing device again at its rate and buffer size on the
    // chosen outputs and restarts it; false when it will not open or start.
    bool reopenDevice(juce::AudioIODevice& device);
    friend class CMixerThread;

    // Ends the render thread (cancelled when still running) and, when the
    // mixer is still in render configuration, sets up playback again.
    void endRender(bool cancel, bool restore);
    void collectFinishedRender();
    // Sets the sessions again (fresh threads, rings and device rate) and
    // seeks to start: after a render, or after the tracks changed.
    void rebuild(std::int64_t start);
    // The temporary directory, or JUCE's temporary folder when it is empty,
    // relative or cannot be created.
    juce::File temporaryFolder() const;
    // Removes the session's video soundtrack and deletes its file; true when
    // there was one.
    static bool removeVideoSoundtrack(CAudioSession& session);

    // The process's current audio device, or null for an export-only mixer.
    juce::AudioIODevice* sharedDevice() const;
    // Sets up the device, the rings and the threads for the sessions already
    // in m_Sessions (m_EndPosition, m_SessionRate and m_ChannelTracks set).
    bool openSessions(int& error);
    bool hasReadThread() const { return m_ReadThread != nullptr || m_ReadThread2 != nullptr; }
    void seekReadThread(std::uint64_t position, bool force);
    bool allocateDeviceBuffers();
    void allocateMixerInputBuffers(bool individualTracks);
    void clearBuffers();
    // Opens the device at rate (or 44100 or 48000 when it refuses rate); a
    // device already open at the rate it would get, on the same buffer size
    // and outputs, stays open as it is (JACK's client keeps its ports and
    // their connections). The device's own rate is the one kept.
    bool setDeviceSampleRate(int rate);
    // setSession and setSessions without the seek that starts the threads.
    bool prepareSession(CAudioSession* session, int& error);
    bool prepareSessions(const std::vector<CAudioSession*>& sessions, int& error);
    // The outputs the mixer opens the device with: the pair chosen for the
    // current device, as far as the device has them.
    juce::BigInteger chosenOutputChannels(juce::AudioIODevice& device) const;
    void setPosition(std::int64_t position, bool force);
    void stopThreads();
    void startMixerThread();
    bool startDevice(int& error);
    RingBuffer<float>* const* deviceRings() { return m_DeviceRingPointers.data(); }
    RingBuffer<float>* const* inputRings() { return m_InputRingPointers.data(); }

    std::vector<CAudioSession*> m_Sessions;
    CDeviceManager m_DeviceManager;
    std::array<std::unique_ptr<RingBuffer<float>>, kNumRings> m_DeviceRings;
    std::array<RingBuffer<float>*, kNumRings> m_DeviceRingPointers{};
    std::array<std::unique_ptr<RingBuffer<float>>, kNumRings> m_InputRings;
    std::array<RingBuffer<float>*, kNumRings> m_InputRingPointers{};
    std::unique_ptr<CAudioDeviceCallback> m_Callback;
    std::unique_ptr<CSessionFileReadThread> m_ReadThread;
    // The second reader design and its buffers (useMixerAudioBuffers).
    std::array<CMixerAudioBuffer, kNumRings> m_MixerBuffers;
    std::unique_ptr<CSessionFileReadThread2> m_ReadThread2;
    bool m_UseMixerAudioBuffers = false;
    std::unique_ptr<CMixerThread> m_MixerThread;
    // Per input channel, the track it belongs to and its channel count
    // (made on the message thread when a session is set).
    std::vector<std::pair<CAudioTrack*, int>> m_ChannelTracks;
    CResampler m_Resampler;
    int m_InputRingFrames = 0;
    int m_DeviceRingFrames = 0;
    std::atomic<std::int64_t> m_StartPosition{0};
    std::atomic<std::int64_t> m_EndPosition{0};
    std::atomic<double> m_SessionRate{48000.0};
    std::atomic<int> m_DeviceRate{-1};
    int m_TotalChannels = 0;
    std::atomic<float> m_MasterVolume{1.0f};
    int m_DefaultXFadeMs = 0;
    juce::WaitableEvent m_ReadEvent;
    CAudioSignal m_DeviceEvent; // wakes the mixer thread
    std::atomic<int> m_PlayState{kStop};
    std::atomic<bool> m_Loop{false};
    int m_BufferMultiplier = 4;

    std::unique_ptr<CRenderThread> m_RenderThread;
    std::unique_ptr<CMixerVideoClock> m_VideoClock; // the transport as the video player reads it
    std::unique_ptr<CVideoPlayer> m_VideoPlayer;
    bool m_RenderConfiguration = false; // threads and rings set up for a render
    std::int64_t m_StartBeforeRender = 0;
    CAudioSignal m_RenderEvent; // raised by the mixer thread after each device ring of a render
    bool m_ExportOnly = false;
    juce::String m_TempDirectory;
    // The device watch: frames counted at the last look, looks since they
    // last moved, openings since, and the reason a play was ended.
    std::int64_t m_WatchedFrames = -1;
    int m_SilentLooks = 0;
    int m_WatchReopens = 0;
    int m_DeviceError = 0;
    std::function<void()> m_OnDeviceArrived;
};
