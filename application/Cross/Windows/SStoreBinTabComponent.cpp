#include "SStoreBinTabComponent.h"

#include "SColorScheme.h"
#include "SMasterWindow.h"
#include "SWindowPanel.h"

bool SStoreBinTabs::IsInActiveWindow() const
{
    auto* frame = findParentComponentOfClass<SWindowPanel>();
    return frame != nullptr && frame->isActiveWindow();
}

void SStoreBinTabs::childrenChanged()
{
    juce::TabbedComponent::childrenChanged();
    // A content added hidden is about to be shown and brought forward.
    bool showing = false;
    for (int i = 0; i < getNumTabs(); ++i)
        if (juce::Component* content = getTabContentComponent(i))
            showing = showing || (content->getParentComponent() == this && !content->isVisible());
    if (!showing || m_bSwitching)
        return;
    m_bSwitching = true;
    // Whether the user works in the window at all: in the active window the
    // new panel may take the keyboard (and with it the frame's activation).
    auto* top = dynamic_cast<juce::TopLevelWindow*>(getTopLevelComponent());
    m_bWasActive = top != nullptr && top->isActiveWindow();
    m_FocusedBefore = juce::Component::getCurrentlyFocusedComponent();
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    m_PanelBefore = window != nullptr ? window->GetFocusedPanelId() : -1;
}

void SStoreBinTabs::currentTabChanged(int newCurrentTabIndex, const juce::String&)
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    const bool noted = m_bSwitching;
    m_bSwitching = false;
    // The focus follows the tab only while the user works in this frame; a
    // switch while another window is active gives back the keyboard and the
    // panel focus.
    if (noted && !m_bWasActive) {
        if (m_FocusedBefore != nullptr)
            m_FocusedBefore->grabKeyboardFocus();
        else if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent())
            if (isParentOf(focused))
                focused->giveAwayKeyboardFocus();
        if (window != nullptr && window->GetFocusedPanelId() != m_PanelBefore)
            window->FocusPanel(m_PanelBefore);
        return;
    }
    if (window == nullptr || !IsInActiveWindow())
        return;
    if (newCurrentTabIndex == SStoreBinTabComponent::kTabSearch)
        window->FocusPanel(SMasterWindow::kPanelStore);
    else if (newCurrentTabIndex == SStoreBinTabComponent::kTabBin)
        window->FocusPanel(SMasterWindow::kPanelBin);
}

SStoreBinTabComponent::SStoreBinTabComponent(juce::Component* store, juce::Component* bin, juce::Component* statusBar)
{
    setBounds(0, 0, 650, 350);
    m_tabs = std::make_unique<SStoreBinTabs>();
    m_tabs->addTab("Search", kBackgroundColor, store, false);
    m_tabs->addTab("Bin", kBackgroundColor, bin, false);
    addAndMakeVisible(*m_tabs);
    m_statusBar = statusBar;
    if (m_statusBar != nullptr) {
        m_statusBar->setBounds(kStatusBarLeft, 0, getWidth() - kStatusBarLeft, kStatusBarHeight);
        addAndMakeVisible(m_statusBar);
    }
    resized();
}

SStoreBinTabComponent::~SStoreBinTabComponent()
{
    if (m_statusBar != nullptr)
        removeChildComponent(m_statusBar);
    m_tabs.reset();
}

int SStoreBinTabComponent::GetFocusPanelId() const
{
    if (m_tabs == nullptr)
        return SMasterWindow::kPanelNone;
    switch (m_tabs->getCurrentTabIndex()) {
    case kTabSearch:
        return SMasterWindow::kPanelStore;
    case kTabBin:
        return SMasterWindow::kPanelBin;
    default:
        return SMasterWindow::kPanelNone;
    }
}

void SStoreBinTabComponent::resized()
{
    if (m_tabs != nullptr)
        m_tabs->setBounds(0, 0, getWidth(), getHeight());
    if (m_statusBar != nullptr)
        m_statusBar->setBounds(kStatusBarLeft, 0, getWidth() - kStatusBarLeft, kStatusBarHeight);
}
