// The movie controller component: a movie shown in a JUCE component with a
// play bar (SMovieControllerView). It stands where the media platform's
// standard movie controller stands, with the same calls (here members) and
// the same actions: every action, whether the play bar's or a caller's
// (DoAction), goes first to the action filter, and the component carries it
// out itself only when the filter returns false.
//
// The movie's picture is decoded by FFmpeg (SMovieFrameReader) and drawn
// into the movie's area; the time runs on the movie's own time base. The
// component plays no sound: the engine's audio device belongs to the sound
// engine, which this library does not reach.
//
// The port is the JUCE component the movie and bar are shown in (the
// component's children go into it). Rectangles are in the port's
// coordinates. UI thread only.
#pragma once

#include "SMovieMedia.h"
#include "SRect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SMovieControllerView;
class SMovieControlBar;

// The drawing port of a movie window.
using GrafPort = juce::Component*;

// A time and its scale, as the go-to-time and selection actions take it.
struct TimeRecord {
    int64_t value = 0;
    long scale = 0;
    void* base = nullptr;
};

// An event offered to the component: a null event (kind 0) gives it its turn.
// The time is in ticks (60 a second), the place in screen pixels.
struct EventRecord {
    // Kinds.
    enum : short { nullEvent = 0, mouseDown = 1, mouseUp = 2, keyDown = 3, keyUp = 4, updateEvt = 6, activateEvt = 8 };
    // Modifier bits.
    enum : short {
        activeFlag = 0x1,
        btnState = 0x80, // set while no mouse button is down
        cmdKey = 0x100,
        shiftKey = 0x200,
        alphaLock = 0x400,
        optionKey = 0x800,
        controlKey = 0x1000
    };

    short what = 0;
    long message = 0;
    uint32_t when = 0;
    int whereX = 0;
    int whereY = 0;
    short modifiers = 0;
};

class SMovieControllerComponent {
public:
    // Actions (and the parameter each takes).
    enum : short {
        mcActionIdle = 1,
        mcActionDraw = 2,
        mcActionPlay = 8,                  // the rate, 16.16 fixed, as the pointer's value
        mcActionGoToTime = 12,             // TimeRecord*
        mcActionSetVolume = 14,            // the volume (8.8) as the pointer's value
        mcActionGetVolume = 15,            // short*
        mcActionStep = 18,                 // the number of pictures (negative: back) as the pointer's value
        mcActionSetLooping = 21,           // bool as the pointer's value
        mcActionGetLooping = 22,           // bool*
        mcActionSetSelectionBegin = 29,    // TimeRecord*
        mcActionSetSelectionDuration = 30, // TimeRecord*
        mcActionSetPlaySelection = 34,     // bool as the pointer's value
        mcActionGetPlaySelection = 35,     // bool*
        mcActionSetUseBadge = 36,          // bool as the pointer's value
        mcActionSetFlags = 38,             // the flags as the pointer's value
        mcActionGetFlags = 39,             // long*
        mcActionGetPlayRate = 42,          // long* (16.16 fixed)
        mcActionPrerollAndPlay = 55,       // the rate as the pointer's value
        mcActionCustomButtonClick = 60,
    };
    // Controller flags.
    enum : long {
        mcFlagSuppressStepButtons = 2,
        mcFlagSuppressSpeakerButton = 4,
        mcFlagsUseCustomButton = 32,
    };
    // Controller information bits.
    enum : long { mcInfoIsPlaying = 0x40, mcInfoIsLooping = 0x80, mcInfoHasSound = 0x4 };
    // The play bar's height in pixels, and the least a movie rectangle with it has.
    static constexpr int kBarHeight = 16;

    // Called for every action before the component carries it out; true
    // means it was handled and the component leaves it alone.
    using ActionFilter = bool (*)(SMovieControllerComponent* component, short action, void* params, long refCon);

    SMovieControllerComponent();
    ~SMovieControllerComponent();
    SMovieControllerComponent(const SMovieControllerComponent&) = delete;
    SMovieControllerComponent& operator=(const SMovieControllerComponent&) = delete;

    void SetActionFilterWithRefCon(ActionFilter filter, long refCon);
    long GetRefCon() const { return m_RefCon; }
    // The filter first, then the component's own handling; returns what the
    // filter returned.
    bool DoAction(short action, void* params);

    // Shows the movie (none: shows nothing, with the duration set below).
    void SetMovie(Movie movie, GrafPort port);
    void RemoveMovie() { SetMovie(nullptr, m_Port); }
    Movie GetMovie() const { return m_Movie; }
    // The duration the bar shows without a movie (ticks of 1/44100 s).
    void SetDuration(int64_t ticks);
    void SetControllerPort(GrafPort port);
    GrafPort GetControllerPort() const { return m_Port; }
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    void SetControllerAttached(bool attached);
    bool IsControllerAttached() const { return m_Attached; }
    // Places the movie and the bar: attached, the bar takes the bottom of the
    // movie rectangle (all of it when lower than the bar); detached, it goes
    // into barRect (nowhere without one) and the movie fills movieRect.
    void PositionController(const SRect& movieRect, const SRect* barRect, long flags);
    void Draw(GrafPort port);
    // Gives the component its turn: the picture follows the movie's time, the
    // bar shows it, and a movie that played to its end is stopped (through
    // the action filter, so that listeners hear of it).
    void Idle();
    // A null event gives the component its turn; true when it took the event.
    bool IsPlayerEvent(const EventRecord* event);
    long GetControllerInfo() const;
    // The current time in ticks of the movie (44100 a second).
    int64_t GetCurrentTime() const;
    void MovieChanged(Movie movie);
    void EnableEditing(bool enable) { m_Editing = enable; }
    bool IsEditingEnabled() const { return m_Editing; }
    long GetFlags() const { return m_Flags; }
    // The movie's volume (8.8, 256 full); 0 without a movie.
    short GetVolume() const;
    void SetVolume(short volume);
    int64_t Duration() const;

    // The JUCE components of the movie and the bar (for tests and windows).
    SMovieControllerView* GetView() const { return m_View.get(); }
    SMovieControlBar* GetBar() const { return m_Bar.get(); }

private:
    void Layout();
    bool Handle(short action, void* params);

    ActionFilter m_Filter = nullptr;
    long m_RefCon = 0;
    Movie m_Movie = nullptr;
    GrafPort m_Port = nullptr;
    int64_t m_Duration = 44100;
    bool m_Visible = true;
    bool m_Attached = true;
    bool m_Editing = false;
    bool m_UseBadge = false;
    bool m_PlaySelection = false;
    long m_Flags = 0;
    SRect m_MovieRect;
    SRect m_BarRect;
    bool m_HasBarRect = false;
    std::unique_ptr<SMovieControllerView> m_View;
    std::unique_ptr<SMovieControlBar> m_Bar;
};

using ComponentInstance = SMovieControllerComponent*;
