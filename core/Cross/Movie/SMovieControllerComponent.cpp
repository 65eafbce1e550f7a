/*
 * Carries out the actions of a play bar and its callers on a movie, and keeps the picture view and
 * the bar placed in a port. An action enters at DoAction, passes the filter and reaches Handle,
 * which acts on the movie and then refreshes the bar. Setters store the port, rectangles and
 * visibility, and Layout turns them into bounds. Idle, run by the view's timer or a null event,
 * moves picture and bar along and notices the end of playing. The movie is a plain pointer, not
 * deleted here.
 */
#include "SMovieControllerComponent.h"

#include "SMovieControllerView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long kControllerFixedOne = 0x10000;

// A picture's length in ticks for steps: that of the movie's first picture
// track, else 1/25 s.
int64_t ControllerStepTicks(Movie movie)
{
    // Tracks count from 1, and a null movie skips the loop. The length is an average over the
    // media: 441000 ticks with 250 samples give 1764. It is at least 1, so that a step moves.
    for (long i = 1; movie && i <= movie->TrackCount(); ++i) {
        const SMovieMedia::Media& media = *movie->TrackAt(i)->media;
        if (media.mediaType == SMovieMedia::kVideoMedia && media.sampleCount > 0 && media.duration > 0)
            return std::max<int64_t>(1, media.duration / media.sampleCount);
    }
    return SMovieMedia::kTimeScale / 25;
}

} // namespace

SMovieControllerComponent::SMovieControllerComponent()
    : m_View(std::make_unique<SMovieControllerView>(*this)), m_Bar(std::make_unique<SMovieControlBar>(*this))
{
}

SMovieControllerComponent::~SMovieControllerComponent()
{
    // The children leave the port before they go.
    m_Bar.reset();
    m_View.reset();
}

void SMovieControllerComponent::SetActionFilterWithRefCon(ActionFilter filter, long refCon)
{
    m_Filter = filter;
    m_RefCon = refCon;
}

bool SMovieControllerComponent::DoAction(short action, void* params)
{
    if (m_Filter && m_Filter(this, action, params, m_RefCon))
        return true;
    // Reached only when there is no filter or it returned false. This object is used again here,
    // so a filter that disposed of it must return true.
    Handle(action, params);
    return false;
}

bool SMovieControllerComponent::Handle(short action, void* params)
{
    const auto value = long(reinterpret_cast<intptr_t>(params));
    switch (action) {
    case mcActionPlay:
        if (m_Movie) {
            // Playing on from the end of what plays starts again from its start.
            int64_t first = 0, last = 0;
            m_Movie->GetActiveSegment(first, last);
            const int64_t now = m_Movie->GetCurrentTime();
            // With a segment of 0 to 44100 and the time at 44100, a rate of 0x10000 goes back to 0
            // first; a negative rate at 0 goes to 44100. A rate of 0 stops where the movie stands.
            if (value > 0 && now >= last)
                m_Movie->SetCurrentTime(first);
            else if (value < 0 && now <= first)
                m_Movie->SetCurrentTime(last);
            m_Movie->SetRate(double(value) / double(kControllerFixedOne));
        }
        break;
    // Nothing is prerolled here: the filter gets this action, then a play with the same rate,
    // which it can still take.
    case mcActionPrerollAndPlay:
        // The play that follows the preroll goes through the filter as every play does.
        DoAction(mcActionPlay, params);
        break;
    case mcActionGoToTime:
        if (m_Movie && params) {
            const auto* time = static_cast<const TimeRecord*>(params);
            // A scale of 0 or less means the value is already in movie ticks. Multiplying before
            // dividing keeps the fraction: 3 at scale 2 gives 66150 ticks, 1.5 s.
            const long scale = time->scale > 0 ? time->scale : SMovieMedia::kTimeScale;
            m_Movie->SetCurrentTime(time->value * SMovieMedia::kTimeScale / scale);
        }
        break;
    case mcActionSetVolume:
        SetVolume(short(value));
        break;
    case mcActionGetVolume:
        if (params)
            *static_cast<short*>(params) = GetVolume();
        break;
    case mcActionStep:
        if (m_Movie) {
            m_Movie->SetRate(0.0);
            m_Movie->SetCurrentTime(m_Movie->GetCurrentTime() + value * ControllerStepTicks(m_Movie));
        }
        break;
    case mcActionSetLooping:
        if (m_Movie)
            m_Movie->SetLooping(value != 0);
        break;
    case mcActionGetLooping:
        if (params)
            *static_cast<bool*>(params) = m_Movie && m_Movie->IsLooping();
        break;
    // Each of the two changes one half of the selection and keeps the other, so setting a range
    // takes both actions.
    case mcActionSetSelectionBegin:
    case mcActionSetSelectionDuration:
        if (m_Movie && params) {
            const auto* time = static_cast<const TimeRecord*>(params);
            const long scale = time->scale > 0 ? time->scale : SMovieMedia::kTimeScale;
            const int64_t ticks = time->value * SMovieMedia::kTimeScale / scale;
            int64_t start = 0, length = 0;
            m_Movie->GetSelection(start, length);
            if (action == mcActionSetSelectionBegin)
                m_Movie->SetSelection(ticks, length);
            else
                m_Movie->SetSelection(start, ticks);
            // While play selection is on, what plays follows the selection. It is read back, so
            // that the segment matches what the movie holds.
            if (m_PlaySelection) {
                m_Movie->GetSelection(start, length);
                m_Movie->SetActiveSegment(start, length);
            }
        }
        break;
    case mcActionSetPlaySelection:
        m_PlaySelection = value != 0;
        if (m_Movie) {
            int64_t start = 0, length = 0;
            m_Movie->GetSelection(start, length);
            m_Movie->SetActiveSegment(m_PlaySelection ? start : -1, length);
        }
        break;
    case mcActionGetPlaySelection:
        if (params)
            *static_cast<bool*>(params) = m_PlaySelection;
        break;
    case mcActionSetUseBadge:
        m_UseBadge = value != 0;
        break;
    // The flags are replaced as a whole, so to change one bit read them first. Layout ends in the
    // bar's update, which shows or hides the buttons.
    case mcActionSetFlags:
        m_Flags = value;
        Layout();
        break;
    case mcActionGetFlags:
        if (params)
            *static_cast<long*>(params) = m_Flags;
        break;
    case mcActionGetPlayRate:
        if (params)
            *static_cast<long*>(params) = m_Movie ? long(std::lround(m_Movie->GetRate() * kControllerFixedOne)) : 0;
        break;
    case mcActionIdle:
    case mcActionDraw:
    case mcActionCustomButtonClick:
    default:
        break;
    }
    m_Bar->Update();
    return true;
}

void SMovieControllerComponent::SetMovie(Movie movie, GrafPort port)
{
    // Set before the port, because a changed port runs Layout, which gives the box to the movie
    // held then.
    m_Movie = movie;
    SetControllerPort(port);
    m_View->Refresh();
    m_Bar->Update();
}

void SMovieControllerComponent::SetDuration(int64_t ticks)
{
    m_Duration = std::max<int64_t>(0, ticks);
    m_Bar->Update();
}

int64_t SMovieControllerComponent::Duration() const
{
    return m_Movie ? m_Movie->GetDuration() : m_Duration;
}

void SMovieControllerComponent::SetControllerPort(GrafPort port)
{
    // The same port is skipped only while the view is really in it; if the view was taken out,
    // both children are put back.
    if (port == m_Port && (!port || m_View->getParentComponent() == port))
        return;
    if (auto* parent = m_View->getParentComponent())
        parent->removeChildComponent(m_View.get());
    if (auto* parent = m_Bar->getParentComponent())
        parent->removeChildComponent(m_Bar.get());
    m_Port = port;
    if (port) {
        port->addChildComponent(m_View.get());
        port->addChildComponent(m_Bar.get());
    }
    Layout();
}

void SMovieControllerComponent::SetVisible(bool visible)
{
    // This hides only the bar. An attached bar keeps its strip of the movie rectangle even while
    // hidden.
    m_Visible = visible;
    Layout();
}

void SMovieControllerComponent::SetControllerAttached(bool attached)
{
    m_Attached = attached;
    Layout();
}

void SMovieControllerComponent::PositionController(const SRect& movieRect, const SRect* barRect, long /*flags*/)
{
    m_MovieRect = movieRect;
    m_HasBarRect = barRect != nullptr;
    if (barRect)
        m_BarRect = *barRect;
    Layout();
}

void SMovieControllerComponent::Layout()
{
    const auto toJuce = [](const SRect& r) { return juce::Rectangle<int>(r.Left(), r.Top(), r.Width(), r.Height()); };
    juce::Rectangle<int> movie = toJuce(m_MovieRect);
    juce::Rectangle<int> bar;
    // Attached, a rectangle of 320 by 256 gives a picture of 320 by 240 above a bar of 16. One
    // only 10 high is all bar, and the view is hidden.
    if (m_Attached) {
        bar = movie.removeFromBottom(std::min(kBarHeight, movie.getHeight()));
    } else if (m_HasBarRect) {
        bar = toJuce(m_BarRect);
    }
    m_View->setBounds(movie);
    m_Bar->setBounds(bar);
    m_View->setVisible(m_Port && !movie.isEmpty());
    m_Bar->setVisible(m_Port && m_Visible && !bar.isEmpty());
    if (m_Movie && !movie.isEmpty())
        m_Movie->SetBox({movie.getX(), movie.getY(), movie.getRight(), movie.getBottom()});
    m_Bar->Update();
}

void SMovieControllerComponent::Draw(GrafPort /*port*/)
{
    m_View->Refresh();
    m_View->repaint();
    m_Bar->repaint();
}

// A rate other than 0 on a movie that no longer runs marks the end. The null parameter means rate
// 0, which also keeps the next turn from reporting the end again; a filter that takes the action
// without stopping the movie gets it again on the next turn.
void SMovieControllerComponent::Idle()
{
    // A movie that played to the end of what plays stops, as a stop action.
    if (m_Movie && m_Movie->GetRate() != 0.0 && !m_Movie->IsRunning())
        DoAction(mcActionPlay, nullptr);
    m_View->Refresh();
    m_Bar->Update();
}

bool SMovieControllerComponent::IsPlayerEvent(const EventRecord* event)
{
    if (!event || event->what != 0)
        return false; // the bar takes its mouse and keys from JUCE itself
    Idle();
    return true;
}

long SMovieControllerComponent::GetControllerInfo() const
{
    // Playing means running here, not a rate other than 0, so the bar shows its play triangle once
    // the end is reached.
    long info = 0;
    if (m_Movie && m_Movie->IsRunning())
        info |= mcInfoIsPlaying;
    if (m_Movie && m_Movie->IsLooping())
        info |= mcInfoIsLooping;
    return info;
}

int64_t SMovieControllerComponent::GetCurrentTime() const
{
    return m_Movie ? m_Movie->GetCurrentTime() : 0;
}

void SMovieControllerComponent::MovieChanged(Movie movie)
{
    if (movie == m_Movie)
        Draw(m_Port);
}

short SMovieControllerComponent::GetVolume() const
{
    return m_Movie ? m_Movie->GetVolume() : 0;
}

void SMovieControllerComponent::SetVolume(short volume)
{
    // Without a movie the volume is dropped, not kept for the next one.
    if (m_Movie)
        m_Movie->SetVolume(volume);
}
