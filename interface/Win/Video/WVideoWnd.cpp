/*
 * Gives the video windows their placing, painting, start delay and messages to the parent. A delay
 * is measured on the group's clock: StartDelay notes the end time and starts a timer, and each
 * tick compares that end with the group's current time, restarting or completing the delay.
 */
#include "WVideoWnd.h"

#include "SDraw.h"

#include <algorithm>
#include <cmath>
#include <limits>

class WVideoWnd::DelayTimer : public juce::Timer {
public:
    explicit DelayTimer(WVideoWnd& owner) : m_Owner(owner) {}
    ~DelayTimer() override { stopTimer(); }
    void timerCallback() override { m_Owner.DelayTick(); }

private:
    WVideoWnd& m_Owner;
};

WVideoWnd::WVideoWnd()
    : SVideoPlayerBase(kMediaControllerMovie, STime(2.0 / 30.0)),
      m_DelayInterval(std::numeric_limits<double>::infinity()), m_DelayTimer(std::make_unique<DelayTimer>(*this))
{
    // An opaque JUCE component must cover its whole area itself, which paint does with fillAll.
    setOpaque(true);
}

WVideoWnd::~WVideoWnd()
{
    ClearDelay();
}

int WVideoWnd::Create(const SRect& rect, juce::Component* parent)
{
    if (parent != nullptr)
        parent->addAndMakeVisible(this);
    setBounds(SDraw::JuceRect(rect));
    return 0;
}

void WVideoWnd::EraseAll()
{
    m_bEraseAll = true;
    repaint();
    if (isShowing())
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
}

void WVideoWnd::paint(juce::Graphics& g)
{
    g.fillAll(GetBackgroundBrushColor());
    m_bEraseAll = false;
}

void WVideoWnd::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // An empty window is never laid out, and neither is one whose size equals the movie rectangle.
    if (w > 0 && h > 0 && (w != m_MovieRect.Width() || h != m_MovieRect.Height()))
        SizeMovie();
}

void WVideoWnd::ClearDelay()
{
    m_DelayTimer->stopTimer();
}

bool WVideoWnd::IsDelaying()
{
    return m_DelayTimer->isTimerRunning();
}

void WVideoWnd::StartDelay(const STime& delay)
{
    SMediaGroup* group = GetSuperController();
    if (group == nullptr)
        return;
    m_DelayStart = group->GetTime();
    m_DelayEnd = m_DelayStart + delay;
    const double ms = delay.GetDoubleValue() * 1000.0;
    ClearDelay();
    // A 150 s delay exceeds 59 s, so it ticks every 59 s. At 118 s of group time 32 s remain, and
    // DelayTick restarts it as a single 32 s wait.
    if (ms > kLongestDelayPeriodMs - 1000) {
        m_DelayInterval = (kLongestDelayPeriodMs - 1000) / 1000.0;
        m_DelayTimer->startTimer(kLongestDelayPeriodMs - 1000);
    } else {
        m_DelayInterval = std::numeric_limits<double>::infinity();
        m_DelayTimer->startTimer(std::max(int(std::lround(ms)), kShortestDelayPeriodMs));
    }
}

void WVideoWnd::DelayTick()
{
    SMediaGroup* group = GetSuperController();
    if (group != nullptr && group->IsPlaying()) {
        const double remaining = (m_DelayEnd - group->GetTime()).GetDoubleValue();
        // Never true for a one-shot delay, whose interval is infinite.
        if (remaining > m_DelayInterval)
            return; // the next period
        // The timer fired ahead of the group's clock or the last long period is over, so the
        // remainder is timed afresh. Within a millisecond counts as done.
        if (remaining > 0.001) {
            ClearDelay();
            StartDelay(STime(remaining));
            return;
        }
    }
    // JUCE timers repeat until stopped, so this is what makes the delay fire once.
    ClearDelay();
    DelayCompleted();
}

void WVideoWnd::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        PostToParent(kMsgRightButtonDown);
}

void WVideoWnd::PostToParent(int message)
{
    if (m_pParentListener == nullptr)
        return;
    ParentListener* parent = m_pParentListener;
    juce::Component::SafePointer<WVideoWnd> self(this);
    juce::MessageManager::callAsync([self, parent, message] {
        if (self != nullptr)
            parent->VideoWindowMessage(self.getComponent(), message);
    });
}
