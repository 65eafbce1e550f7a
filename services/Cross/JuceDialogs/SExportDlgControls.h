// SExportDlgControls: what the export dialogs share: their captions, combo
// boxes, check boxes and buttons set up one way, the choice lists they offer
// (marker resolutions, marker targets of this platform, sound formats, file
// types) and the modal run that gives the dialog's answer.
//
// A combo box of these dialogs holds the value of a settings field plus one as
// its item id, so "nothing selected" (id 0) never stands for a value.
//
// Children carry component IDs for tests and scripted runs (given by the
// dialogs). User-interface thread only.
#pragma once

#include "SExportSettings.h"
#include "SString.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SStringPak;

namespace SExportDlgControls {

// A caption at fixed bounds; right-justified when asked.
void SetUpLabel(juce::Component& parent, juce::Label& label, const juce::String& id, const juce::String& text,
                juce::Rectangle<int> bounds, bool rightJustified = false);
void SetUpComboBox(juce::Component& parent, juce::ComboBox& box, const juce::String& id, juce::Rectangle<int> bounds,
                   juce::ComboBox::Listener* listener);
// A toggle with the system's check-box pictures.
void SetUpCheckBox(juce::Component& parent, juce::DrawableButton& box, const juce::String& id,
                   juce::Rectangle<int> bounds, juce::Button::Listener* listener);
void SetUpButton(juce::Component& parent, juce::TextButton& button, const juce::String& id, const juce::String& text,
                 juce::Rectangle<int> bounds, juce::Button::Listener* listener);

// Beat, strong beat, block, section, file.
void FillMarkerResolutions(juce::ComboBox& box, const SStringPak& strings);
// The editors the markers can be written for on the platform the tag names:
// FCPX only on "MAC", the chunk markers' editor only on "WIN".
void FillMarkerTargets(juce::ComboBox& box, const SStringPak& strings, const SString& platformTag);
// Audio CD (44.1 kHz) and DV (48 kHz).
void FillQualities(juce::ComboBox& box, const SStringPak& strings);
// AIFF listed first, then WAVE.
void FillFileTypes(juce::ComboBox& box);

// Selects the item that stands for the value, without notification; a value
// without an item leaves the box showing nothing.
void SelectValue(juce::ComboBox& box, int32_t value);
// The value of the selected item: its id minus one.
int32_t SelectedValue(const juce::ComboBox& box);

// Ends the modal loop of the dialog window around the component with the
// answer; nothing when there is none.
void EndDialog(juce::Component& content, ExportBoxResult result);

// Shows the content modally with the title, centred over the main window (the
// first component on the desktop), as every dialog window of the system is
// shown, the export button holding the keyboard (Return exports); Export when
// the loop ended with 1, else Cancelled.
ExportBoxResult RunModal(juce::Component& content, const juce::String& title, juce::Button& exportButton);

} // namespace SExportDlgControls
