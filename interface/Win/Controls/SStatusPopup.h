// SStatusPopup: the status popup as a window of its own: a borderless,
// always-on-top window ("drag image", 50 x 50 at first) that never takes
// the focus and is shown, moved and sized without being activated. It
// draws its background and its two lines of text (the top one in the upper
// half, the bottom one in the lower half, centred) in its colours; unset
// colours draw as the tooltip colours of the look and feel. Positions are
// screen coordinates. Message thread only.
#pragma once

#include "SStatusPopupBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SStatusPopup : public SStatusPopupBase {
public:
    SStatusPopup();
    ~SStatusPopup() override;

    void SetSize(long width, long height) override;
    void SetPosition(const SPoint& p) override;
    void Draw(const SRect& r) override;
    void CreatePopupWindow() override;
    void DisplayWindow(bool show) override;
    void InvalidateArea() override;
    SRect GetWndRect() override;
    juce::Component* GetWnd() override;

private:
    class PopupWindow;
    std::unique_ptr<PopupWindow> m_pWindow;
    juce::Graphics* m_pPainting = nullptr;
};
