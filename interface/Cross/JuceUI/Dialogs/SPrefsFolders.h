// SPrefsFolders: the preferences page of the program's folders: the common
// data folder (shown read-only, opened in the desktop's file manager on
// "Browse") and the table of storage locations of library sound files that
// the library manager keeps, with buttons to add a folder, remove one and make
// one the destination of new files.
//
// Additions and removals go to the library manager at once; the working
// library file is rebuilt once, when the page is hidden after at least one of
// them (several changes while the page shows cost one rebuild).
//
// User-interface thread only, the rebuild included.
#pragma once

#include "SFileSpec.h"
#include "SLocationInfo.h"
#include "SPrefsPanelBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SPrefsFolders : public SPrefsPanelBase, public juce::Button::Listener, public juce::TableListBoxModel {
public:
    SPrefsFolders();
    ~SPrefsFolders() override;

    void PanelDisplayed() override;
    void PanelHidden() override;
    void RefreshFolderTable();

    void buttonClicked(juce::Button* button) override;
    void OnBrowseClicked();
    void OnAddClicked();
    void OnRemoveClicked();
    void OnSetCopyDestinationClicked();

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    juce::String getCellTooltip(int row, int columnId) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void resized() override;

    // The image file name that stands for the location in the icon column.
    static juce::String IconNameOf(const SLocationInfo& location);

    const std::vector<SLocationInfo>& GetLocations() const { return m_Locations; }
    bool AreLocationsChanged() const { return m_bLocationsChanged; }
    juce::TableListBox& GetTable() { return m_Table; }
    juce::TextEditor& GetCommonPath() { return m_CommonPath; }
    juce::Button& GetAddButton() { return m_Add; }
    juce::Button& GetRemoveButton() { return m_Remove; }
    juce::Button& GetCopyDestinationButton() { return m_CopyDestination; }

private:
    bool IsValidRow(int row) const { return row >= 0 && static_cast<size_t>(row) < m_Locations.size(); }

    std::unique_ptr<SStringPak> m_pStrings;
    SFileSpec m_CommonFolder;
    std::vector<SLocationInfo> m_Locations;
    juce::Label m_CommonHeading;
    juce::Label m_CommonText;
    juce::TextEditor m_CommonPath;
    juce::TextButton m_Browse{"Browse"};
    juce::Label m_SoundHeading;
    juce::Label m_SoundText;
    juce::TableListBox m_Table;
    juce::TextButton m_Add;
    juce::TextButton m_Remove;
    juce::TextButton m_CopyDestination;
    bool m_bLocationsChanged = false;
};
