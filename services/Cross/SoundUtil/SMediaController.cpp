/*
 * Keeps a tree of playback controllers playing, stopping and seeking together. A request on one
 * controller first climbs the tree through the Should methods, where a refusal ends it before
 * anything has changed. The Will methods then climb again, and from the outermost group inward
 * each group moves its other members through their engine methods; the controller that was asked
 * runs its own engine last. The manager differs in that it stops its other members when one
 * starts. Groups and members point at each other without ownership, so joining and leaving must
 * update both sides.
 */
#include "SMediaController.h"

#include <algorithm>

// ---- SMediaController ----------------------------------------------------

SMediaController::SMediaController(eMediaControllerType type) : m_type(type) {}

SMediaController::~SMediaController()
{
    // A member always leaves its superior, so that no group keeps a pointer
    // to a freed controller.
    SMediaGroup* former = m_pSuperController;
    m_pSuperController = nullptr;
    if (former != nullptr)
        former->RemoveDyingSubController(this);
}

// With `notify` true the controller itself moves and tells both groups; a group that is handling
// its own list passes false.
void SMediaController::SetSuperController(SMediaGroup* group, bool notify)
{
    if (m_pSuperController != nullptr && m_pSuperController == group)
        return;
    if (IsPlaying())
        StopEngine();
    SMediaGroup* former = m_pSuperController;
    // Set before the groups are told: the former group then sees that it is no longer the superior
    // and does not clear the new pointer, and the new group's call back into this method ends at
    // the first check.
    m_pSuperController = group;
    if (notify) {
        if (former != nullptr)
            former->RemoveSubController(this);
        if (group != nullptr)
            group->AddSubController(this);
    }
    if (IsDriftSync())
        DriftSync();
}

bool SMediaController::Finished(const STime& t)
{
    if (m_pSuperController != nullptr)
        m_pSuperController->WillFinish(this, t);
    return true;
}

bool SMediaController::PlayPrepare()
{
    if (m_pSuperController == nullptr)
        return true;
    if (!m_pSuperController->ShouldPlay(this))
        return false;
    m_pSuperController->WillPlay(this);
    return true;
}

bool SMediaController::SetTimePrepare(const STime& t)
{
    if (m_pSuperController == nullptr)
        return true;
    if (!m_pSuperController->ShouldSetTime(this, t))
        return false;
    m_pSuperController->WillSetTime(this, t);
    return true;
}

bool SMediaController::StopPrepare()
{
    if (m_pSuperController == nullptr)
        return true;
    if (!m_pSuperController->ShouldStop(this))
        return false;
    m_pSuperController->WillStop(this);
    return true;
}

// WillPlay in PlayPrepare has already started the siblings when this engine starts. The drift is
// synchronised before the start here, but after the halt in Stop.
bool SMediaController::Play()
{
    if (IsPlaying())
        return true;
    if (!PlayPrepare())
        return false;
    if (IsDriftSync())
        DriftSync();
    PlayEngine();
    return true;
}

bool SMediaController::PlayToggle()
{
    return IsPlaying() ? Stop() : Play();
}

bool SMediaController::SetTime(const STime& t, bool force)
{
    // The comparison uses `t` before it is clamped: at time 0 a request for -2 passes on and sets
    // 0 again.
    if (t == GetTime() && !force)
        return true;
    const STime target = t < STime(0.0) ? STime(0.0) : t;
    if (!SetTimePrepare(target))
        return false;
    // `force` reaches this controller's engine only; WillSetTime moves the siblings without it.
    SetTimeEngine(target, force);
    return true;
}

bool SMediaController::Stop()
{
    if (!IsPlaying())
        return true;
    if (!StopPrepare())
        return false;
    StopEngine();
    if (IsDriftSync())
        DriftSync();
    return true;
}

STime SMediaController::GetTimeWithSlaveOffset()
{
    return GetTime() + m_slaveOffset;
}

// Only a positive offset counts here: with an offset of 2 a time of 5 becomes 7, with -1 it stays
// 5.
STime SMediaController::GetTimeWithSlaveOffset(const STime& t) const
{
    return m_slaveOffset > STime(0.0) ? t + m_slaveOffset : t;
}

// ---- SMediaGroup ---------------------------------------------------------

SMediaGroup::SMediaGroup(eMediaControllerType type) : SMediaController(type) {}

SMediaGroup::~SMediaGroup()
{
    RemoveAllSubControllers();
}

bool SMediaGroup::Finished(const STime& t)
{
    WillFinish(nullptr, t);
    return true;
}

void SMediaGroup::Preroll()
{
    for (SMediaController* member : m_subControllers)
        member->Preroll();
}

void SMediaGroup::SetTimeEngine(const STime& t, bool force)
{
    SetTimeEngine(t, nullptr, force);
}

// A newcomer takes over the group's time, and a playing group is stopped before it joins.
void SMediaGroup::AddSubController(SMediaController* controller)
{
    if (controller == nullptr)
        return;
    if (IsPlaying())
        Stop();
    if (std::find(m_subControllers.begin(), m_subControllers.end(), controller) == m_subControllers.end())
        m_subControllers.push_back(controller);
    controller->SetSuperController(this, false);
    controller->SetTimeEngine(GetTime(), false);
}

bool SMediaGroup::ShouldPlay(const SMediaController*)
{
    return m_pSuperController == nullptr || m_pSuperController->ShouldPlay(this);
}

bool SMediaGroup::ShouldSetTime(const SMediaController* controller, const STime& t)
{
    if (m_pSuperController == nullptr)
        return true;
    auto* member = const_cast<SMediaController*>(controller);
    // Only a drift-synchronised member's own time is passed up; for others the superior is asked
    // about the group's current time.
    const STime time = member != nullptr && member->IsDriftSync() ? t : GetTime();
    return m_pSuperController->ShouldSetTime(this, time);
}

bool SMediaGroup::ShouldStop(const SMediaController*)
{
    return m_pSuperController == nullptr || m_pSuperController->ShouldStop(this);
}

// One member's end does not end the group: with a length of 30, a finish at time 10 changes
// nothing.
void SMediaGroup::WillFinish(SMediaController* controller, const STime& t)
{
    if (!IsPlaying())
        return;
    const STime time = controller != nullptr && controller->IsDriftSync() ? t : GetTime();
    if (time >= GetLength()) {
        // The superior hears of it while this group still plays, since its own WillFinish does
        // nothing once it counts as stopped.
        if (m_pSuperController != nullptr)
            m_pSuperController->WillFinish(this, time);
        StopEngine(nullptr);
    }
}

void SMediaGroup::WillPlay(SMediaController* controller)
{
    if (IsPlaying())
        return;
    if (m_pSuperController != nullptr)
        m_pSuperController->WillPlay(this);
    // The asking member is left out because its own Play starts it afterwards.
    PlayEngine(controller);
}

void SMediaGroup::WillSetTime(SMediaController* controller, const STime& t)
{
    if (m_pSuperController != nullptr)
        m_pSuperController->WillSetTime(this, t);
    SetTimeEngine(t, controller, false);
}

void SMediaGroup::WillStop(SMediaController* controller)
{
    if (!IsPlaying())
        return;
    if (m_pSuperController != nullptr)
        m_pSuperController->WillStop(this);
    StopEngine(controller);
}

void SMediaGroup::PlayEngine(SMediaController* except)
{
    // PlayEngine rather than Play, so that members do not send the question up the tree again.
    for (SMediaController* member : m_subControllers)
        if (member != except && !member->IsPlaying())
            member->PlayEngine();
}

void SMediaGroup::SetTimeEngine(const STime& t, SMediaController* except, bool force)
{
    const STime target = t < STime(0.0) ? STime(0.0) : t;
    for (SMediaController* member : m_subControllers)
        if (member != except)
            member->SetTimeEngine(target, force);
}

void SMediaGroup::StopEngine(SMediaController* except)
{
    for (SMediaController* member : m_subControllers)
        if (member != except && member->IsPlaying())
            member->StopEngine();
    // Read once, so that all members are aligned to the same time. `except` is spared the stop
    // above but not this alignment.
    const STime now = GetTime();
    for (SMediaController* member : m_subControllers)
        if (member->GetTime() != now)
            member->SetTimeEngine(now, false);
}

void SMediaGroup::RemoveSubController(SMediaController* controller)
{
    auto found = std::find(m_subControllers.begin(), m_subControllers.end(), controller);
    if (found == m_subControllers.end())
        return;
    if (IsPlaying())
        Stop();
    // When the call comes from SetSuperController, the controller already points to its new group,
    // and that pointer must survive.
    if (controller->GetSuperController() == this)
        controller->SetSuperController(nullptr, false);
    // The manager keeps duplicates; every entry goes.
    m_subControllers.erase(std::remove(m_subControllers.begin(), m_subControllers.end(), controller),
                           m_subControllers.end());
}

void SMediaGroup::RemoveDyingSubController(SMediaController* controller)
{
    // The member leaves the list before the group stops: stopping asks every
    // member for its state and time, which a half-destroyed one cannot tell.
    const auto found = std::find(m_subControllers.begin(), m_subControllers.end(), controller);
    if (found == m_subControllers.end())
        return;
    m_subControllers.erase(std::remove(m_subControllers.begin(), m_subControllers.end(), controller),
                           m_subControllers.end());
    if (IsPlaying())
        Stop();
}

void SMediaGroup::RemoveAllSubControllers()
{
    // The copy keeps the loop valid should the list change while a member is stopped and detached.
    // A duplicate entry is passed over, since its superior is null by then.
    const std::vector<SMediaController*> members = m_subControllers;
    for (SMediaController* member : members)
        if (member->GetSuperController() == this)
            member->SetSuperController(nullptr, false);
    m_subControllers.clear();
}

// ---- SMediaMgr -----------------------------------------------------------

SMediaMgr* SMediaMgr::s_pInstance = nullptr;

SMediaMgr::SMediaMgr() : SMediaGroup(kMediaControllerManager) {}

SMediaMgr* SMediaMgr::Get()
{
    if (s_pInstance == nullptr)
        s_pInstance = new SMediaMgr();
    return s_pInstance;
}

void SMediaMgr::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

// Unlike a group, the manager neither stops nor sets the newcomer to its own time.
void SMediaMgr::AddSubController(SMediaController* controller)
{
    if (controller == nullptr)
        return;
    m_subControllers.push_back(controller);
    controller->SetSuperController(this, false);
}

// Nothing is started here. The others are halted through StopEngine, so they cannot refuse; a
// member group that passes the call up is itself `controller` and is spared.
void SMediaMgr::WillPlay(SMediaController* controller)
{
    for (SMediaController* member : m_subControllers)
        if (member != controller && member->IsPlaying())
            member->StopEngine();
}
