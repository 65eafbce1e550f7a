#include "CVideoSyncCheck.h"

#include "CVideoPlayer.h"
#include "CVideoTimeSource.h"

#include <cstdlib>

CVideoSyncCheck::CVideoSyncCheck(CVideoTimeSource& timeSource, CVideoPlayer& player)
    : juce::Thread("SyncCheckThread"), m_TimeSource(timeSource), m_Player(player)
{
}

CVideoSyncCheck::~CVideoSyncCheck()
{
    stopThread(2000);
}

float CVideoSyncCheck::correctedSpeed(uint64_t video, uint64_t mixer, double deviceSampleRate, float lastSpeed)
{
    const double drift = double(int64_t(video - mixer));
    if (std::abs(drift) > deviceSampleRate / 10.0) {
        if (drift > 0)
            return float(mixer) / float(video) * 0.75f;
        return 1.0f + float(video) / float(mixer) * 0.25f;
    }
    return lastSpeed != 1.0f ? 1.0f : lastSpeed;
}

void CVideoSyncCheck::run()
{
    const uint64_t videoEnd = m_Player.durationInSamples();
    const uint64_t sessionLength = m_TimeSource.getSessionLength();
    const double deviceRate = m_TimeSource.getDeviceSampleRate();
    float speed = 1.0f;
    uint64_t lastVideo = 0;
    while (!threadShouldExit()) {
        const uint64_t video = m_Player.getPosition();
        const uint64_t mixer = m_TimeSource.getPosition();
        if (mixer > videoEnd) {
            m_Player.setSpeed(1.0f);
            m_Player.setState(CVideoPlayer::kStop, false);
            return;
        }
        if (video > sessionLength) {
            m_Player.setSpeed(1.0f);
            return;
        }
        const uint64_t start = m_TimeSource.getStartPosition();
        if (mixer > start && mixer - start > uint64_t(2.0 * deviceRate) && video != lastVideo) {
            const float next = correctedSpeed(video, mixer, deviceRate, speed);
            if (next != speed) {
                speed = next;
                m_Player.setSpeed(speed);
            }
        }
        lastVideo = video;
        wait(50);
    }
}
