// A movie (SMovieEdit) shown with a play bar: the movie controller component
// (SMovieControllerComponent, a JUCE component in a window's port) made and
// disposed here, the movie and the bar placed, parts of the bar shown or
// hidden, and play, stop, locate and select done through controller actions,
// so that the action filter (SMovieEngine's) sees them as it sees the bar's.
//
// A controller tells its listener (SetNotify) what happened: play, stop (and
// finish near the end), locate, volume and the custom button. It is such a
// listener itself: in follow mode (slave on) it repeats another controller's
// play, stop and locate shifted by its slave offset.
//
// A controller owns its component and is never copied; SetQTMovieController
// lets several controllers share one component, which goes with the last of
// them. The component made by CreateController gives its actions to this
// controller's Actions through a filter of the controller's own; the engine
// (SMovieEngine) puts its filter in that place for the controllers it makes.
// Calls that act on the component run within the focus given (SetFocus), if
// any.
//
// The movie's window shows the controller its messages (WatchEventsWin): the
// X server's events of the window, in X's numbers, turned into event records.
// UI thread only.
#pragma once

#include "SFocus.h"
#include "SMovieActionNotify.h"
#include "SMovieControllerComponent.h"
#include "SMovieEdit.h"
#include "SRect.h"

#include <memory>

class SMovieController : public SMovieEdit, public SMovieActionNotify {
public:
    // The stop action tells the listener of the finish within this of the end.
    static constexpr double kFinishWindow = 0.3;

    SMovieController() = default;
    explicit SMovieController(Movie movie);
    SMovieController(const SMovieEdit& movie, bool owns);
    // A controller owns its component (its play bar and view, with this
    // controller as their filter's reference) and may own its movie: a copy
    // would dispose of them a second time, or keep them after the original
    // did.
    SMovieController(const SMovieController&) = delete;
    SMovieController& operator=(const SMovieController&) = delete;
    ~SMovieController() override;

    unsigned long GetControllerID() const { return m_ControllerID; }
    void SetControllerID(unsigned long id) { m_ControllerID = id; }

    // Makes the component in the port (true at once when there is one):
    // editing on, no badge, the bar visible unless controls are never shown,
    // no movie yet and one second shown.
    bool CreateController(GrafPort port);
    // Re-attaches a detached bar and disposes the component.
    void DisposeController();
    ComponentInstance GetController() const { return m_Component.get(); }
    // Takes a component made elsewhere (the old one is let go, not disposed
    // while another controller shares it).
    void SetQTMovieController(std::shared_ptr<SMovieControllerComponent> component);

    void SetMovie(Movie movie, bool owns) override;
    // No movie in the component, one second shown.
    void ClearMovie();
    void MovieChanged() override;

    // The movie in the rectangle, the bar attached at its bottom (the
    // rectangle raised to 32 pixels unless the bar is all there is).
    void PositionController(const SRect& rect);
    // The component into another port.
    void PositionController(GrafPort port);
    void PositionMovie(const SRect& rect);
    // The movie in movieRect and the bar detached into barRect.
    void PositionMovieWithDetach(const SRect& movieRect, const SRect& barRect);
    void RePositionController();
    void Show(bool show);
    // Only the bar: it takes the lowest 8 pixels of the movie rectangle.
    void ShowControlBarOnly(bool only) { m_ControlBarOnly = only; }
    void DontShowControls(bool dont);
    bool NeverShowsControls() const { return m_NeverShowsControls; }
    void ShowStepButtons(bool show);
    void ShowVolumeButton(bool show);
    void EnableCustomButton(bool enable);
    // Sets a controller flag (clears it when clear is true).
    void SetActionFlag(long flag, bool clear);
    void EnableEditing(bool enable);
    void Draw();
    bool IsControllerAttached() const;
    const SRect& GetRect() const { return m_MovieRect; }

    // Transport through the component's actions.
    STime GetTime() const override;
    void SetTime(const STime& t) override;
    // The selection from start to end (an end here, not a length); the
    // range's form takes the range's end, so that it selects the range.
    void SetSelection(const STime& start, const STime& end) override;
    void SetSelection(const SRangeTime& range) { SetSelection(range.GetStart(), range.GetEnd()); }
    // Stops, then: with end not 0 the selection [start, end) plays (play
    // selection on); otherwise from start (-1 s: from where it stands).
    void Play(const STime& start, const STime& end) override;
    bool Stop() override;
    bool IsPlaying() const override;
    void Idle() override;
    // Steps 16 pictures on, then plays on from there.
    void Step();
    void Skip(const STime& delta) { SetTime(GetTime() + delta); }
    // Fast forward and rewind (rates 0.3125 and -1.3125).
    void FF();
    void RR();
    void Loop(bool loop);
    // The play rate, 16.16 fixed.
    long GetRate() const;
    short GetVolume() const;
    void SetVolume(short volume);
    // Offers an event to the component (a null event: its turn).
    bool WatchEvents(const EventRecord* event);

    // A message of the movie's window: an X event's type (KeyPress 2,
    // KeyRelease 3, ButtonPress 4, ButtonRelease 5, FocusIn 9, FocusOut 10,
    // Expose 12, ...), its detail (the button or key code) and state (X's
    // modifier and button masks), its time in milliseconds and the pointer's
    // place on the screen.
    struct WindowMessage {
        int type = 0;
        unsigned detail = 0;
        unsigned state = 0;
        uint32_t time = 0;
        int x = 0;
        int y = 0;
    };
    // The event record of a window message: a button or key pressed or
    // released, the window exposed (update) or its focus gained or lost
    // (activate); any other message is a null event, the component's turn.
    static EventRecord WinEventToMacEvent(const WindowMessage& message);
    // Offers a message of the window to the component, stamped with the
    // current time and the pointer's place, through one event record that
    // all calls share (so not re-entrant); whether the component took it.
    bool WatchEventsWin(int type, unsigned detail, unsigned state);
    // The same for a message that carries its own time and place, through an
    // event record of its own.
    bool WatchEventsWin(const WindowMessage* message);

    // The filter's call for every action of the component: tells the listener
    // (and prepares playing before a play). Always false: the component goes
    // on with its own handling.
    virtual bool Actions(short action, void* params);
    // The custom button was pressed; nothing here.
    virtual void DoCustomButton() {}

    // The listener (not owned); the controller follows when it has one.
    void SetNotify(SMovieActionNotify* notify);
    SMovieActionNotify* GetNotify() const { return m_Notify; }
    void SetFocus(SFocus* focus) { m_Focus = focus; }

    // Follow mode: the other controller's play, stop and locate, shifted.
    void NotifyPlay(const STime& t) override;
    void NotifyStop(const STime& t) override;
    void NotifyLocate(const STime& t) override;

    bool operator==(const SMovieController& other) const { return m_Component == other.m_Component; }
    bool operator<(const SMovieController& other) const { return GetTime() < other.GetTime(); }

private:
    void SetFlags(long flag, bool set);
    // The movie rectangle, raised to hold the movie above the bar unless the bar is all there is.
    void TakeMovieRect(const SRect& rect);

    unsigned long m_ControllerID = 0;
    SRect m_Unused; // kept clear
    std::shared_ptr<SMovieControllerComponent> m_Component;
    SRect m_MovieRect;
    SRect m_ControllerRect;
    bool m_ControlBarOnly = false;
    bool m_NeverShowsControls = false;
    bool m_Detached = false;
    SFocus* m_Focus = nullptr;
    SMovieActionNotify* m_Notify = nullptr;
    GrafPort m_Port = nullptr;
};
