// SDrawingViewBase: the drawing surface a timeline talks to, whatever shows it.
//
// A surface has a view rectangle (the visible part of what it draws, in the
// drawing's own coordinates), can be asked to repaint all or part of itself,
// to re-lay itself out, and to scroll so that a point becomes visible.
// SDrawingView implements it over a JUCE component.
//
// The non-virtual GetViewLeft/Right/Width/Height here answer for the visible
// area (GetViewRect); SDrawingView has operations of the same names that
// answer for its whole component, and which one runs depends on the type a
// caller uses. Interface thread only.
#pragma once

#include "SPoint.h"
#include "SRect.h"

#include <cstdint>

class SDrawingViewBase {
public:
    virtual ~SDrawingViewBase() = default;

    // The visible part, in drawing coordinates; empty when nothing is visible.
    virtual SRect GetViewRect() const = 0;
    // The visible part's size, at 0, 0.
    virtual SRect GetVisibleViewRect() const = 0;
    virtual void Invalidate(const SRect& r) = 0;
    virtual void Invalidate() = 0;
    virtual void AdjustSize() = 0;
    // A drawing point as a point of the visible area.
    virtual SPoint LocatePtInCurView(const SPoint& p) const = 0;
    // Scrolls so that (x, y) is visible; -1 leaves an axis alone.
    virtual void BringPtIntoView(int32_t x, int32_t y) = 0;

    int32_t GetViewLeft() const { return GetViewRect().Left(); }
    int32_t GetViewRight() const { return GetViewRect().Right(); }
    int32_t GetViewWidth() const { return GetViewRect().Width(); }
    int32_t GetViewHeight() const { return GetViewRect().Height(); }
};
