/*
 * Shows a modal box around JUCE's file browser and hands back the files the user settles on. Run
 * builds the box on the stack and waits in the modal loop. The OK button, a double click on a file
 * and Return in the name field can lead to Confirm, which stores the files and ends the loop with
 * 1, while Cancel ends it with 0. The type list swaps the browser's filter through ShowType.
 * Meanwhile a timer waits for the keyboard focus, reports once what the box shows, and stops.
 */
#include "SProgramFileBox.h"

#include "SColorScheme.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"

namespace {

int ProgramFileBoxFlags(SFileChooserRequest::eKind kind)
{
    using Browser = juce::FileBrowserComponent;
    switch (kind) {
    case SFileChooserRequest::kOpenFile:
        return Browser::openMode | Browser::canSelectFiles;
    case SFileChooserRequest::kOpenFiles:
        return Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems;
    case SFileChooserRequest::kChooseFolder:
        return Browser::openMode | Browser::canSelectDirectories;
    case SFileChooserRequest::kSaveFile:
        return Browser::saveMode | Browser::canSelectFiles;
    }
    // Reached only by a value outside the cases above, which is treated as opening a single file.
    return Browser::openMode | Browser::canSelectFiles;
}

void ProgramFileBoxColours(juce::FileBrowserComponent& browser)
{
    browser.setColour(juce::FileBrowserComponent::currentPathBoxBackgroundColourId, kComboBoxBackground);
    browser.setColour(juce::FileBrowserComponent::currentPathBoxTextColourId, kTextColor);
    browser.setColour(juce::FileBrowserComponent::currentPathBoxArrowColourId, kTextColor);
    browser.setColour(juce::FileBrowserComponent::filenameBoxBackgroundColourId, juce::Colour(0xFFCDCDCDu));
    browser.setColour(juce::FileBrowserComponent::filenameBoxTextColourId, kDarkTextColor);
    browser.setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, kTableSelectedColor);
    browser.setColour(juce::DirectoryContentsDisplayComponent::textColourId, kTextColor);
    browser.setColour(juce::DirectoryContentsDisplayComponent::highlightedTextColourId, kBrightTextColor);
    browser.setColour(juce::ListBox::backgroundColourId, kBackgroundColor);
    browser.setColour(juce::Label::textColourId, kTextColor);
}

} // namespace

juce::Array<juce::File> SProgramFileBox::Run(const SFileChooserRequest& request)
{
    SProgramFileBox box(request);
    // With no active window the first desktop component serves instead; over stays null when there
    // is neither.
    juce::Component* over = juce::TopLevelWindow::getActiveTopLevelWindow();
    if (over == nullptr && juce::Desktop::getInstance().getNumComponents() > 0)
        over = juce::Desktop::getInstance().getComponent(0);
    // Escape cancels the box, as the desktop's own does.
    if (SModalDialog::RunOnScreen(box, request.title, over, box.KeyboardTarget(), true) <= 0)
        return {};
    // Copied out here because box, and m_Chosen with it, ends with this function.
    return box.m_Chosen;
}

SProgramFileBox::SProgramFileBox(const SFileChooserRequest& request) : m_Request(request)
{
    m_pBrowser = std::make_unique<juce::FileBrowserComponent>(ProgramFileBoxFlags(request.kind), request.start, nullptr,
                                                              nullptr);
    ProgramFileBoxColours(*m_pBrowser);
    m_pBrowser->addListener(this);
    addAndMakeVisible(*m_pBrowser);
    // The name field is found by type among the browser's direct children. m_pName stays null if
    // there is none, so its users test it first.
    for (juce::Component* child : m_pBrowser->getChildren())
        if (auto* name = dynamic_cast<juce::TextEditor*>(child))
            m_pName = name;
    if (m_pName != nullptr)
        m_pName->onReturnKey = [this] { NameReturn(); };

    m_TypeLabel.setText("Files of type:", juce::dontSendNotification);
    m_TypeLabel.setColour(juce::Label::textColourId, kTextColor);
    m_TypeLabel.setJustificationType(juce::Justification::centredRight);
    addAndMakeVisible(m_TypeLabel);
    m_Types.setComponentID("types");
    // Item ids are the index plus 1, since a JUCE combo box keeps id 0 for "nothing selected".
    // Type 0 has id 1, and onChange subtracts 1 again.
    for (size_t i = 0; i < request.types.size(); ++i)
        m_Types.addItem(request.types[i].description, int(i) + 1);
    m_Types.onChange = [this] { ShowType(m_Types.getSelectedId() - 1); };
    addAndMakeVisible(m_Types);
    // A folder box lists folders alone.
    m_TypeLabel.setVisible(!request.types.empty());
    m_Types.setVisible(!request.types.empty());
    ShowType(0);

    m_Cancel.setComponentID("cancel");
    m_Cancel.setButtonText("Cancel");
    m_Cancel.onClick = [this] { End(0); };
    addAndMakeVisible(m_Cancel);
    m_OK.setComponentID("ok");
    m_OK.setButtonText(m_pBrowser->getActionVerb());
    m_OK.onClick = [this] { Confirm(); };
    addAndMakeVisible(m_OK);

    // setSize calls resized(), which dereferences m_pBrowser, so the browser must exist by now.
    setSize(kWidth, kHeight);
    startTimer(50);
}

SProgramFileBox::~SProgramFileBox()
{
    stopTimer();
    m_pBrowser->removeListener(this);
    // The browser lets go of its filter before the filter goes.
    m_pBrowser->setFileFilter(nullptr);
}

void SProgramFileBox::resized()
{
    // Slices are cut from the bottom up and the browser gets the rest. At 640 by 500 the reduced
    // area is 620 by 480; taking off 28, 10, 24 and 10 leaves the browser 408 high. The type row
    // keeps its space even when hidden.
    auto area = getLocalBounds().reduced(10);
    auto buttons = area.removeFromBottom(28);
    m_OK.setBounds(buttons.removeFromRight(110));
    buttons.removeFromRight(10);
    m_Cancel.setBounds(buttons.removeFromRight(100));
    area.removeFromBottom(10);
    auto types = area.removeFromBottom(24);
    m_TypeLabel.setBounds(types.removeFromLeft(110));
    types.removeFromLeft(6);
    m_Types.setBounds(types);
    area.removeFromBottom(10);
    m_pBrowser->setBounds(area);
}

juce::Component* SProgramFileBox::KeyboardTarget()
{
    if (m_pName != nullptr && !m_pName->isReadOnly())
        return m_pName;
    // The file list is a ListBox among the browser's children; failing that, the browser itself is
    // the target.
    for (juce::Component* child : m_pBrowser->getChildren())
        if (auto* list = dynamic_cast<juce::ListBox*>(child))
            return list;
    return m_pBrowser.get();
}

// Patterns are joined with semicolons, so "*.mov" and "*.mp4" become "*.mov;*.mp4", while the "*"
// for directories keeps every folder listed. An index out of range, such as 0 with no types or -1
// with nothing selected, removes the filter.
void SProgramFileBox::ShowType(int index)
{
    if (index < 0 || size_t(index) >= m_Request.types.size()) {
        m_pBrowser->setFileFilter(nullptr);
        m_pFilter.reset();
        return;
    }
    // Without a notification, or onChange would call back into this method.
    m_Types.setSelectedId(index + 1, juce::dontSendNotification);
    // The new filter is in place before the old one goes.
    auto filter = std::make_unique<juce::WildcardFileFilter>(
        m_Request.types[size_t(index)].patterns.joinIntoString(";"), "*", m_Request.types[size_t(index)].description);
    m_pBrowser->setFileFilter(filter.get());
    m_pFilter = std::move(filter);
}

void SProgramFileBox::fileDoubleClicked(const juce::File& file)
{
    // A double click on a folder is left to the browser, which opens it.
    if (!file.isDirectory())
        Confirm();
}

// Runs only from m_pName's own onReturnKey, so m_pName is set. With the root at /home/a, "b.txt"
// resolves to /home/a/b.txt, while "/tmp/b.txt" stays as typed.
void SProgramFileBox::NameReturn()
{
    const juce::String typed = m_pName->getText().trim();
    if (typed.isEmpty()) {
        Confirm();
        return;
    }
    // A name of the listed folder, or a full path.
    const juce::File file = m_pBrowser->getRoot().getChildFile(typed);
    if (file.isDirectory() && m_Request.kind != SFileChooserRequest::kChooseFolder) {
        m_pBrowser->setRoot(file);
        // Cleared so that the folder's name is not taken for a file name inside the new root.
        m_pName->setText({}, false);
        return;
    }
    // The browser resolves the name field against its root, so the root moves first: "/tmp/b.txt"
    // becomes root /tmp and name "b.txt".
    if (file.getParentDirectory() != m_pBrowser->getRoot() && file.getParentDirectory().isDirectory())
        m_pBrowser->setRoot(file.getParentDirectory());
    m_pName->setText(file.getFileName(), false);
    Confirm();
}

// Each early return leaves the box open and m_Chosen untouched, so the user can correct the choice
// or cancel.
void SProgramFileBox::Confirm()
{
    juce::Array<juce::File> chosen;
    for (int i = 0; i < m_pBrowser->getNumSelectedFiles(); ++i)
        chosen.add(m_pBrowser->getSelectedFile(i));
    if (chosen.isEmpty() || !m_pBrowser->currentFileIsValid())
        return;
    if (m_Request.kind == SFileChooserRequest::kSaveFile) {
        const juce::File& file = chosen.getReference(0);
        if (file.getFileName().isEmpty() || file.isDirectory())
            return;
        if (m_Request.warnAboutOverwriting && file.exists() &&
            !SMessageDialog::Get()->ShowMessage(file.getFileName() + " already exists. Do you want to replace it?",
                                                "Replace", "Cancel"))
            return;
    }
    // Stored before End, because Run reads m_Chosen once the modal loop is over.
    m_Chosen = chosen;
    End(1);
}

void SProgramFileBox::End(int result)
{
    // Does nothing when the box is not inside a DialogWindow.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

void SProgramFileBox::timerCallback()
{
    // Looked up afresh on each tick; hasKeyboardFocus(true) also accepts focus on a child of the
    // target.
    juce::Component* target = KeyboardTarget();
    if (m_bReported || target == nullptr || !target->hasKeyboardFocus(true))
        return;
    m_bReported = true;
    stopTimer();
    SFileBoxShown shown;
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        shown.title = window->getName();
    shown.folder = m_pBrowser->getRoot();
    shown.name = m_pName != nullptr ? m_pName->getText() : juce::String();
    for (const SFileTypeChoice& type : m_Request.types)
        shown.types.add(type.description);
    // Back from id to index; -1 when the request has no types.
    shown.type = m_Types.getSelectedId() - 1;
    SFileChooser::ReportShown(shown);
}
