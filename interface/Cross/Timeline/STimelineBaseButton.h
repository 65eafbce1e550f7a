// STimelineBaseButton: a self-drawn button that keeps only its rectangle; a
// derived button draws it (back, middle, front) and decides what a press
// does. Coordinates are those of the item that holds it. Interface thread
// only.
#pragma once

#include "SBitFlags.h"
#include "SPoint.h"
#include "SRect.h"

class SDraw;

class STimelineBaseButton {
public:
    explicit STimelineBaseButton(const SRect& r) : m_Rect(r) {}
    virtual ~STimelineBaseButton() = default;

    const SRect& GetButtonRect() const { return m_Rect; }
    void SetButtonRect(const SRect& r) { m_Rect = r; }

    virtual long GetWidth() const { return m_Rect.Width(); }
    virtual long GetHeight() const { return m_Rect.Height(); }
    // True when the press lies in the item and in the button.
    virtual bool MouseDown(const SPoint& p, const SBitFlags& flags, bool inItem);
    virtual void DrawFront(SDraw&, bool, bool) {}
    virtual void DrawMiddle(SDraw&, bool, bool) {}
    virtual void DrawBack(SDraw&, bool, bool) {}

    // Back, middle and front, with the same arguments.
    void Draw(SDraw& d, bool a, bool b);

private:
    SRect m_Rect;
};
