// The right-hand side of the bin panel: the blocks or sections of the file
// selected in the bin's file table, as a grid of tiles.
//
// SBlocksGrid shows one cell per element of the file's own track (one per
// block of a cue, one for a plain file); SSectionsGrid one cell per section,
// a run of blocks that begins with a section start. Each grid keeps its own
// selection, a closed range of cell indices (both -1 for none), across
// switches between the two. Cell data points into the file's track (blocks)
// or into the sections grid's own records (sections), so both are rebuilt
// whenever the grid is given its file again.
//
// SBinBlocksComponent: the header (file, start, length of the selection or
// of the file), the two grids on one place, and the "Blocks" and "Sections"
// radio buttons. It inserts the selected blocks into the active project as a
// new track at its playhead, and drags them onto a timeline: the dragged
// track is held by the drag description (shared pointer) and freed when the
// drag ends, dropped or not. One drag starts per mouse press.
//
// The cells are drawn by DrawBlockCell (SBinBlockCells.cpp): the tile takes
// the table's mismatch colour when the first element selected on the active
// project's timeline is a block of the same cue and the last one cannot take
// this block. Interface thread only.
#pragma once

#include "SElementBase.h"
#include "SGridComponent.h"
#include "SRect.h"
#include "SString.h"
#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SBinBlocksComponent;
class SBinTableComponent;
class SDraw;
class SSeqTrack;
class SSoundFile;

// One run of blocks of a cue; block indices count from 0.
struct SBinSection {
    SString name;
    int firstBlock = 0;
    int lastBlock = 0;
    STime start;
    STime end;
};

class SBlocksGrid : public SGridComponent {
public:
    explicit SBlocksGrid(SBinBlocksComponent* owner);
    ~SBlocksGrid() override;

    virtual void Clear();
    virtual void SetSoundFile(SSoundFile* file);
    SSoundFile* GetSoundFile() const { return m_file; }
    int GetSelFirst() const { return m_selFirst; }
    int GetSelLast() const { return m_selLast; }
    // Selects first..last (clamped to no selection when first < 0).
    void SetSelection(int first, int last);

    void DrawCell(juce::Graphics& g, int column, int row, SGridCell* cell) override;
    void OnMouseDownInCell(const juce::MouseEvent& e, int column, int row, SGridCell* cell) override;
    void OnMouseUpInCell(const juce::MouseEvent& e, int column, int row, SGridCell* cell) override;
    void OnDoubleClickInCell(const juce::MouseEvent& e, int column, int row, SGridCell* cell) override;
    void OnDragInCell(const juce::MouseEvent& e, int column, int row, SGridCell* cell) override;
    void ShowCellMenu();

    // Whether the last element selected on the active project's timeline
    // (all on one track) takes the element; false without a selection.
    static bool CanApplyToSelection(SElementBase* element);
    // Whether the first element selected on the active project's timeline
    // (all on one track) is a block of the element's cue.
    static bool IsSelectionSameBlockedFile(SElementBase* element);

protected:
    SBinBlocksComponent* m_owner;
    SSoundFile* m_file = nullptr;
    int m_selFirst = -1;
    int m_selLast = -1;
};

class SSectionsGrid : public SBlocksGrid {
public:
    static constexpr int kCellWidth = 160;
    static constexpr int kCellHeight = 50;

    explicit SSectionsGrid(SBinBlocksComponent* owner);

    void Clear() override;
    void SetSoundFile(SSoundFile* file) override;
    void DrawCell(juce::Graphics& g, int column, int row, SGridCell* cell) override;

    const std::vector<SBinSection>& GetSections() const { return m_sections; }
    // The sections of the file: one for a file without blocking, none for a
    // blocking without blocks.
    static std::vector<SBinSection> BuildSections(SSoundFile* file);

private:
    std::vector<SBinSection> m_sections;
};

class SBinBlocksComponent : public juce::Component, public juce::Button::Listener {
public:
    static constexpr juce::uint32 kStripColour = 0xFF343434;
    static constexpr int kRadioGroup = 10;

    explicit SBinBlocksComponent(SBinTableComponent* table);
    ~SBinBlocksComponent() override;

    void SetSoundFile(SSoundFile* file);
    SSoundFile* GetSoundFile() const { return m_file; }
    void GetSelectedBlockRange(int& first, int& last) const;
    int GetNumSelected() const;
    void SelectAll();
    void InsertSelectionToTimeline();
    void ShowBlocks();
    void ShowSections();
    bool IsShowingBlocks() const { return m_showBlocks; }
    void UpdateInfo(int first, int last);
    // Starts one drag per mouse press of the cells first..last of the shown
    // grid (sections mapped to their blocks).
    void StartDrag(int first, int last, juce::Component* source);
    void EndDrag() { m_dragging = false; }
    bool IsDragging() const { return m_dragging; }
    SBinTableComponent* GetTable() const { return m_table; }

    SBlocksGrid& GetBlocksGrid() { return m_blocksGrid; }
    SSectionsGrid& GetSectionsGrid() { return m_sectionsGrid; }
    juce::Label& GetFileLabel() { return m_fileLabel; }
    juce::Label& GetStartLabel() { return m_startLabel; }
    juce::Label& GetLengthLabel() { return m_lengthLabel; }
    juce::DrawableButton& GetBlocksButton() { return m_blocksButton; }
    juce::DrawableButton& GetSectionsButton() { return m_sectionsButton; }

    void buttonClicked(juce::Button* button) override;
    void resized() override;

    // A new track (owned by the caller) of copies of the blocks first..last
    // of the file's track; null when there are none.
    SSeqTrack* MakeTrackOfBlocks(int first, int last) const;

private:
    SBlocksGrid& ShownGrid() { return m_showBlocks ? m_blocksGrid : m_sectionsGrid; }
    const SBlocksGrid& ShownGrid() const { return m_showBlocks ? m_blocksGrid : m_sectionsGrid; }

    SBinTableComponent* m_table;
    SSoundFile* m_file = nullptr;
    bool m_showBlocks = true;
    bool m_dragging = false;
    juce::DrawableRectangle m_headerBackground;
    juce::Label m_fileLabel;
    juce::Label m_startLabel;
    juce::Label m_lengthLabel;
    SBlocksGrid m_blocksGrid;
    SSectionsGrid m_sectionsGrid;
    juce::DrawableRectangle m_footerBackground;
    juce::DrawableButton m_blocksButton{"Blocks", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_sectionsButton{"Sections", juce::DrawableButton::ImageFitted};
};

// One tile of the blocks or sections grid: waveform and name of the first
// element, its beginning mark, the last element's ending mark and, when
// selected, the outline.
void DrawBlockCell(SDraw& d, const SRect& tile, SElementBase* first, SElementBase* last, bool selected);
// The first element's waveform across the tile, once its summary is loaded.
void DrawCellWaveform(SDraw& d, const SRect& tile, SElementBase* element, bool selected);
