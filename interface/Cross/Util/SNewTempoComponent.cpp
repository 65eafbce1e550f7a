/*
 * Builds the form's controls from the model's values and passes edits back to it. A finished edit
 * goes through EditorLeft, which stores the value and refreshes the fields from what the model
 * kept, so tempo and ratio follow each other. Text typed into the ratio field is also checked on
 * each change and falls back to m_LastValidRatio. The buttons only end the modal state with 1 or
 * 0, which ShowModal turns into its answer. The model is reached through a plain pointer, so it
 * must outlive the form.
 */
#include "SNewTempoComponent.h"

#include "SColorScheme.h"
#include "SModalDialog.h"
#include "SSoundStretchDlgBase.h"

namespace {

juce::String NewTempoBpmText(float bpm)
{
    // Whole beats only: 127.6 shows as 128.
    return juce::String(juce::roundToInt(bpm));
}

juce::String NewTempoRatioText(float ratio)
{
    // Three decimals, matching the thousandths the model works in: 1.05 shows as 1.050.
    return juce::String(ratio, 3);
}

void NewTempoSetUpCaption(juce::Component& owner, juce::Label& label, const juce::String& text,
                          juce::Justification justification, juce::Rectangle<int> bounds)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(justification);
    label.setBounds(bounds);
    owner.addAndMakeVisible(label);
}

} // namespace

SNewTempoComponent::SNewTempoComponent(SSoundStretchDlgBase* model) : m_pModel(model)
{
    setSize(kWidth, kHeight);
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    NewTempoSetUpCaption(*this, m_OriginalCaption, "Original", right, {150, 25, 60, 20});
    NewTempoSetUpCaption(*this, m_StretchCaption, "Stretch", left, {250, 25, 100, 20});
    NewTempoSetUpCaption(*this, m_BPMCaption, "BPM", left, {68, 53, 100, 20});
    NewTempoSetUpCaption(*this, m_RatioCaption, "Ratio", left, {68, 81, 100, 20});

    NewTempoSetUpCaption(*this, m_OriginalTempo, NewTempoBpmText(m_pModel->GetTempoOriginal()), right,
                         {174, 53, 36, 20});
    m_OriginalTempo.setComponentID("originalTempo");
    m_Tempo.setComponentID("tempo");
    // Three digits without sign or point limit a typed tempo to 0 through 999; an empty field
    // reads as 0.
    m_Tempo.setInputRestrictions(3, "0123456789");
    m_Tempo.setText(NewTempoBpmText(m_pModel->GetTempoStretch()), false);
    m_Tempo.setBounds(250, 52, 55, 24);
    m_Tempo.setEnabled(m_pModel->IsTempoEditable());
    m_Tempo.addListener(this);
    addAndMakeVisible(m_Tempo);

    NewTempoSetUpCaption(*this, m_OriginalRatio, NewTempoRatioText(m_pModel->GetRatioOriginal()), right,
                         {160, 81, 50, 20});
    m_OriginalRatio.setComponentID("originalRatio");
    m_Ratio.setComponentID("ratio");
    // This filter limits only which characters go in and how many; their order is checked in
    // textEditorTextChanged.
    m_Ratio.setInputRestrictions(6, "0123456789.-");
    // Set before the listener is attached, so the first refused edit already has a text to go back
    // to.
    m_LastValidRatio = NewTempoRatioText(m_pModel->GetRatioStretch());
    m_Ratio.setText(m_LastValidRatio, false);
    m_Ratio.setBounds(250, 80, 55, 24);
    m_Ratio.addListener(this);
    addAndMakeVisible(m_Ratio);

    NewTempoSetUpCaption(
        *this, m_Info,
        "The Tempo Ratio must be within the range of 0.8 - 1.2. Changing the tempo beyond 80% - 120% of "
        "the original will severely downgrade the sound quality.",
        juce::Justification::topLeft, {22, 110, 332, 52});
    m_Info.setComponentID("info");
    m_Info.setFont(juce::Font(14.0f));
    m_Info.setMinimumHorizontalScale(1.0f);

    m_Separator.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(22.0f, 167.0f, 332.0f, 1.0f)));
    // With a transparent fill only the stroke is visible, which makes the flat rectangle a line.
    m_Separator.setFill(juce::FillType(juce::Colours::transparentBlack));
    m_Separator.setStrokeFill(juce::FillType(kDarkBackgroundColor));
    m_Separator.setStrokeThickness(1.0f);
    addAndMakeVisible(m_Separator);

    NewTempoSetUpCaption(*this, m_PitchCaption, "Pitch Change Semitones:", left, {67, 183, 200, 20});
    m_Pitch.setComponentID("pitch");
    // JUCE reserves item ID 0 for no selection, so IDs are shifted by 7: -6 gets 1, 0 gets 7 and 6
    // gets 13. GetPitchSelection subtracts the same 7.
    for (int semitones = -6; semitones <= 6; ++semitones)
        m_Pitch.addItem(juce::String(semitones), semitones + 7);
    m_Pitch.setBounds(232, 182, 55, 25);
    m_Pitch.addListener(this);
    addAndMakeVisible(m_Pitch);
    // ID 7 means no pitch change. The listener is already attached, so comboBoxChanged runs later
    // from the message loop and sets the model's pitch to 0.
    m_Pitch.setSelectedId(7, juce::sendNotificationAsync);

    m_Cancel.setButtonText("Cancel");
    m_Cancel.setComponentID("cancel");
    m_Cancel.setBounds(122, 223, 80, 25);
    m_Cancel.addListener(this);
    addAndMakeVisible(m_Cancel);
    m_Save.setButtonText("Save New Tempo");
    m_Save.setComponentID("save");
    m_Save.setBounds(218, 223, 136, 25);
    m_Save.addListener(this);
    addAndMakeVisible(m_Save);
}

SNewTempoComponent::~SNewTempoComponent()
{
    // Detaches the form before its child controls are destroyed, so none of them can call back
    // into a form that is partly gone.
    m_Tempo.removeListener(this);
    m_Ratio.removeListener(this);
    m_Pitch.removeListener(this);
    m_Cancel.removeListener(this);
    m_Save.removeListener(this);
}

bool SNewTempoComponent::ShowModal(juce::Component* parent)
{
    const juce::String title = "New Tempo - " + m_pModel->GetTitle().GetJuceString();
    // The first field the model lets the user change takes the keys typed once the box is up.
    juce::TextEditor* first = m_Tempo.isEnabled() ? &m_Tempo : &m_Ratio;
    return SModalDialog::Run(*this, title, parent, first, true) == 1;
}

void SNewTempoComponent::SetStretchRatio(const juce::String& text)
{
    // Set without notification, so textEditorTextChanged does not run and the fallback text has to
    // be updated here. A text that fails the check is shown but not remembered.
    m_Ratio.setText(text, false);
    if (IsRatioText(text))
        m_LastValidRatio = text;
}

bool SNewTempoComponent::IsRatioText(const juce::String& text)
{
    // Unfinished input passes, because this runs while the user types: an empty text, "-" and "."
    // are all accepted. "1.2.3" fails at its second point and "1-2" at its minus.
    bool point = false;
    for (int i = 0; i < text.length(); ++i) {
        const juce::juce_wchar c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

void SNewTempoComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &m_Ratio)
        return;
    const juce::String text = m_Ratio.getText();
    if (IsRatioText(text)) {
        m_LastValidRatio = text;
        return;
    }
    // Put back what stood before the keystroke, with the caret where it was
    // before the refused characters went in.
    const int caret = m_Ratio.getCaretPosition() - (text.length() - m_LastValidRatio.length());
    m_Ratio.setText(m_LastValidRatio, false);
    // Example: a second point typed after "1.05" gives five characters with the caret at 5, and 5
    // - (5 - 4) = 4 is the end of the restored text.
    m_Ratio.setCaretPosition(juce::jlimit(0, m_LastValidRatio.length(), caret));
}

void SNewTempoComponent::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    EditorLeft(editor);
}

void SNewTempoComponent::textEditorFocusLost(juce::TextEditor& editor)
{
    EditorLeft(editor);
}

void SNewTempoComponent::EditorLeft(juce::TextEditor& editor)
{
    if (&editor == &m_Tempo) {
        // Only a tempo out of range is rewritten. With an original of 100, typing 150 asks for
        // ratio 1.5, the model stores 1.2 and the field shows 120.
        if (!m_pModel->SetTempoStretch(static_cast<float>(GetStretchBPM())))
            SetStretchBPM(NewTempoBpmText(m_pModel->GetTempoStretch()));
        // Refreshed for accepted tempos too, since the ratio is derived from the tempo just
        // stored.
        SetStretchRatio(NewTempoRatioText(m_pModel->GetRatioStretch()));
    } else if (&editor == &m_Ratio) {
        // An accepted ratio stays as typed. An empty field reads as 0, which is out of range and
        // comes back as the lower bound.
        if (!m_pModel->SetRatioStretch(GetStretchRatio()))
            SetStretchRatio(NewTempoRatioText(m_pModel->GetRatioStretch()));
        SetStretchBPM(NewTempoBpmText(m_pModel->GetTempoStretch()));
    }
}

void SNewTempoComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &m_Pitch)
        m_pModel->SetPitch(GetPitchSelection());
}

void SNewTempoComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_Save)
        EndModal(1);
    else if (button == &m_Cancel)
        EndModal(0);
}

void SNewTempoComponent::EndModal(int result)
{
    // Outside a dialog window there is no modal state to end, and the buttons do nothing.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}
