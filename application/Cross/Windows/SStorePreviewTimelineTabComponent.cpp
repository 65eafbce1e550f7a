/*
 * Ties the selected tab to the main window's panel focus. Every tab change ends in
 * currentTabChanged, which asks for the focus only if the window was active; SelectTab brackets
 * the change with two flags so that this test uses the state from before it. Index 0 stands for
 * the clip preview throughout, so that tab has to stay first.
 */
#include "SStorePreviewTimelineTabComponent.h"

#include "SColorScheme.h"
#include "SMasterWindow.h"
#include "SWindowPanel.h"

bool SStorePreviewTimelineTabs::IsInActiveWindow() const
{
    auto* frame = findParentComponentOfClass<SWindowPanel>();
    return frame != nullptr && frame->isActiveWindow();
}

void SStorePreviewTimelineTabs::SelectTab(int index)
{
    // Read before the change, because showing the new content hands it the keyboard and may alter
    // the answer.
    const bool active = IsInActiveWindow();
    // A safe pointer, since the focused component could be deleted while the tabs change.
    juce::Component::SafePointer<juce::Component> focused = juce::Component::getCurrentlyFocusedComponent();
    m_bSelecting = true;
    m_bWasActive = active;
    setCurrentTabIndex(index);
    m_bSelecting = false;
    if (!active && focused != nullptr && !focused->hasKeyboardFocus(false))
        focused->grabKeyboardFocus();
}

void SStorePreviewTimelineTabs::currentTabChanged(int newCurrentTabIndex, const juce::String&)
{
    // Focus follows the tab only in the active window: a tab selected by the
    // program while the user works elsewhere takes no focus.
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window == nullptr || !(m_bSelecting ? m_bWasActive : IsInActiveWindow()))
        return;
    window->FocusPanel(newCurrentTabIndex == 0 ? SMasterWindow::kPanelStorePreview : SMasterWindow::kPanelTimeline);
}

SStorePreviewTimelineTabComponent::SStorePreviewTimelineTabComponent(juce::Component* clipPreview)
    : m_pTabs(std::make_unique<SStorePreviewTimelineTabs>())
{
    setBounds(0, 0, 900, 350);
    m_pTabs->addTab("Clip Preview", kBackgroundColor, clipPreview, false);
    addAndMakeVisible(*m_pTabs);
    m_newButton.setButtonText("+");
    m_newButton.addListener(this);
    // A click on the button leaves the keyboard focus where it is.
    m_newButton.setWantsKeyboardFocus(false);
    m_newButton.setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(m_newButton);
}

SStorePreviewTimelineTabComponent::~SStorePreviewTimelineTabComponent()
{
    m_newButton.removeListener(this);
    // The contents belong to the main window: they leave the tabs unharmed.
    m_pTabs->clearTabs();
}

int SStorePreviewTimelineTabComponent::GetFocusPanelId() const
{
    if (m_pTabs->getNumTabs() == 0)
        return SMasterWindow::kPanelNone;
    return m_pTabs->getCurrentTabIndex() == 0 ? SMasterWindow::kPanelStorePreview : SMasterWindow::kPanelTimeline;
}

void SStorePreviewTimelineTabComponent::resized()
{
    if (m_pTabs)
        m_pTabs->setBounds(getLocalBounds());
    // At a width of 900 the button covers x 870 to 890, leaving a 10 pixel margin.
    m_newButton.setBounds(getWidth() - 30, 7, 20, 20);
}

void SStorePreviewTimelineTabComponent::buttonClicked(juce::Button* button)
{
    if (button != &m_newButton)
        return;
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->NewDocument(nullptr);
}
