/*
 * Creates movie controllers on request, keeps them in one list and routes their actions and
 * events. MakeController hooks ActionCallback into each new component; an action then comes back
 * through it to Actions, which may stop the other controllers before it finds the one concerned by
 * its component. In the other direction, DoTask builds an idle event and passes it down through
 * WatchEvents. Both paths work on the same list, so a controller taken off it gets no more turns.
 */
#include "SMovieEngine.h"

#include <juce_core/juce_core.h>

SMovieEngine* SMovieEngine::s_pInstance = nullptr;

SMovieEngine* SMovieEngine::Get()
{
    if (!s_pInstance)
        s_pInstance = new SMovieEngine();
    return s_pInstance;
}

void SMovieEngine::Destroy()
{
    delete s_pInstance;
    // Clearing the pointer lets a later Get build a fresh engine instead of returning the deleted
    // one.
    s_pInstance = nullptr;
}

SMovieEngine::~SMovieEngine() = default;

// The options apply only to a newly made controller; one found by its ID comes back with its
// settings untouched.
SMovieController* SMovieEngine::MakeController(unsigned long id, long options)
{
    for (SMovieController* controller : m_Controllers)
        if (controller->GetControllerID() == id && controller->GetController())
            return controller;
    auto* controller = new SMovieController();
    controller->SetControllerID(id);
    // The component must exist before the next line, which sets the filter through
    // GetController().
    controller->CreateController(nullptr);
    controller->GetController()->SetActionFilterWithRefCon(ActionCallback, long(reinterpret_cast<intptr_t>(this)));
    m_Controllers.push_back(controller);
    if (options & kNoEditing)
        controller->EnableEditing(false);
    if (options & kNoStepButtons)
        controller->ShowStepButtons(false);
    if (options & kNoVolumeButton)
        controller->ShowVolumeButton(false);
    return controller;
}

SMovieController* SMovieEngine::GetController(unsigned long id) const
{
    for (SMovieController* controller : m_Controllers)
        if (controller->GetControllerID() == id)
            return controller;
    return nullptr;
}

SMovieController* SMovieEngine::GetNextController(SMovieController* previous) const
{
    if (!previous)
        return m_Controllers.front();
    for (size_t i = 0; i < m_Controllers.size(); ++i)
        if (*m_Controllers[i] == *previous)
            return m_Controllers.at(i + 1);
    return nullptr;
}

SMovieController* SMovieEngine::ResolveMC(ComponentInstance component) const
{
    for (SMovieController* controller : m_Controllers)
        if (controller->GetController() == component)
            return controller;
    return nullptr;
}

void SMovieEngine::DisposeController(SMovieController* controller)
{
    if (!controller)
        return;
    for (size_t i = 0; i < m_Controllers.size(); ++i)
        if (*m_Controllers[i] == *controller) {
            m_Controllers.EraseAt(i);
            // Leave at once: the argument may be the very controller just deleted, and another
            // pass would compare against it.
            return;
        }
}

void SMovieEngine::RemoveAll()
{
    m_Controllers.clear();
}

bool SMovieEngine::ActionCallback(SMovieControllerComponent* component, short action, void* params, long refCon)
{
    auto* engine = reinterpret_cast<SMovieEngine*>(intptr_t(refCon));
    return engine && engine->Actions(component, action, params);
}

bool SMovieEngine::Actions(ComponentInstance component, short action, void* params)
{
    // A play action carrying 0 starts nothing, so the other controllers are left alone.
    if (action == SMovieControllerComponent::mcActionPlay && reinterpret_cast<intptr_t>(params) != 0)
        StopOthers(component);
    SMovieController* controller = ResolveMC(component);
    return controller && controller->Actions(action, params);
}

void SMovieEngine::StopAll()
{
    for (SMovieController* controller : m_Controllers)
        if (controller->GetController())
            controller->Stop();
}

void SMovieEngine::StopOthers(ComponentInstance component)
{
    for (SMovieController* controller : m_Controllers)
        if (controller->GetController() != component)
            controller->Stop();
}

bool SMovieEngine::IsAnybodyPlaying() const
{
    for (SMovieController* controller : m_Controllers)
        if (controller->IsPlaying())
            return true;
    return false;
}

void SMovieEngine::NotifyMovieClosed(Movie movie)
{
    // Without the null test, a null movie would match every controller that has none. The loop
    // runs on after a match because several controllers may show the same movie.
    for (SMovieController* controller : m_Controllers)
        if (movie && controller->GetMovie() == movie)
            controller->ClearMovie();
}

bool SMovieEngine::WatchEvents(const EventRecord* event)
{
    bool taken = false;
    // The call stands left of the || so that each controller sees the event even after an earlier
    // one took it.
    for (SMovieController* controller : m_Controllers)
        taken = controller->WatchEvents(event) || taken;
    return taken;
}

void SMovieEngine::DoTask()
{
    EventRecord idle;
    idle.when = juce::Time::getMillisecondCounter() * 60 / 1000; // ticks of 1/60 s
    WatchEvents(&idle);
}

// Integer division makes the playing interval 33 ms. The answer reflects only the moment of
// asking: a movie started just afterwards is not counted in it.
long SMovieEngine::DoTaskNeededInMilliseconds() const
{
    // The views refresh 30 times a second while a movie plays; otherwise the engine has nothing to do soon.
    return IsAnybodyPlaying() ? 1000 / 30 : 1000;
}
