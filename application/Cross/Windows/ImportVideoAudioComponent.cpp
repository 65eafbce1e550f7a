/*
 * Lays out a yes/no question with a tick box and turns a click on either button into the result of
 * the dialog around it. RunModal gives a new component to a dialog and waits in its modal loop;
 * buttonClicked ends that loop with m_Answer. The tick box has no listener, so its state is read
 * only when Yes or No is clicked.
 */
#include "ImportVideoAudioComponent.h"

#include "SImage.h"

ImportVideoAudioComponent::ImportVideoAudioComponent()
    : m_Question("new label", juce::translate("Import video's audio into a new track?\n(otherwise video will be "
                                              "muted)")),
      m_Yes("yesButton"), m_No("noButton"), m_DontAsk("No ask", juce::DrawableButton::ImageFitted)
{
    m_Question.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
    m_Question.setJustificationType(juce::Justification::centred);
    m_Question.setEditable(false, false, false);
    m_Question.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    m_Question.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    addAndMakeVisible(m_Question);

    m_Yes.setButtonText(juce::translate("Yes"));
    // Return answers Yes; Escape closes the question as its close button does.
    m_Yes.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
    m_Yes.addListener(this);
    addAndMakeVisible(m_Yes);
    m_No.setButtonText(juce::translate("No"));
    m_No.addListener(this);
    addAndMakeVisible(m_No);

    SImage::SetupCheckboxImages(m_DontAsk);
    // A DrawableButton does not toggle by itself; without this getToggleState would stay false and
    // the "Don't ask" bit would never be set.
    m_DontAsk.setClickingTogglesState(true);
    addAndMakeVisible(m_DontAsk);
    m_DontAskLabel.setText("Don't ask again (change in Preferences)", juce::dontSendNotification);
    m_DontAskLabel.setFont(juce::Font(12.0f));
    addAndMakeVisible(m_DontAskLabel);

    setSize(380, 170);
}

ImportVideoAudioComponent::~ImportVideoAudioComponent()
{
    m_Yes.removeListener(this);
    m_No.removeListener(this);
}

void ImportVideoAudioComponent::resized()
{
    m_Question.setBounds(0, 16, getWidth(), 56);
    m_Yes.setBounds(72, 128, 120, 24);
    m_No.setBounds(208, 128, 120, 24);
    m_DontAsk.setBounds(88, 80, 16, 16);
    m_DontAskLabel.setBounds(104, 80, 300, 12);
}

void ImportVideoAudioComponent::buttonClicked(juce::Button* button)
{
    // Yes with the box ticked gives 1 | 2 = 3, No with it ticked gives 2, and No alone gives 0,
    // the same as closing the dialog.
    if (button == &m_Yes)
        m_Answer |= kImportBit;
    else if (button == &m_No)
        m_Answer &= ~kImportBit;
    else
        return;
    if (m_DontAsk.getToggleState())
        m_Answer |= kDontAskBit;
    else
        m_Answer &= ~kDontAskBit;
    // Outside a dialog the click only updates m_Answer, which GetAnswer returns.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(m_Answer);
}

int ImportVideoAudioComponent::RunModal()
{
    auto content = std::make_unique<ImportVideoAudioComponent>();
    // 170 becomes 193; the children have fixed positions, so the extra height stays empty below
    // the buttons.
    content->setSize(content->getWidth(), content->getHeight() + 23);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Import Video's Audio";
    options.dialogBackgroundColour = juce::Colour(40, 40, 40);
    // The dialog deletes the content, so the answer has to come back as the modal result and not
    // from the component.
    options.content.setOwned(content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    return options.runModal();
}
