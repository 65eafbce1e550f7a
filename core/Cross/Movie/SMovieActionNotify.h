// What a movie controller tells its listener: the user (or the program)
// played, stopped, located, changed the volume or pressed the custom button
// of the play bar. The operations do nothing here; a listener overrides
// those it wants. A listener in follow mode (slave on) repeats another
// controller's actions shifted by its slave offset (SMovieController does).
// UI thread only.
#pragma once

#include "STime.h"

class SMovieActionNotify {
public:
    SMovieActionNotify() = default;
    SMovieActionNotify(const SMovieActionNotify&) = default;
    SMovieActionNotify& operator=(const SMovieActionNotify&) = default;
    virtual ~SMovieActionNotify() = default;

    virtual void NotifyPlay(const STime&) {}
    virtual void NotifyStop(const STime&) {}
    // Stopped within 0.3 s of the end.
    virtual void NotifyFinish() {}
    virtual void NotifyLocate(const STime&) {}
    virtual void NotifyTime(const STime&) {}
    virtual void NotifyVolumeChange(long) {}
    virtual void NotifyButton() {}
    virtual void SetSlaveOn(bool on) { m_SlaveOn = on; }

    bool IsSlaveOn() const { return m_SlaveOn; }
    const STime& GetSlaveOffset() const { return m_SlaveOffset; }
    void SetSlaveOffset(const STime& offset) { m_SlaveOffset = offset; }

private:
    bool m_SlaveOn = false;
    STime m_SlaveOffset;
};
