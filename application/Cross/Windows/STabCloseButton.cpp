/*
 * Turns a click on the child button into a close of the tab's document, finding the document's
 * index at the moment of closing rather than when the button was made.
 */
#include "STabCloseButton.h"

#include "SJuceTimelineView.h"
#include "SMasterWindow.h"

STabCloseButton::STabCloseButton(SJuceTimelineView* view) : m_pView(view)
{
    setSize(17, 25);
    setWantsKeyboardFocus(false);
    m_button.setBounds(0, 8, 15, 15);
    m_button.setWantsKeyboardFocus(false);
    m_button.setMouseClickGrabsKeyboardFocus(false);
    m_button.addListener(this);
    addAndMakeVisible(m_button);
}

STabCloseButton::~STabCloseButton()
{
    m_button.removeListener(this);
}

void STabCloseButton::buttonClicked(juce::Button*)
{
    // The close deletes the tab, and this button with it: it runs once the
    // click has been handled.
    juce::Component::SafePointer<SJuceTimelineView> view = m_pView;
    // The lambda holds the SafePointer and not this, so it can run after the button is gone; the
    // pointer reads null once the view is deleted.
    juce::MessageManager::callAsync([view] {
        SMasterWindow* window = SMasterWindow::GetMainWindow();
        if (window == nullptr || view == nullptr)
            return;
        const int index = window->IndexOfDocument(view.getComponent());
        if (index >= 0)
            window->CloseDocument(index, false);
    });
}
