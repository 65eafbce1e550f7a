// SControlBarBase: the interface through which the services and the interface
// components reach the main window's transport and tool bar, which only the
// program creates.
//
// The one instance registers itself in s_pInstance while it exists (from the
// end of its base construction to the start of its base destruction); Get
// returns it or null. The defaults below stand for a program without a
// control bar. Not owned by anyone here.
// Threads: the interface thread; the pointer is plain.
#pragma once

class SJuceSoundEngine;

class SControlBarBase {
public:
    SControlBarBase();
    SControlBarBase(const SControlBarBase&) = delete;
    SControlBarBase& operator=(const SControlBarBase&) = delete;
    virtual ~SControlBarBase();

    static SControlBarBase* Get() { return s_pInstance; }

    // The main window's current width and the smallest width at which the
    // wide layout fits, in pixels.
    virtual int GetCurrentWidth() { return 0; }
    virtual int GetWideLayoutMinimum() { return 0; }
    virtual void AllowWideLayoutPrefChanged(bool /*allowed*/) {}
    // The current sound engine adapter; null when none.
    virtual SJuceSoundEngine* GetCurrentSoundEngine() { return nullptr; }

    static SControlBarBase* s_pInstance;
};
