// SVerticalStripContainer: the content of the main window: from top to bottom
// the menu bar, the upper panel strip, the control bar (which is also the
// splitter between the strips) and the lower panel strip. It restores the
// strips' heights from the saved window layout and stores them back when it
// goes. Owns the strips, the bar and the layout. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SControlBar;
class SHorizontalWindowStrip;

class SVerticalStripContainer : public juce::Component {
public:
    static constexpr int kMenuBarHeight = 20;

    SVerticalStripContainer(int width, int height);
    ~SVerticalStripContainer() override;

    // 0 the upper strip, 1 the lower; null for any other number.
    SHorizontalWindowStrip* GetStrip(int number) const;
    SControlBar* GetControlBar() const { return m_pControlBar.get(); }
    juce::MenuBarComponent& GetMenuBar() { return m_MenuBar; }
    // The status bar (not owned) sits at the right end of the control bar's
    // row, over the bar; null takes it away.
    void SetStatusBar(juce::Component* statusBar);

    void resized() override;

private:
    std::unique_ptr<juce::StretchableLayoutManager> m_pLayout;
    std::unique_ptr<SHorizontalWindowStrip> m_pUpper;
    std::unique_ptr<SControlBar> m_pControlBar;
    std::unique_ptr<SHorizontalWindowStrip> m_pLower;
    juce::MenuBarComponent m_MenuBar;
    juce::Component::SafePointer<juce::Component> m_pStatusBar;
};
