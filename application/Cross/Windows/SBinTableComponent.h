// SBinTableComponent: the bin's file table, its button strip and popup menu,
// and the bin's own player.
//
// The rows are a copy of the sound-file manager's bin list taken at the last
// RefreshFiles; a row's file stays alive through its shared pointer until
// the next refresh. The player is a private project (of the music-search
// kind, never shown in a tab) with its own project controller: announced as
// an opened document at construction, it gets an engine session of its own,
// so the bin plays apart from the document tabs. The main window's control
// bar drives it through the STransportInterface (player 1) while the bin has
// the panel focus; the main window's tick gives its engine its periodic work
// (SBinComponent::OnPeriodic).
//
// With one row selected the file goes into the player (a cue as its blocks,
// a plain file whole) and into the blocks view beside the table; with none
// or several the blocks view is empty. Inserting goes to the active project
// (one is opened when there is none), at its playhead. Dragging a single row
// drags its sound file.
//
// Interface thread only.
#pragma once

#include "SProjectController.h"
#include "SProjectData.h"
#include "SSoundFile.h"
#include "STransportInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SBinBlocksComponent;
class SCommandController;
class SSoundController;

class SBinTableComponent : public STransportInterface,
                           public juce::Component,
                           public juce::TableListBoxModel,
                           public juce::Button::Listener {
public:
    enum eColumn : int { kColumnIcon = 1, kColumnName = 2, kColumnLength = 3 };
    // Popup-menu variants.
    enum eMenu : int { kMenuRows = 0, kMenuCells = 1, kMenuFull = 2 };
    // Popup-menu items.
    enum eMenuItem : int {
        kItemInsert = 1,
        kItemShowFile = 2,
        kItemEditFile = 3,
        kItemClose = 4,
        kItemImport = 5,
        kItemSelectUnused = 6
    };
    static constexpr int kStripHeight = 35;
    static constexpr juce::uint32 kStripColour = 0xFF343434;

    explicit SBinTableComponent(SBinBlocksComponent* blocksView);
    ~SBinTableComponent() override;

    bool HasFiles() const { return !m_files.empty(); }
    int GetNumFiles() const { return int(m_files.size()); }
    int GetNumSelectedRows() const;
    bool HasSelectedRows() const { return GetNumSelectedRows() > 0; }
    SSoundFile* GetFirstSelectedFile() const;
    bool GetSelectedFiles(SSoundFileVector& files) const;
    void SelectFile(SSoundFile* file);
    const SSoundFileVector& GetFiles() const { return m_files; }

    void RefreshFiles();
    void UpdateButtons();
    void UpdateTabTitle();
    void LoadSelectionIntoPlayer();
    void PlayFromSelection();
    void InsertToTimeline();
    void InsertSelectedFilesToTimeline();
    void EditSelectedFile();
    void RemoveSelectedFiles();
    void SelectUnusedFiles();
    void ShowSelectedFileInFolder();
    void SelectAllOrShow();
    static void ImportAudio();
    // Shows the menu of that variant at the mouse and runs the choice.
    void ShowContextMenu(int variant);
    // The menu of that variant, with its items enabled as they stand.
    juce::PopupMenu MakeContextMenu(int variant) const;
    void PerformMenuItem(int item);

    // The private player.
    SProjectData& GetProject() { return m_project; }
    SProjectController& GetProjectController() { return m_projectController; }
    SCommandController* GetCommands() const { return m_projectController.GetCommandController(); }
    SSoundController* GetSound() const { return m_projectController.GetSoundController(); }
    juce::TableListBox& GetList() { return m_list; }
    juce::DrawableButton& GetAddButton() { return m_addButton; }
    juce::DrawableButton& GetRemoveButton() { return m_removeButton; }
    juce::DrawableButton& GetShowButton() { return m_showButton; }
    juce::DrawableButton& GetSelectUnusedButton() { return m_selectUnusedButton; }
    juce::DrawableButton& GetInsertButton() { return m_insertButton; }

    // ---- Transport (player 1)
    void Play(bool fromStart) override;
    void TogglePlay(bool fromStart) override;
    void Stop() override;
    void GoToPrevious() override;
    void GoToNext() override;
    void SetVolume(float volume) override;
    void GetTransportState(bool& isPlaying, bool& canPlay, STime& time) override;
    float GetVolume() override;
    SJuceSoundEngine* GetSoundEngine() override;

    // ---- Table, buttons and layout
    int getNumRows() override { return int(m_files.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent& e) override;
    void backgroundClicked(const juce::MouseEvent& e) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    void buttonClicked(juce::Button* button) override;
    void resized() override;

private:
    void StopPlayer();
    void SelectOnlyRow(int row);
    void AddButton(juce::DrawableButton& button, int firstImage, const juce::String& tooltip);

    SBinBlocksComponent* m_blocksView;
    SSoundFileVector m_files;
    SProjectData m_project{SProjectData::kTempestoProject};
    SProjectController m_projectController{&m_project};
    juce::TableListBox m_list;
    juce::DrawableRectangle m_buttonStrip;
    juce::DrawableButton m_addButton{"Add File", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_removeButton{"Remove File", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_showButton{"Show File", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_selectUnusedButton{"Select Unused Files", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_insertButton{"Insert Blocks", juce::DrawableButton::ImageFitted};
};
