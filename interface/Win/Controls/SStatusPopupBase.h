// SStatusPopupBase: a small floating status window over a timeline view,
// with a top and a bottom line of text (for example the time and length of
// what is dragged). The base keeps the texts, colours and visibility; a
// subclass supplies the window (SStatusPopup). Colours stay unset (every
// component -1) until set. Message thread only.
#pragma once

#include "SColor.h"
#include "SPoint.h"
#include "SRect.h"
#include "SString.h"

namespace juce {
class Component;
}
class STimelineView;

class SStatusPopupBase {
public:
    SStatusPopupBase() = default;
    virtual ~SStatusPopupBase() = default;
    SStatusPopupBase(const SStatusPopupBase&) = delete;
    SStatusPopupBase& operator=(const SStatusPopupBase&) = delete;

    virtual void SetSize(long width, long height) = 0;
    virtual void SetPosition(const SPoint& p) = 0;
    virtual void Draw() { Draw(GetWndRect()); }
    virtual void Draw(const SRect&) {}
    virtual void CreatePopupWindow() = 0;
    virtual void DisplayWindow(bool show) = 0;
    virtual void InvalidateArea() = 0;
    virtual SRect GetWndRect() = 0;
    virtual juce::Component* GetWnd() = 0;

    // Stores the view, then makes the window.
    void Initalize(STimelineView* view);
    void Show();
    void Hide();
    void SetTextTop(const SString& text);
    void SetTextBottom(const SString& text);
    void SetBackgroundColor(const SColor& colour) { m_Background = colour; }
    void SetTextColor(const SColor& colour) { m_TextColor = colour; }

    STimelineView* GetTimelineView() const { return m_pView; }
    const SString& GetTextTop() const { return m_Top; }
    const SString& GetTextBottom() const { return m_Bottom; }
    const SColor& GetBackgroundColor() const { return m_Background; }
    const SColor& GetTextColor() const { return m_TextColor; }
    bool IsVisible() const { return m_bVisible; }

protected:
    STimelineView* m_pView = nullptr;
    SColor m_Background;
    SColor m_TextColor;
    SString m_Top;
    SString m_Bottom;
    bool m_bVisible = false;
};
