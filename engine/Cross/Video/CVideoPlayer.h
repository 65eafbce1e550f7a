// CVideoPlayer: the engine's reference-video player, one per mixer. It opens
// a video in a VlcComponent placed in the component the adapter names, plays
// and pauses it with the transport, seeks it with the transport's position,
// and while playing lets CVideoSyncCheck nudge its rate so that the picture
// follows the sound. The transport is read through CVideoTimeSource (the
// mixer); positions are samples at the session rate.
//
// Operations come from the user-interface thread and the sync thread; the
// player's lock serialises them. The operations that change components
// (showWindow, showWindowComponent) take JUCE's message-manager lock.
// Errors of setFile: 6 no parent component, 2 the file does not exist, 7 the
// video cannot be played.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>

class CVideoTimeSource;
class CVideoSyncCheck;
class CVideoCompWrapper;
class VlcComponent;

class CVideoPlayer {
public:
    enum ePlayState { kPlay = 1, kPause = 2, kStop = 3 };
    enum { kErrNoFile = 2, kErrCannotPlay = 7, kErrNoParent = 6 };

    explicit CVideoPlayer(CVideoTimeSource& timeSource);
    virtual ~CVideoPlayer();
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    virtual void setParentWindow(void* window);
    virtual void setParentComponent(juce::Component* parent);
    virtual void updateDisplayRect();
    // Opens a video (wide path; UTF-8 to libVLC). Reopening the open file is a no-op.
    virtual bool setFile(const std::wstring& path, int& error);
    // Stops, then closes and deletes the video component.
    virtual void close();
    virtual void setPosition(uint64_t samples);
    virtual uint64_t getPosition();
    virtual void setState(ePlayState state, bool wait);
    virtual ePlayState getState();
    virtual double durationInSeconds();
    virtual uint64_t durationInSamples();
    // The open video's length in samples at the session rate, 0 without one;
    // takes no lock, for the audio device's thread.
    uint64_t openDurationInSamples() const;
    // Reports the picture's size in pixels; false (and nothing written) when no
    // video is open. The component's own size is left alone.
    virtual bool movieSize(int& width, int& height);
    virtual bool isOpen();
    virtual void setSpeed(float rate);
    virtual void setOffset(double seconds);
    virtual void setVolume(float volume);
    virtual float getVolume();
    virtual void setVisible(bool visible);
    virtual void showWindow();
    virtual void showWindowComponent();

    void setVideoVisorAlwaysOnTop(bool onTop);
    VlcComponent* getVlcComponent() { return m_Video.get(); }
    CVideoCompWrapper* playerWrapper() { return m_Wrapper.get(); }
    CVideoTimeSource& timeSource() { return m_TimeSource; }

private:
    // Asks the sync thread to stop; with wait, waits up to half a second.
    void stopSync(bool wait);
    void deleteVideo();

    std::unique_ptr<VlcComponent> m_Video;
    juce::File m_CurrentFile;
    std::atomic<double> m_OpenSeconds{0.0}; // the open video's length, 0 without one
    juce::CriticalSection m_Lock;
    CVideoTimeSource& m_TimeSource;
    void* m_ParentWindow = nullptr;
    juce::Component* m_ParentComponent = nullptr;
    juce::Rectangle<int> m_DisplayRect;
    void* m_WrapperWindow = nullptr;
    std::unique_ptr<CVideoCompWrapper> m_Wrapper;
    std::unique_ptr<CVideoSyncCheck> m_Sync;
};
