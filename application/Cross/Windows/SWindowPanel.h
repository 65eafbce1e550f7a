// SWindowPanel: the frame of one panel of the main window, living in a
// horizontal panel strip: rounded corners drawn over the content, an outline
// on the panel that was last active, the panel's title while it holds no
// content, and its width handed to the window layout when it goes.
//
// The content is shown but not owned (the main window owns its panels). The
// panel id is the number the main window's panel focus uses. One process-wide
// value: the last active frame. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SHorizontalWindowStrip;

class SWindowPanel : public juce::ResizableWindow {
public:
    SWindowPanel(SHorizontalWindowStrip* strip, const juce::String& name, juce::Colour background, bool onDesktop,
                 int panelId);
    ~SWindowPanel() override;

    int GetPanelId() const { return m_PanelId; }
    // A frame of the switchable area takes the number of the panel it shows.
    void SetPanelId(int panelId) { m_PanelId = panelId; }
    SHorizontalWindowStrip* GetStrip() const { return m_pStrip; }
    void SetStrip(SHorizontalWindowStrip* strip) { m_pStrip = strip; }
    static SWindowPanel* GetLastActivePanel() { return s_pLastActive; }

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void activeWindowStatusChanged() override;
    void mouseDown(const juce::MouseEvent& e) override;

    // Makes this frame the active one, as a click into it does.
    void Activate();

    // The region outside a quarter circle in the corner at (x, y) with
    // extents (w, h) (negative extents point left or up).
    static juce::Path CornerMask(float x, float y, float w, float h);
    static juce::Path CornerArc(float x, float y, float w, float h);

private:
    SHorizontalWindowStrip* m_pStrip;
    int m_PanelId;
    static inline SWindowPanel* s_pLastActive = nullptr;
};
