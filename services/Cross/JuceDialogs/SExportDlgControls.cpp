/*
 * Holds what the export dialogs have in common: setting up controls, filling combo boxes,
 * translating between enum values and item ids, and running and ending the modal loop. The set-up
 * functions attach controls that the dialog owns to it and register it as their listener. Item ids
 * are the enum value plus one throughout, so the fill functions, SelectValue and SelectedValue
 * must keep to the same offset. EndDialog, called from a button handler, supplies the result for
 * which RunModal is waiting.
 */
#include "SExportDlgControls.h"

#include "SImage.h"
#include "SModalDialog.h"
#include "SStringPak.h"

namespace SExportDlgControls {

void SetUpLabel(juce::Component& parent, juce::Label& label, const juce::String& id, const juce::String& text,
                juce::Rectangle<int> bounds, bool rightJustified)
{
    label.setComponentID(id);
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(rightJustified ? juce::Justification::centredRight : juce::Justification::centredLeft);
    // Without a border the text starts at the edge of the given bounds, so the dialogs'
    // coordinates hold for the text itself.
    label.setBorderSize({});
    // A scale of 1 keeps JUCE from squeezing a long text to fit the label.
    label.setMinimumHorizontalScale(1.0f);
    label.setBounds(bounds);
    parent.addAndMakeVisible(label);
}

void SetUpComboBox(juce::Component& parent, juce::ComboBox& box, const juce::String& id, juce::Rectangle<int> bounds,
                   juce::ComboBox::Listener* listener)
{
    box.setComponentID(id);
    box.setBounds(bounds);
    box.addListener(listener);
    parent.addAndMakeVisible(box);
}

void SetUpCheckBox(juce::Component& parent, juce::DrawableButton& box, const juce::String& id,
                   juce::Rectangle<int> bounds, juce::Button::Listener* listener)
{
    box.setComponentID(id);
    SImage::SetupCheckboxImages(box);
    box.setBounds(bounds);
    box.addListener(listener);
    parent.addAndMakeVisible(box);
}

void SetUpButton(juce::Component& parent, juce::TextButton& button, const juce::String& id, const juce::String& text,
                 juce::Rectangle<int> bounds, juce::Button::Listener* listener)
{
    button.setComponentID(id);
    button.setButtonText(text);
    button.setBounds(bounds);
    button.addListener(listener);
    parent.addAndMakeVisible(button);
}

void FillMarkerResolutions(juce::ComboBox& box, const SStringPak& strings)
{
    box.addItem(strings.GetJuceString("MARKERS_BEAT"), kExportMarkersBeat + 1);
    box.addItem(strings.GetJuceString("MARKERS_STRONG_BEAT"), kExportMarkersStrongBeat + 1);
    box.addItem(strings.GetJuceString("MARKERS_BLOCK"), kExportMarkersBlock + 1);
    box.addItem(strings.GetJuceString("MARKERS_SECTION"), kExportMarkersSection + 1);
    box.addItem(strings.GetJuceString("MARKERS_FILE"), kExportMarkersFile + 1);
    box.setSelectedId(kExportMarkersSection + 1, juce::dontSendNotification);
}

// The platform tag decides two of the items: Final Cut is offered for MAC and Vegas for WIN. A
// stored target without an item here leaves the box empty when SelectValue loads it.
void FillMarkerTargets(juce::ComboBox& box, const SStringPak& strings, const SString& platformTag)
{
    box.addItem(strings.GetJuceString("TARGET_ADOBE_PREMIERE"), kExportMarkerTargetPremiere + 1);
    if (platformTag == SString(u"MAC"))
        box.addItem(strings.GetJuceString("TARGET_FCPX"), kExportMarkerTargetFCPX + 1);
    box.addItem(strings.GetJuceString("TARGET_AVID_MC"), kExportMarkerTargetAvid + 1);
    if (platformTag == SString(u"WIN"))
        box.addItem(strings.GetJuceString("TARGET_SONY_VEGAS"), kExportMarkerTargetVegas + 1);
    box.setSelectedId(kExportMarkerTargetPremiere + 1, juce::dontSendNotification);
}

void FillQualities(juce::ComboBox& box, const SStringPak& strings)
{
    box.addItem(strings.GetJuceString("COMBO_AUDIO_CD"), kExportQuality44k + 1);
    box.addItem(strings.GetJuceString("COMBO_DV"), kExportQuality48k + 1);
    // Id 1 has no item: the box shows nothing until the settings are loaded.
    box.setSelectedId(1, juce::dontSendNotification);
}

void FillFileTypes(juce::ComboBox& box)
{
    box.addItem("AIFF", kExportFileAIFF + 1);
    box.addItem("WAVE", kExportFileWAV + 1);
    box.setSelectedId(kExportFileWAV + 1, juce::dontSendNotification);
}

// JUCE keeps id 0 for "nothing selected", hence the offset: value 0 becomes id 1. No notification
// is sent, so loading a value does not call the dialog's handlers.
void SelectValue(juce::ComboBox& box, int32_t value)
{
    box.setSelectedId(value + 1, juce::dontSendNotification);
}

// An empty box has id 0 and gives -1, which is no enum value; callers test for id 0 first.
int32_t SelectedValue(const juce::ComboBox& box)
{
    return box.getSelectedId() - 1;
}

// The modal loop belongs to the enclosing window, so the result goes there; content outside a
// DialogWindow makes this do nothing.
void EndDialog(juce::Component& content, ExportBoxResult result)
{
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(result);
}

ExportBoxResult RunModal(juce::Component& content, const juce::String& title, juce::Button& exportButton)
{
    // Stays null when no component is on the desktop; otherwise the first one serves as the
    // parent.
    juce::Component* mainWindow = nullptr;
    if (juce::Desktop::getInstance().getNumComponents() > 0)
        mainWindow = juce::Desktop::getInstance().getComponent(0);
    const int result = SModalDialog::Run(content, title, mainWindow, &exportButton);
    // Any result other than Export counts as cancelled, so a window closed in another way cannot
    // start an export.
    return result == kExportBoxExport ? kExportBoxExport : kExportBoxCancelled;
}

} // namespace SExportDlgControls
