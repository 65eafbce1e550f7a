// SSelectionInfoHitFileDlg: the inspector's page of a single hit (a short
// sound effect placed as a block element): another hit is picked by folder
// and file from the sound-file manager's hit-file index, and the hit's
// volume is set on a slider with its level in decibels. Changes go to the
// document's command controller; filling the page changes nothing.
//
// The volume slider's position is the square root of the level (SVolumeConv),
// as in the layer table. The element is shared, the document not owned.
// Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SMenuItemInfo.h"
#include "SString.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class STNRProjectController;

class SSelectionInfoHitFileDlg : public juce::Component,
                                 public juce::ComboBox::Listener,
                                 public juce::Slider::Listener,
                                 public juce::ListBoxModel {
public:
    SSelectionInfoHitFileDlg();
    ~SSelectionInfoHitFileDlg() override;

    // Shows a hit (a block element); anything else, or no document, is
    // forgotten and the controls stay as they were.
    void SetElement(const SElementPtr& element, STNRProjectController* document);
    // Forgets the element and the document; the controls keep what they show.
    void Reset();
    const SElementPtr& GetElement() const { return m_pElement; }

    // The folder choice from the hit-file index, the folder selected.
    void FillFolders(const SString& folder);
    // The folder's hit files; the row of the title selected (none: no row).
    void FillFiles(const SString& folder, const SString& title);
    const std::vector<SMenuItemInfo>& GetFileEntries() const { return m_Files; }

    juce::ComboBox& GetFolderChoice() { return m_Folder; }
    juce::ListBox& GetFileList() { return m_FileList; }
    juce::Slider& GetVolumeSlider() { return m_Volume; }
    juce::Label& GetDecibelLabel() { return m_Decibels; }

    void resized() override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    // ---- juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;

private:
    void RowChosen(int row);

    SElementPtr m_pElement;
    STNRProjectController* m_pDocument = nullptr;
    std::vector<SMenuItemInfo> m_Files;

    juce::Label m_Title{{}, "Hit File"};
    juce::ComboBox m_Folder;
    juce::ListBox m_FileList{{}, this};
    juce::Label m_VolumeLabel{{}, "Volume"};
    juce::Slider m_Volume;
    juce::Label m_Decibels{{}, "0.0 dB"};
};
