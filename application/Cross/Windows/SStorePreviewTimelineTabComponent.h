// SStorePreviewTimelineTabComponent: the panel that holds the clip preview
// and the open documents as tabs ("Clip Preview" first, then one tab per
// document, which the main window adds and removes), with a small "+" button
// over the right end of the tab bar that opens a new document.
//
// SStorePreviewTimelineTabs: its tabbed component. Selecting a tab moves the
// panel focus to the clip preview (8) or to the selected document (7), but
// only while the frame that holds the tabs is the active window.
//
// The tabs never own their contents: the main window owns the clip preview
// panel and the document views. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SStorePreviewTimelineTabs : public juce::TabbedComponent {
public:
    SStorePreviewTimelineTabs() : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop) {}
    ~SStorePreviewTimelineTabs() override = default;

    // Selects the tab for the program (not the user): the focus follows it
    // only when the window was active before, and a window that was not
    // keeps the keyboard where it was (JUCE hands it to the tab's content).
    void SelectTab(int index);

    void currentTabChanged(int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    bool IsInActiveWindow() const;

    bool m_bSelecting = false;
    bool m_bWasActive = false;
};

class SStorePreviewTimelineTabComponent : public juce::Component, public juce::Button::Listener {
public:
    // clipPreview: the first tab's content (not owned; may be null).
    explicit SStorePreviewTimelineTabComponent(juce::Component* clipPreview);
    ~SStorePreviewTimelineTabComponent() override;

    // The panel to focus when the tabs' frame is activated: 10 without tabs,
    // 8 while "Clip Preview" is selected, else 7.
    int GetFocusPanelId() const;

    SStorePreviewTimelineTabs& GetTabs() { return *m_pTabs; }
    juce::Button& GetNewButton() { return m_newButton; }

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    std::unique_ptr<SStorePreviewTimelineTabs> m_pTabs;
    juce::TextButton m_newButton;
};
