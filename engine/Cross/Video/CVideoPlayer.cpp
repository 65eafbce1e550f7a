#include "CVideoPlayer.h"

#include "CVideoCompWrapper.h"
#include "CVideoSyncCheck.h"
#include "CVideoTimeSource.h"
#include "VlcComponent.h"

#include <chrono>
#include <thread>

namespace {

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CVideoPlayer::CVideoPlayer(CVideoTimeSource& timeSource)
    : m_TimeSource(timeSource), m_Sync(std::make_unique<CVideoSyncCheck>(timeSource, *this))
{
}

CVideoPlayer::~CVideoPlayer()
{
    m_Sync.reset();
    m_Wrapper.reset();
    deleteVideo();
}

void CVideoPlayer::setParentComponent(juce::Component* parent)
{
    m_ParentComponent = parent;
    if (parent)
        m_DisplayRect = parent->getLocalBounds();
}

void CVideoPlayer::setParentWindow(void* window)
{
    m_ParentWindow = window;
    if (!m_Wrapper)
        return;
    if (!window) {
        m_Wrapper->setVisible(false);
        return;
    }
    m_Wrapper->setVisible(true);
    // One pixel narrower first, so that the wrapper lays itself out again.
    m_Wrapper->setBounds(m_DisplayRect.withTrimmedRight(1));
    m_Wrapper->setBounds(m_DisplayRect);
}

void CVideoPlayer::updateDisplayRect()
{
    const juce::ScopedLock hold(m_Lock);
    if (m_ParentComponent)
        m_DisplayRect = m_ParentComponent->getLocalBounds();
    if (m_Wrapper)
        m_Wrapper->setBounds(m_DisplayRect);
    if (m_Video) {
        m_Video->setBounds(m_DisplayRect);
        m_Video->setVisorAlwaysOnTop(true);
    }
}

void CVideoPlayer::deleteVideo()
{
    m_OpenSeconds.store(0.0);
    if (!m_Video)
        return;
    if (m_Wrapper) // the wrapper hosts the component that goes now
        m_Wrapper.reset();
    m_Video->closeVideo();
    m_Video.reset();
}

bool CVideoPlayer::setFile(const std::wstring& path, int& error)
{
    stopSync(true); // before the lock, which the sync thread takes
    const juce::ScopedLock hold(m_Lock);
    if (!m_ParentComponent) {
        error = kErrNoParent;
        return false;
    }
    const juce::File file(juce::String(path.c_str()));
    if (m_Video && file == m_CurrentFile)
        return true;
    deleteVideo();
    if (!file.existsAsFile()) {
        m_CurrentFile = juce::File();
        error = kErrNoFile;
        return false;
    }
    m_Video = std::make_unique<VlcComponent>();
    showWindowComponent();
    const bool opened = m_Video->openVideo(file, false);
    if (!opened) {
        error = kErrCannotPlay;
        deleteVideo();
    } else {
        m_OpenSeconds.store(m_Video->getDuration());
    }
    m_CurrentFile = file;
    return opened;
}

void CVideoPlayer::close()
{
    setState(kStop, true);
    const juce::ScopedLock hold(m_Lock);
    deleteVideo();
    m_CurrentFile = juce::File();
}

void CVideoPlayer::setPosition(uint64_t samples)
{
    const juce::ScopedLock hold(m_Lock);
    if (!m_Video)
        return;
    const double seconds = double(samples) / m_TimeSource.getSessionSampleRate();
    if (seconds < m_Video->getDuration())
        m_Video->setTime(seconds);
}

uint64_t CVideoPlayer::getPosition()
{
    const juce::ScopedLock hold(m_Lock);
    if (!m_Video)
        return 0;
    const float seconds = m_Video->getTime();
    return seconds > 0.0f ? uint64_t(double(seconds) * m_TimeSource.getSessionSampleRate()) : 0;
}

void CVideoPlayer::stopSync(bool wait)
{
    m_Sync->signalThreadShouldExit();
    m_Sync->notify();
    if (!wait || m_Sync->getThreadId() == juce::Thread::getCurrentThreadId())
        return;
    for (int i = 0; i < 10 && m_Sync->isThreadRunning(); ++i)
        SleepMs(50);
}

void CVideoPlayer::setState(ePlayState state, bool wait)
{
    if (state != kPlay) {
        // Waiting for the sync thread happens outside the lock: the thread
        // takes the lock for its own calls.
        stopSync(wait);
        const juce::ScopedLock hold(m_Lock);
        if (!m_Video)
            return;
        m_Video->pause();
        // A video opened again while the transport plays may still be
        // starting: the stop holds the pause for a moment.
        if (state == kStop && wait)
            m_Video->holdPaused(500);
        // libVLC stopped wherever its picture was; the transport's position
        // (where the sound stopped) is the one to show.
        m_Video->showStillAt(double(m_TimeSource.getPosition()) / m_TimeSource.getSessionSampleRate());
        return;
    }
    const juce::ScopedLock hold(m_Lock);
    if (!m_Video || m_TimeSource.getPosition() >= durationInSamples())
        return;
    m_Video->play();
    if (!m_Sync->isThreadRunning())
        m_Sync->startThread();
}

CVideoPlayer::ePlayState CVideoPlayer::getState()
{
    const juce::ScopedLock hold(m_Lock);
    if (!m_Video)
        return kStop;
    return m_Video->isPlaying() ? kPlay : kPause;
}

double CVideoPlayer::durationInSeconds()
{
    const juce::ScopedLock hold(m_Lock);
    return m_Video ? m_Video->getDuration() : 0.0;
}

uint64_t CVideoPlayer::durationInSamples()
{
    const juce::ScopedLock hold(m_Lock);
    return m_Video ? uint64_t(m_Video->getDuration() * m_TimeSource.getSessionSampleRate()) : 0;
}

uint64_t CVideoPlayer::openDurationInSamples() const
{
    return uint64_t(m_OpenSeconds.load() * m_TimeSource.getSessionSampleRate());
}

bool CVideoPlayer::movieSize(int& width, int& height)
{
    const juce::ScopedLock hold(m_Lock);
    return m_Video && m_Video->getVideoSize(width, height);
}

bool CVideoPlayer::isOpen()
{
    const juce::ScopedLock hold(m_Lock);
    return m_Video && m_Video->isLoaded();
}

void CVideoPlayer::setSpeed(float rate)
{
    const juce::ScopedLock hold(m_Lock);
    if (m_Video)
        m_Video->setRate(rate);
}

void CVideoPlayer::setOffset(double seconds)
{
    if (m_Video)
        m_Video->setOffset(seconds);
}

void CVideoPlayer::setVolume(float volume)
{
    const juce::ScopedLock hold(m_Lock);
    if (m_Video)
        m_Video->setVolume(volume);
}

float CVideoPlayer::getVolume()
{
    const juce::ScopedLock hold(m_Lock);
    return m_Video ? m_Video->getVolume() : 1.0f;
}

void CVideoPlayer::setVisible(bool visible)
{
    const juce::ScopedLock hold(m_Lock);
    if (m_Video)
        m_Video->setVisible(visible);
}

void CVideoPlayer::setVideoVisorAlwaysOnTop(bool onTop)
{
    if (m_Video)
        m_Video->setVisorAlwaysOnTop(onTop);
}

void CVideoPlayer::showWindowComponent()
{
    const juce::MessageManagerLock mm;
    if (!m_ParentComponent || !m_Video)
        return;
    m_Video->setOpaque(true);
    m_ParentComponent->addAndMakeVisible(*m_Video);
    m_Video->setBounds(m_DisplayRect);
    m_Video->setVisorAlwaysOnTop(true);
}

void CVideoPlayer::showWindow()
{
    const juce::MessageManagerLock mm;
    m_Wrapper.reset();
    if (!m_Video)
        return;
    m_Video->setBounds(m_DisplayRect);
    m_Video->setVisible(true);
    m_Wrapper = std::make_unique<CVideoCompWrapper>(*this, *m_Video);
    m_Wrapper->setOpaque(true);
    m_Wrapper->setVisible(false);
    m_Wrapper->addToDesktop(0, m_ParentWindow);
    m_WrapperWindow = m_ParentWindow;
    m_Wrapper->setVisible(true);
}
