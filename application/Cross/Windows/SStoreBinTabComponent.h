// SStoreBinTabComponent: the content of the main window's "Store & Bin"
// frame: two tabs, "Search" (the store panel) and "Bin" (the bin panel),
// with the main window's status bar lying over the right part of the tab
// bar. It tells the frame which panel should get the focus for the shown tab.
//
// SStoreBinTabs: its tabbed component. Selecting a tab moves the panel focus
// to the store (0) or the bin (1), but only while the frame that holds the
// tabs is the active window.
//
// Neither the panels nor the status bar are owned: the main window keeps
// them, and deleting the tabs leaves them alive. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SStoreBinTabs : public juce::TabbedComponent {
public:
    SStoreBinTabs() : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop) {}
    ~SStoreBinTabs() override = default;

    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    // The tabs bring a newly shown panel forward with the keyboard focus
    // before currentTabChanged; what held the focus is noted here, so that a
    // switch in a frame the user is not working in gives it back.
    void childrenChanged() override;

private:
    bool IsInActiveWindow() const;

    bool m_bSwitching = false;
    bool m_bWasActive = false;
    int m_PanelBefore = -1;
    juce::Component::SafePointer<juce::Component> m_FocusedBefore;
};

class SStoreBinTabComponent : public juce::Component {
public:
    static constexpr int kTabSearch = 0;
    static constexpr int kTabBin = 1;
    // The status bar's left edge and height over the tab bar.
    static constexpr int kStatusBarLeft = 100;
    static constexpr int kStatusBarHeight = 30;

    // The tabs' contents and the status bar; any may be null.
    SStoreBinTabComponent(juce::Component* store, juce::Component* bin, juce::Component* statusBar);
    ~SStoreBinTabComponent() override;

    // The panel to focus for the shown tab: 0 "Search", 1 "Bin", 10 otherwise.
    int GetFocusPanelId() const;

    SStoreBinTabs* GetTabs() const { return m_tabs.get(); }
    void resized() override;

private:
    std::unique_ptr<SStoreBinTabs> m_tabs;
    juce::Component* m_statusBar = nullptr;
};
