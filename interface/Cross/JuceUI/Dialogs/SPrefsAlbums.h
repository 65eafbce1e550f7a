// SPrefsAlbums: the preferences page of the music libraries ("albums") the
// user owns, with how much of each is copied to the local drive, and four
// actions: add the libraries found on the drives, remove a library, and open
// the properties window of a library or of the single cues bought one by one.
// All library work is the library manager's; the page only shows its records
// and calls it, and writes no setting.
//
// The list is reloaded at each display and on every library, disc-mounted or
// disc-removed message that arrives while the page is in the open dialog;
// while it is not, messages are ignored (the next display reloads anyway).
// Rows sort stably by the header's column: names by UTF-16 code unit (capitals
// first), the copied-to-drive texts "No", "Partial", "Yes" as texts.
//
// User-interface thread only; the timer fires there.
#pragma once

#include "SLibraryInfo.h"
#include "SMessageListener.h"
#include "SPrefsPanelBase.h"
#include "SStringPak.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SPrefsAlbums : public SPrefsPanelBase,
                     public SMessageListener,
                     public juce::Button::Listener,
                     public juce::TableListBoxModel,
                     public juce::Timer {
public:
    SPrefsAlbums();
    ~SPrefsAlbums() override;

    void PanelDisplayed() override;
    // A folder or drive whose library is added shortly after the next display.
    void SetLibraryAddPath(const SString& path) { m_PathToAdd = path; }

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellDoubleClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void sortOrderChanged(int columnId, bool forwards) override;

    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;
    void resized() override;

    const std::vector<SLibraryInfo>& GetLibraries() const { return m_Libraries; }
    const SLibraryInfo& GetSinglesLibrary() const { return m_Singles; }
    juce::TableListBox& GetTable() { return m_Table; }
    juce::Button& GetAddButton() { return m_Add; }
    juce::Button& GetRemoveButton() { return m_Remove; }
    juce::Button& GetSinglesButton() { return m_SinglesButton; }
    juce::Button& GetMoreInfoButton() { return m_MoreInfo; }

    static bool SortName(const SLibraryInfo& a, const SLibraryInfo& b);
    static bool SortNameReverse(const SLibraryInfo& a, const SLibraryInfo& b);
    static bool SortAvailable(const SLibraryInfo& a, const SLibraryInfo& b);
    static bool SortAvailableReverse(const SLibraryInfo& a, const SLibraryInfo& b);

protected:
    bool OnLibrariesChanged(const SBitFlags& flags) override;
    bool OnCDMounted() override;
    bool OnCDDismounted() override;

private:
    void LoadLibraryList(const SString& nameToSelect);
    int FindItem(const SString& name) const;
    void SetButtonStates();
    void OnAddAlbum();
    void OnRemoveAlbum();
    void OnListAlbumTracks();
    void OnListSingles();
    void ShowProperties(const SLibraryInfo& library);

    std::vector<SLibraryInfo> m_Libraries;
    SLibraryInfo m_Singles;
    SString m_PathToAdd;
    std::unique_ptr<SStringPak> m_pStrings;
    juce::Label m_Title;
    juce::DrawableRectangle m_Separator;
    juce::Label m_Body;
    juce::TableListBox m_Table;
    juce::TextButton m_Add{"Add..."};
    juce::TextButton m_Remove{"Remove..."};
    juce::TextButton m_SinglesButton{"Singles..."};
    juce::TextButton m_MoreInfo{"More Info..."};
};
