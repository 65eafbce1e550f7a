// The process's movie controllers made by identifier, and the action filter
// that stops every other controller when one starts to play. The engine owns
// the controllers it makes (a pvector that deletes them); lookups walk the
// list in order. Its periodic task gives every controller a turn. A singleton
// created on first use; UI thread only.
#pragma once

#include "SMovieController.h"
#include "pvector.h"

class SMovieEngine {
public:
    // MakeController's options.
    enum : long { kNoEditing = 0x02, kNoStepButtons = 0x04, kNoVolumeButton = 0x08 };

    static SMovieEngine* Get();
    // Deletes the engine and every controller it made.
    static void Destroy();
    virtual ~SMovieEngine();
    SMovieEngine(const SMovieEngine&) = delete;
    SMovieEngine& operator=(const SMovieEngine&) = delete;

    // The listed controller of this ID when it has a component; otherwise a
    // new one (its component made without a port, the engine's filter on it)
    // added to the list.
    SMovieController* MakeController(unsigned long id, long options);
    SMovieController* GetController(unsigned long id) const;
    // The first controller without previous; the one after previous, null at the end.
    SMovieController* GetNextController(SMovieController* previous) const;
    SMovieController* ResolveMC(ComponentInstance component) const;
    // Deletes the listed controller equal to this one (same component).
    void DisposeController(SMovieController* controller);
    // Deletes every listed controller and empties the list.
    void RemoveAll();

    // The action filter of the engine's controllers: refCon is the engine.
    static bool ActionCallback(SMovieControllerComponent* component, short action, void* params, long refCon);
    // A play of one controller stops the others first; then the controller
    // of the component hears the action. Its answer (false: go on).
    bool Actions(ComponentInstance component, short action, void* params);
    void StopAll();
    void StopOthers(ComponentInstance component);
    bool IsAnybodyPlaying() const;
    // Every controller showing the movie lets it go.
    void NotifyMovieClosed(Movie movie);
    // Offers the event to every controller; true when any took it.
    bool WatchEvents(const EventRecord* event);
    // Gives every controller its turn (a null event).
    void DoTask();
    // Milliseconds until the engine wants its turn again.
    long DoTaskNeededInMilliseconds() const;

private:
    SMovieEngine() = default;

    static SMovieEngine* s_pInstance;
    pvector<SMovieController> m_Controllers{true, false};
};
