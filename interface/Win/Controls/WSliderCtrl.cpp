/*
 * Replaces the left-button handling of juce::Slider: a point becomes a whole value, the value is
 * set at once, and a scroll message is posted for later. The other buttons, and a disabled slider,
 * keep the standard handling. m_bDragging ties drag and release to a press taken here.
 */
#include "WSliderCtrl.h"

#include <cmath>

WSliderCtrl::WSliderCtrl() : juce::Slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    setRange(0.0, 100.0, 1.0);
}

bool WSliderCtrl::IsVerticalSlider() const
{
    return getSliderStyle() == LinearVertical || getSliderStyle() == LinearBarVertical;
}

int WSliderCtrl::PositionAt(juce::Point<int> p) const
{
    const double lower = getMinimum();
    const double upper = getMaximum();
    // The channel: where the thumb stands at the two ends.
    auto& self = const_cast<WSliderCtrl&>(*this);
    const double from = self.getPositionOfValue(lower);
    const double to = self.getPositionOfValue(upper);
    // Without a channel length the division below would be by zero.
    if (to == from)
        return int(lower);
    const double along = IsVerticalSlider() ? p.y : p.x;
    // Example for 0 to 100: with ends at x 10 and 210, x 60 gives 25. Vertically the lower end has
    // the larger y: with ends at 210 and 10, y 60 gives 75.
    const double value = lower + (upper - lower) * (along - from) / (to - from);
    return int(std::lround(juce::jlimit(std::min(lower, upper), std::max(lower, upper), value)));
}

bool WSliderCtrl::MoveThumb(juce::Point<int> p)
{
    const int pos = PositionAt(p);
    // No change means no message, so small pointer moves within one value stay silent.
    if (pos == GetPos())
        return false;
    setValue(pos, juce::sendNotificationSync);
    return true;
}

WSliderCtrl::ScrollListener* WSliderCtrl::Target() const
{
    return m_pListener != nullptr ? m_pListener : findParentComponentOfClass<ScrollListener>();
}

void WSliderCtrl::Post(int code)
{
    if (Target() == nullptr)
        return;
    // The slider may be deleted before the message arrives. The position is the one at posting
    // time, while the target is looked up again on delivery.
    juce::Component::SafePointer<WSliderCtrl> self(this);
    const int position = GetPos();
    const bool vertical = IsVerticalSlider();
    juce::MessageManager::callAsync([self, code, position, vertical] {
        if (self == nullptr)
            return;
        if (ScrollListener* target = self->Target())
            target->SliderScroll(self.getComponent(), vertical, code, position);
    });
}

void WSliderCtrl::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || !isEnabled()) {
        juce::Slider::mouseDown(e);
        return;
    }
    if (getWantsKeyboardFocus())
        grabKeyboardFocus();
    m_bDragging = true;
    m_bMoved = false;
    if (m_bSendLButton)
        if (ScrollListener* target = Target())
            target->SliderButton(this, true);
    if (MoveThumb(e.getPosition())) {
        m_bMoved = true;
        Post(kThumbTrack);
    }
}

void WSliderCtrl::mouseDrag(const juce::MouseEvent& e)
{
    if (!m_bDragging) {
        juce::Slider::mouseDrag(e);
        return;
    }
    if (MoveThumb(e.getPosition())) {
        m_bMoved = true;
        Post(kThumbTrack);
    }
}

void WSliderCtrl::mouseUp(const juce::MouseEvent& e)
{
    if (m_bSendLButton)
        if (ScrollListener* target = Target())
            target->SliderButton(this, false);
    if (!m_bDragging) {
        juce::Slider::mouseUp(e);
        return;
    }
    m_bDragging = false;
    // Each Post takes the position at its call: this one precedes the move to the release point,
    // end-track follows it.
    if (m_bMoved)
        Post(kThumbPosition);
    MoveThumb(e.getPosition());
    Post(kEndTrack);
}
