#include "SStoreBinTabComponent.h"

#include "SColorScheme.h"
#include "SMasterWindow.h"
#include "SWindowPanel.h"

void SStoreBinTabs::currentTabChanged(int newCurrentTabIndex, const juce::String&)
{
    // The focus follows the tab only while the user works in this frame.
    auto* frame = findParentComponentOfClass<SWindowPanel>();
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (frame == nullptr || window == nullptr || !frame->isActiveWindow())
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
