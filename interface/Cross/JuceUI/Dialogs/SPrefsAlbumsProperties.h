// SPrefsAlbumsProperties: the properties window of one music library: its
// name, description and cues ("selections") with an icon each and whether the
// cue is on the local drive. Selected cues are copied from their disc or
// source folder to the drive, or their local files removed, by the library
// manager. The Albums page opens it modally, without a loop of its own (it
// opens from a click): the window owns it and destroys it when it closes.
//
// The list is reloaded on every library-changed, disc and cart message while
// the window exists, and after each copy or removal it started. Rows keep the
// library manager's order.
//
// User-interface thread only; the modal loop keeps delivering broadcasts.
#pragma once

#include "SCueInfo.h"
#include "SLibraryInfo.h"
#include "SMessageListener.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SPrefsAlbumsProperties : public SMessageListener,
                               public juce::Component,
                               public juce::Button::Listener,
                               public juce::TableListBoxModel {
public:
    SPrefsAlbumsProperties();
    ~SPrefsAlbumsProperties() override;

    // Copies the record and shows its name, description and cues.
    void SetLibrary(const SLibraryInfo& library);
    // Opens the properties in a modal window, centred around the component,
    // and returns; "Done" or the close button ends the window, which then
    // deletes them.
    static void Open(std::unique_ptr<SPrefsAlbumsProperties> properties, juce::Component* centreAround,
                     const juce::String& title);

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    void selectedRowsChanged(int lastRowSelected) override;

    void buttonClicked(juce::Button* button) override;
    void resized() override;

    const SLibraryInfo& GetLibrary() const { return m_Library; }
    const std::vector<SCueInfo>& GetCues() const { return m_Cues; }
    juce::Label& GetHeading() { return m_Heading; }
    juce::Label& GetSummary() { return m_Summary; }
    juce::TableListBox& GetTable() { return m_Table; }
    juce::Button& GetRemoveButton() { return m_Remove; }
    juce::Button& GetCopyButton() { return m_Copy; }
    juce::Button& GetDoneButton() { return m_Done; }

protected:
    bool OnLibrariesChanged(const SBitFlags& flags) override;
    bool OnCDMounted() override;
    bool OnCDDismounted() override;
    bool OnCartChanged() override;

private:
    void LoadSelections();
    void SetupItem(int row);
    void OnCopySelectionButton();
    void OnRemoveSelectionButton();
    std::vector<SCueInfo> SelectedCues() const;

    SLibraryInfo m_Library;
    std::vector<SCueInfo> m_Cues;
    std::unique_ptr<SStringPak> m_pStrings;
    juce::Label m_Heading;
    juce::Label m_DescriptionTitle;
    juce::DrawableRectangle m_Separator;
    juce::Label m_Description;
    juce::TableListBox m_Table;
    juce::Label m_Summary;
    juce::TextButton m_Remove{"Remove Selection"};
    juce::TextButton m_Copy{"Copy Selection to Drive"};
    juce::TextButton m_Done{"Done"};
};
