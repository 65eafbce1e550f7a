// SDrawingView: the drawing surface of a timeline over one JUCE component.
//
// The component (not owned; set with SetView) is normally an
// SJuceTimelineViewBase sized to the whole content and placed in a
// juce::Viewport, the nearest of its ancestors that is one. The view
// rectangle is that viewport's view area, in the coordinates of the
// viewport's content; without a component or a viewport it is empty, and
// scrolling does nothing. GetViewLeft/Right/Width/Height of this class answer
// for the whole component (0 without one), not for the visible area.
// Interface thread only.
#pragma once

#include "SDrawingViewBase.h"

namespace juce {
class Component;
class Viewport;
} // namespace juce

class SDrawingView : public SDrawingViewBase {
public:
    SDrawingView() = default;
    ~SDrawingView() override = default;

    SRect GetViewRect() const override;
    SRect GetVisibleViewRect() const override;
    void Invalidate(const SRect& r) override;
    void Invalidate() override;
    // Lets an SJuceTimelineViewBase component re-lay itself out (OnAdjustSize).
    void AdjustSize() override;
    // p minus the viewport's view position; p itself without a viewport.
    SPoint LocatePtInCurView(const SPoint& p) const override;
    // A coordinate outside the visible span scrolls it into view: x lands 10
    // pixels from the left edge, y on the top edge. Only for an
    // SJuceTimelineViewBase component in a viewport.
    void BringPtIntoView(int32_t x, int32_t y) override;

    void SetView(juce::Component* view) { m_pView = view; }
    juce::Component* GetView() const { return m_pView; }

    // The component's own extent (its local bounds), whatever part is visible.
    int32_t GetViewLeft() const;
    int32_t GetViewRight() const;
    int32_t GetViewWidth() const;
    int32_t GetViewHeight() const;

private:
    juce::Viewport* FindViewport() const;

    juce::Component* m_pView = nullptr;
};
