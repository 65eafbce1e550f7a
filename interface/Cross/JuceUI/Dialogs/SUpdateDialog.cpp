/*
 * Builds the update dialog, lays it out, and opens and closes the window around it. The window
 * does not own the dialog and no pointer to it is kept: GetWindow finds it by walking up the
 * parents, so showing, closing and destruction all depend on the dialog still being the window's
 * content. The setters pass their text or state on to the child components, and a click on either
 * button goes through buttonClicked to Close. Whether the progress bar is visible depends on both
 * the caller's wish and the dialog being on screen, so it is worked out again whenever either
 * changes.
 */
#include "SUpdateDialog.h"

#include "SColorScheme.h"
#include "SImage.h"

#include <iostream>
#include <utility>

// Component is the first base, so it is already built when the movement watcher registers on it.
// The model only stores the dialog pointer here.
SUpdateDialog::SUpdateDialog() : juce::ComponentMovementWatcher(this), m_Model(this)
{
    m_Directions.setText("User directions & update info", juce::dontSendNotification);
    addAndMakeVisible(m_Directions);
    m_Icon.setImage(SImage::GetImage(UI_Icon64x64));
    m_Icon.setBounds(20, 15, 64, 64);
    addAndMakeVisible(m_Icon);

    m_Table.setModel(&m_Model);
    m_Table.setOutlineThickness(1);
    // The ids 1, 2 and 3 are what the model compares in paintCell and refreshComponentForCell. The
    // widths add up to 445, and stretch-to-fit spreads the columns over the table's real width.
    juce::TableHeaderComponent& header = m_Table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    header.addColumn("Type", 1, 33, 30, -1, flags);
    header.addColumn("Available Updates", 2, 296, 30, -1, flags);
    header.addColumn("Status", 3, 116, 30, -1, flags);
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    addAndMakeVisible(m_Table);

    m_Details.setReadOnly(true);
    m_Details.setMultiLine(true, true);
    m_Details.setScrollbarsShown(true);
    m_Details.setColour(juce::TextEditor::backgroundColourId, kTableDarkRowColor);
    m_Details.setColour(juce::TextEditor::textColourId, kTextColor);
    // Set after the colours, because a TextEditor gives text its colour when the text is inserted.
    m_Details.setText("Details about update");
    addAndMakeVisible(m_Details);

    for (auto [label, text] : {std::pair<juce::Label*, const char*>{&m_Line1, "Performing update x of y"},
                               {&m_Line2, "Doing something..."},
                               {&m_Line3, "x of y MB transferred"}}) {
        label->setFont(juce::Font(12.0f));
        label->setText(text, juce::dontSendNotification);
        addAndMakeVisible(*label);
    }
    m_ProgressBar.setColour(juce::ProgressBar::backgroundColourId, kDarkBackgroundColor);
    m_ProgressBar.setColour(juce::ProgressBar::foregroundColourId, kTextColor);
    // Added without being made visible; UpdateProgressBarVisibility turns it on once the dialog is
    // on screen.
    addChildComponent(m_ProgressBar);

    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);
    m_Okay.addListener(this);
    addAndMakeVisible(m_Okay);
    // Calls resized() at once, so it comes after the children are set up.
    setSize(500, 410);
}

SUpdateDialog::~SUpdateDialog()
{
    // A window still open around the dialog is closed without it.
    if (juce::DialogWindow* window = GetWindow()) {
        // The content was set as non-owned, so this only detaches the dialog. GetWindow finds
        // nothing afterwards, hence the local pointer for the delete.
        window->clearContentComponent();
        delete window;
    }
    // Detached first, so that the table makes no more calls to the model while the dialog is being
    // torn down.
    m_Table.setModel(nullptr);
    m_Cancel.removeListener(this);
    m_Okay.removeListener(this);
}

void SUpdateDialog::ShowAsync()
{
    // Already made (and perhaps closed): the same window shows again.
    if (juce::DialogWindow* window = GetWindow()) {
        // The close button of a window made by LaunchOptions only hides it, so it can simply be
        // made visible again.
        window->setVisible(true);
        window->toFront(true);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Update";
    options.dialogBackgroundColour = kBackgroundColor;
    // Non-owned, because the dialog outlives its window and deletes it in its own destructor.
    options.content.setNonOwned(this);
    options.componentToCentreAround = juce::TopLevelWindow::getTopLevelWindow(0);
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.escapeKeyTriggersCloseButton = false;
    // create() rather than launchAsync(), which would make the window modal. The caller owns the
    // result.
    juce::DialogWindow* window = options.create();
    window->setResizeLimits(500, 410, 5000, 5000);
    window->setVisible(true);
}

void SUpdateDialog::Close()
{
    if (juce::DialogWindow* window = GetWindow())
        window->exitModalState(1);
}

void SUpdateDialog::SetDirections(const juce::String& text)
{
    m_Directions.setText(text, juce::dontSendNotification);
}

void SUpdateDialog::SetProgressText1(const juce::String& text)
{
    m_Line1.setText(text, juce::dontSendNotification);
}

void SUpdateDialog::SetProgressText2(const juce::String& text)
{
    m_Line2.setText(text, juce::dontSendNotification);
}

void SUpdateDialog::SetProgressText3(const juce::String& text)
{
    m_Line3.setText(text, juce::dontSendNotification);
}

void SUpdateDialog::SetDetailText(const juce::String& text)
{
    // Unlike the labels, the editor does tell its listeners about the change.
    m_Details.setText(text, true);
}

void SUpdateDialog::SetOkayButtonText(const juce::String& text)
{
    m_Okay.setButtonText(text);
}

void SUpdateDialog::SetCancelButtonText(const juce::String& text)
{
    m_Cancel.setButtonText(text);
}

void SUpdateDialog::SetProgressBar(double progress)
{
    // The bar holds a reference to m_Progress and polls it on its timer, so storing the value is
    // enough. JUCE draws a value outside 0 to 1 as a bar without a definite position.
    m_Progress = progress;
}

void SUpdateDialog::ShowProgressBar(bool show)
{
    m_Line2.setVisible(show);
    m_bProgressBarShown = show;
    UpdateProgressBarVisibility();
    m_Line3.setVisible(show);
}

void SUpdateDialog::UpdateProgressBarVisibility()
{
    // isShowing() also needs every parent to be visible. ShowProgressBar(true) before ShowAsync
    // therefore leaves the bar hidden, and the watcher callbacks show it when the window appears.
    m_ProgressBar.setVisible(m_bProgressBarShown && isShowing());
}

void SUpdateDialog::ShowCancelButton(bool show)
{
    m_Cancel.setVisible(show);
}

void SUpdateDialog::EnableButtons(bool enable)
{
    m_Cancel.setEnabled(enable);
    m_Okay.setEnabled(enable);
}

juce::Label& SUpdateDialog::GetProgressLine(int line)
{
    return line == 1 ? m_Line1 : line == 2 ? m_Line2 : m_Line3;
}

void SUpdateDialog::buttonClicked(juce::Button* button)
{
    if (button == &m_Cancel)
        std::cout << "Cancel button clicked\n";
    else if (button == &m_Okay)
        std::cout << "Okay button clicked\n";
    else
        return;
    std::cout.flush();
    Close();
}

void SUpdateDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    m_Directions.setBounds(100, 15, w - 120, 64);
    m_Table.setBounds(20, 90, w - 40, h - 250);
    m_Details.setBounds(20, h - 150, w - 40, 50);
    m_Line1.setBounds(20, h - 95, 200, 16);
    m_Line2.setBounds(20, h - 70, 240, 16);
    m_ProgressBar.setBounds(20, h - 50, 200, 16);
    m_Line3.setBounds(20, h - 30, 200, 16);
    m_Okay.setBounds(w - 120, h - 45, 100, 25);
    m_Cancel.setBounds(w - 230, h - 45, 100, 25);
}
