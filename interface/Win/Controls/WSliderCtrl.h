// WSliderCtrl: a slider whose thumb jumps to the point pressed, in one step,
// and follows the pointer while the button is held. Each move is reported to
// the parent (the nearest ancestor that is a ScrollListener, or the listener
// set) as a scroll message, posted so that it arrives after the input:
// thumb-track (5) for every move, thumb-position (4) on release after a
// move, end-track (8) on every release. A vertical slider reports vertical
// scrolling. With SetSendLButtonMessagesToParent the press and release are
// passed to the parent as well. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class WSliderCtrl : public juce::Slider {
public:
    enum eScrollCode : int { kThumbPosition = 4, kThumbTrack = 5, kEndTrack = 8 };

    class ScrollListener {
    public:
        virtual ~ScrollListener() = default;
        virtual void SliderScroll(WSliderCtrl* slider, bool vertical, int code, int position) = 0;
        // The left button went down (true) or up on the slider, for
        // SetSendLButtonMessagesToParent.
        virtual void SliderButton(WSliderCtrl*, bool) {}
    };

    WSliderCtrl();
    ~WSliderCtrl() override = default;

    void SetSendLButtonMessagesToParent(bool send) { m_bSendLButton = send; }
    // The listener instead of the parent (null: the nearest ancestor that is one).
    void SetScrollListener(ScrollListener* listener) { m_pListener = listener; }
    int GetPos() const { return int(getValue()); }
    bool IsVerticalSlider() const;
    // The position for a point in the slider's coordinates.
    int PositionAt(juce::Point<int> p) const;

    // The tooltip, asked of this function when it is set.
    std::function<juce::String()> onTooltip;
    juce::String getTooltip() override { return onTooltip ? onTooltip() : juce::Slider::getTooltip(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    // Moves the thumb to the point; whether it moved.
    bool MoveThumb(juce::Point<int> p);
    void Post(int code);
    ScrollListener* Target() const;

    ScrollListener* m_pListener = nullptr;
    bool m_bSendLButton = false;
    bool m_bDragging = false;
    bool m_bMoved = false;
};
