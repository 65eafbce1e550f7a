/*
 * Draws a rounded frame around a panel of the main window and tracks which panel was last active.
 * A mouse press or a gain of focus leads to Activate(), which tells the main window which panel
 * has the focus and moves the highlight through the shared s_pLastActive pointer. On destruction a
 * panel saves its width if its id belongs to the upper middle or upper right place.
 */
#include "SWindowPanel.h"

#include "SColorScheme.h"
#include "SControlBar.h"
#include "SMasterWindow.h"
#include "SStoreBinTabComponent.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "SWindowLayoutManager.h"

namespace {

// The quarter circle of the corners, from (x + w, y) to (x, y + h).
constexpr float kWindowPanelArc[5][2] = {
    {0.951f, 0.309f}, {0.809f, 0.588f}, {0.588f, 0.809f}, {0.309f, 0.951f}, {0.0f, 1.0f}};

} // namespace

SWindowPanel::SWindowPanel(SHorizontalWindowStrip* strip, const juce::String& name, juce::Colour background,
                           bool onDesktop, int panelId)
    : juce::ResizableWindow(name, background, onDesktop), m_pStrip(strip), m_PanelId(panelId)
{
    setResizable(false, false);
}

SWindowPanel::~SWindowPanel()
{
    if (SMasterWindow* window = SMasterWindow::GetMainWindow()) {
        if (m_PanelId == 2)
            window->GetWindowLayout().SaveUpperMiddleWidth(getWidth());
        else if (m_PanelId == 3 || m_PanelId == 4 || m_PanelId == 5)
            window->GetWindowLayout().SaveUpperRightWidth(getWidth());
    }
    // The pointer is shared by all panels, and Activate() calls repaint() on the panel it names,
    // so it must not outlive that panel.
    if (s_pLastActive == this)
        s_pLastActive = nullptr;
}

// The centre is (x, y), and the signs of w and h choose the quarter. For the top left corner, 6,
// 6, -6, -6 gives an arc from (0, 6) to (6, 0).
juce::Path SWindowPanel::CornerArc(float x, float y, float w, float h)
{
    juce::Path path;
    path.startNewSubPath(x + w, y);
    for (const auto& p : kWindowPanelArc)
        path.lineTo(x + p[0] * w, y + p[1] * h);
    return path;
}

juce::Path SWindowPanel::CornerMask(float x, float y, float w, float h)
{
    juce::Path path = CornerArc(x, y, w, h);
    // Going on to the outer corner point encloses the area outside the arc; for the top left
    // corner that point is (0, 0).
    path.lineTo(x + w, y + h);
    path.closeSubPath();
    return path;
}

void SWindowPanel::paint(juce::Graphics& g)
{
    juce::ResizableWindow::paint(g);
    if (getContentComponent() == nullptr) {
        // A panel that has not joined the window yet shows its title.
        g.setColour(kDarkBackgroundColor);
        g.fillRect(0, 0, getWidth(), 30);
        g.setColour(kBrightTextColor);
        g.setFont(15.0f);
        g.drawText(getName(), 10, 0, getWidth() - 20, 30, juce::Justification::centredLeft, true);
    }
}

// Runs after the children have painted, since their square corners would otherwise cover the
// rounded ones.
void SWindowPanel::paintOverChildren(juce::Graphics& g)
{
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float corners[4][4] = {{6, 6, -6, -6}, {w - 6, 6, 6, -6}, {w - 6, h - 6, 6, 6}, {6, h - 6, -6, 6}};
    g.setColour(kControlBarColor);
    for (const auto& c : corners)
        g.fillPath(CornerMask(c[0], c[1], c[2], c[3]));
    g.setColour(juce::Colour(0xFF282828));
    for (const auto& c : corners)
        g.strokePath(CornerArc(c[0], c[1], c[2], c[3]), juce::PathStrokeType(1.0f));
    if (s_pLastActive == this) {
        g.setColour(kActiveWindowColor);
        g.drawRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 6.0f, 2.0f);
    }
}

void SWindowPanel::activeWindowStatusChanged()
{
    if (SMasterWindow::IsShuttingDown())
        return;
    // Frames inside the main window are not top-level windows: they count as
    // active while the focus lies within them.
    if (isActiveWindow() || hasKeyboardFocus(true))
        Activate();
    repaint();
}

void SWindowPanel::mouseDown(const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseDown(e);
    Activate();
}

void SWindowPanel::Activate()
{
    if (SMasterWindow::IsShuttingDown())
        return;
    // Panels 0, 3 and 8 can show different contents, so the id to focus comes from their tabs or
    // the control bar's mode. If that source is absent, panel 0 uses 10, while 3 and 8 keep their
    // own id.
    int focus = m_PanelId;
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (m_PanelId == 0)
        focus = window != nullptr && window->GetStoreBinTabs() != nullptr ? window->GetStoreBinTabs()->GetFocusPanelId()
                                                                          : 10;
    else if (m_PanelId == 8 && window != nullptr && window->GetPreviewTimelineTabs() != nullptr)
        focus = window->GetPreviewTimelineTabs()->GetFocusPanelId();
    else if (m_PanelId == 3 && window != nullptr && window->GetControlBar() != nullptr)
        focus = window->GetControlBar()->GetPanelMode();
    if (window != nullptr)
        window->FocusPanel(focus);
    SWindowPanel* previous = s_pLastActive;
    s_pLastActive = this;
    // The panel that loses the highlight must be redrawn too, or its old frame would stay on the
    // screen.
    if (previous != nullptr && previous != this)
        previous->repaint();
    repaint();
}
