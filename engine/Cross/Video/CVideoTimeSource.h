// The clock a reference video follows: the mixer's transport as the video
// player and its sync thread read it. The mixer implements it; tests use a
// clock of their own. Positions and lengths are samples at the session's
// sample rate. Called from the sync thread and the user-interface thread, so
// every operation must be safe to call from any thread.
#pragma once

#include <cstdint>

class CVideoTimeSource {
public:
    virtual ~CVideoTimeSource() = default;

    // The position being played now.
    virtual uint64_t getPosition() const = 0;
    // Where the current playback started.
    virtual uint64_t getStartPosition() const = 0;
    // The length of the session.
    virtual uint64_t getSessionLength() const = 0;
    virtual double getSessionSampleRate() const = 0;
    // The rate of the audio device (the drift tolerance is a tenth of it).
    virtual double getDeviceSampleRate() const = 0;
};
