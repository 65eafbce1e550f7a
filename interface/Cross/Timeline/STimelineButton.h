// STimelineButton: a self-drawn two-state button with its own rectangle,
// visibility, enabled flag and state, which follows the mouse in and out of
// itself (HitTest) and flips its state on a press. A derived button draws it
// and hears the mouse entering, moving within and leaving. Coordinates are
// those of the item that holds it. Interface thread only.
#pragma once

#include "SBitFlags.h"
#include "SPoint.h"
#include "SRect.h"

class SDraw;

class STimelineButton {
public:
    explicit STimelineButton(const SRect& r) : m_Rect(r) {}
    virtual ~STimelineButton() = default;

    const SRect& GetButtonRect() const { return m_Rect; }
    void SetButtonRect(const SRect& r) { m_Rect = r; }
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool GetState() const { return m_bState; }
    void SetState(bool state) { m_bState = state; }

    virtual long GetWidth() const { return m_Rect.Width(); }
    virtual long GetHeight() const { return m_Rect.Height(); }
    // Whether a visible, enabled button holds p; tells the button when the
    // mouse enters, moves within or leaves it.
    virtual bool HitTest(const SPoint& p, const SBitFlags& flags);
    virtual void MouseEntered(const SPoint&, const SBitFlags&) {}
    virtual void MouseWithin(const SPoint&, const SBitFlags&) {}
    virtual void MouseExited(const SPoint&, const SBitFlags&) {}
    virtual void DrawFront(SDraw&) {}
    virtual void DrawMiddle(SDraw&) {}
    virtual void DrawBack(SDraw&) {}

    // A press in the item that hits the button flips its state: true.
    bool MouseDown(const SPoint& p, const SBitFlags& flags, bool inItem);
    // Back, middle and front while visible.
    void Draw(SDraw& d);

private:
    SRect m_Rect;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bState = false;
    bool m_bMouseInside = false;
};
