// The engine adapter's reference video: opened in the mixer's video player,
// which follows the mixer's transport.
#include "CVideoPlayer.h"
#include "SJuceSoundEngine.h"
#include "VlcComponent.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kPlaying = 1;
constexpr int kStopped = 3;

// toWideCharPointer gives a pointer into the JUCE string's own storage, so the text is copied into
// the returned wstring while that string still exists.
std::wstring WidePath(const SFileSpec& file)
{
    return file.GetPath().GetJuceString().toWideCharPointer();
}

} // namespace

// Each use must be followed by m_mixer.reinit(true), as CloseVideo and ResumeAfterVideo do. A
// return in between would leave the mixer with its engine cleared.
void SJuceSoundEngine::StopForVideo()
{
    StopEngine(nullptr);
    m_mixer.clearEngine(true);
}

void SJuceSoundEngine::ResumeAfterVideo(bool wasPlaying)
{
    m_mixer.reinit(true);
    if (wasPlaying)
        m_mixer.setPlayState(kPlaying, false, true);
}

// m_videoFile keeps its value here, which is how SetVideoWindowVisible and ResetVideoWindow can
// open the same video again later.
void SJuceSoundEngine::CloseVideo(bool withSoundtrack)
{
    StopForVideo();
    if (withSoundtrack)
        m_mixer.deleteVideoSoundtrack();
    m_mixer.videoPlayer().close();
    m_mixer.reinit(true);
}

bool SJuceSoundEngine::SetVideo(const SFileSpec& file)
{
    // Read before StopForVideo, which stops the transport and would lose the answer.
    const bool wasPlaying = m_mixer.getPlayState() == kPlaying;
    StopForVideo();
    // Remembered even when opening fails below, so the next time the window is shown the file is
    // tried again. An empty path forgets the video, and the result is then false although nothing
    // failed.
    m_videoFile = file;
    CVideoPlayer& player = m_mixer.videoPlayer();
    bool opened = false;
    if (!file.GetPath().IsEmpty()) {
        player.setParentComponent(s_pVideoComponent);
        int error = 0;
        opened = player.setFile(WidePath(file), error);
        // The end of playback is the mixer's: it answers the video's length
        // when that is longer than the project, and the project's otherwise.
        if (opened)
            player.setPosition(uint64_t(std::max<int64_t>(m_mixer.getPosition(), 0)));
    } else {
        player.close();
    }
    ResumeAfterVideo(wasPlaying);
    return opened;
}

void SJuceSoundEngine::SetVideoWindowVisible(bool show)
{
    const bool wasPlaying = m_mixer.getPlayState() == kPlaying;
    // With the transport stopped here, SetVideo finds nothing playing and does not restart it; the
    // end of this method does, once the window is attached.
    if (wasPlaying)
        m_mixer.setPlayState(kStopped, false, true);
    CVideoPlayer& player = m_mixer.videoPlayer();
    if (!show) {
        CloseVideo(false);
    } else if (!m_videoFile.GetPath().IsEmpty()) {
        if (s_pVideoComponent != nullptr) {
            if (!player.isOpen())
                SetVideo(m_videoFile);
        } else {
            CloseVideo(true);
        }
        // Also reached with a null component, so the player does not hold on to an earlier parent.
        player.setParentComponent(s_pVideoComponent);
        player.updateDisplayRect();
    }
    if (wasPlaying)
        m_mixer.setPlayState(kPlaying, false, true);
    else
        m_mixer.setStartPosition(m_mixer.getPosition(), true);
}

// Brings the player in line with the current s_pVideoComponent. A player that is already open only
// gets its new parent, without a stop of the engine.
void SJuceSoundEngine::ResetVideoWindow()
{
    CVideoPlayer& player = m_mixer.videoPlayer();
    if (s_pVideoComponent != nullptr) {
        // Without a video there is nothing to reopen, and the engine is left
        // running as it is.
        if (!player.isOpen() && !m_videoFile.GetPath().IsEmpty())
            SetVideo(m_videoFile);
    } else {
        player.setState(CVideoPlayer::kStop, true);
        CloseVideo(true);
    }
    player.setParentComponent(s_pVideoComponent);
    player.updateDisplayRect();
}

void SJuceSoundEngine::SetVideoVisorVisible(bool visible)
{
    m_mixer.videoPlayer().setVisible(visible);
}

void SJuceSoundEngine::setVideoVisorAlwaysOnTop(bool onTop)
{
    m_mixer.videoPlayer().setVideoVisorAlwaysOnTop(onTop);
}

void SJuceSoundEngine::SetVideoVolume(float volume)
{
    m_videoVolume = volume;
    m_mixer.setVideoSoundtrackVolume(volume);
}

STime SJuceSoundEngine::GetVideoLength()
{
    CVideoPlayer& player = m_mixer.videoPlayer();
    return STime(player.isOpen() ? player.durationInSeconds() : 0.0);
}

// Without an open video both arguments stay untouched, so the caller must give them starting
// values.
void SJuceSoundEngine::GetVideoSize(int& width, int& height)
{
    CVideoPlayer& player = m_mixer.videoPlayer();
    if (player.isOpen())
        player.movieSize(width, height);
}

juce::Component* SJuceSoundEngine::getVlcComp()
{
    return m_mixer.videoPlayer().getVlcComponent();
}
