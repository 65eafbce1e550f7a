// CVideoSyncCheck: while the transport plays, compares the video's position
// with the transport's every 50 ms and nudges the video's rate so that the
// picture follows the sound. It leaves the first two seconds after a start
// alone and acts only on a drift above a tenth of a second. At the end of the
// video it stops the video (the transport plays on); past the session's end
// it ends.
#pragma once

#include <juce_core/juce_core.h>

class CVideoPlayer;
class CVideoTimeSource;

class CVideoSyncCheck : public juce::Thread {
public:
    CVideoSyncCheck(CVideoTimeSource& timeSource, CVideoPlayer& player);
    ~CVideoSyncCheck() override;

    void run() override;

    // The rate for a drift: the correction the loop applies, or 1 when the
    // video is close enough. Positions in samples; the tolerance is a tenth
    // of the device rate.
    static float correctedSpeed(uint64_t videoPosition, uint64_t mixerPosition, double deviceSampleRate,
                                float lastSpeed);

private:
    CVideoTimeSource& m_TimeSource;
    CVideoPlayer& m_Player;
};
