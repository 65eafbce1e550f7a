// The bin's blocks view and its two grids: files, selections, the header,
// inserting and dragging. The drawing of the cells is SBinBlockCells.cpp.
#include "SBinBlocksComponent.h"

#include "SApplicationController.h"
#include "SBinTableComponent.h"
#include "SBlockInfo.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SCommandController.h"
#include "SCueBlockingInfo.h"
#include "SDragDropContainer.h"
#include "SImage.h"
#include "SProjectController.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "STimeParser.h"

#include <memory>
#include <utility>

namespace {
SString BinBlocksTimeText(const STime& time)
{
    return STimeParser::GetString(time, STimeParser::kFramesDefault, false, false);
}

juce::String BinBlocksNumber(int n)
{
    return juce::String(n);
}
} // namespace

// ---- Blocks grid ---------------------------------------------------------------------

SBlocksGrid::SBlocksGrid(SBinBlocksComponent* owner) : m_owner(owner) {}

SBlocksGrid::~SBlocksGrid() = default;

// Also the last step of SSectionsGrid::Clear, so emptying either grid drops its selection and
// resets the owner's header.
void SBlocksGrid::Clear()
{
    m_file = nullptr;
    SetNumCells(0);
    m_selFirst = m_selLast = -1;
    repaint();
    if (m_owner != nullptr)
        m_owner->UpdateInfo(-1, -1);
}

void SBlocksGrid::SetSoundFile(SSoundFile* file)
{
    if (file == nullptr || file->GetTrack() == nullptr) {
        Clear();
        return;
    }
    m_file = file;
    const SSeqTrackEdit* track = file->GetTrack();
    const unsigned int count = track->GetNumElements();
    SetNumCells(count);
    // Cell i holds a plain pointer to element i of the track, so a cell's index is also the
    // block's index. The cells own nothing: when the track's elements are replaced, the grid has
    // to be set again.
    for (unsigned int i = 0; i < count; ++i)
        SetCellData(i, track->GetElements()[i].get());
    m_selFirst = m_selLast = -1;
    repaint();
    if (m_owner != nullptr)
        m_owner->UpdateInfo(-1, -1);
}

// Takes an inclusive range of cell indices; one that does not fit clears the selection instead of
// being trimmed. With 5 cells, 0 to 4 is accepted and 0 to 5 selects nothing. The owner's header
// is not updated here, so the caller does that.
void SBlocksGrid::SetSelection(int first, int last)
{
    const int count = int(GetNumCells());
    if (first < 0 || last < first || last >= count) {
        m_selFirst = m_selLast = -1;
    } else {
        m_selFirst = first;
        m_selLast = last;
    }
    repaint();
    GetContent().repaint();
}

void SBlocksGrid::OnMouseDownInCell(const juce::MouseEvent& e, int, int, SGridCell* cell)
{
    if (cell == nullptr)
        return;
    const int index = int(cell->GetIndex());
    const bool popup = e.mods.isPopupMenu();
    // Shift extends from the present first cell, or from cell 0 when nothing is selected. With 2
    // to 4 selected, a shift-click on 6 gives 2 to 6, and one on 1 gives 2 and 1, swapped to 1 and
    // 2. The clicked cell is then the first, so the next shift-click extends from 1.
    if (e.mods.isShiftDown()) {
        if (m_selFirst < 0)
            m_selFirst = 0;
        m_selLast = index;
        if (index < m_selFirst)
            std::swap(m_selFirst, m_selLast);
    } else if (m_selFirst >= 0 && index >= m_selFirst && index <= m_selLast) {
        // A press inside the selection leaves it as it is, so that a drag can carry several cells
        // and a menu applies to all of them.
        if (popup)
            ShowCellMenu();
        return;
    } else {
        m_selFirst = m_selLast = index;
    }
    GetContent().repaint();
    // The selection and the header are brought up to date before the menu opens on them.
    if (m_owner != nullptr)
        m_owner->UpdateInfo(m_selFirst, m_selLast);
    if (popup)
        ShowCellMenu();
}

void SBlocksGrid::OnMouseUpInCell(const juce::MouseEvent&, int, int, SGridCell*)
{
    if (m_owner != nullptr)
        m_owner->EndDrag();
}

void SBlocksGrid::OnDoubleClickInCell(const juce::MouseEvent&, int, int, SGridCell*)
{
    if (m_owner != nullptr && m_owner->GetTable() != nullptr)
        m_owner->GetTable()->PlayFromSelection();
}

void SBlocksGrid::OnDragInCell(const juce::MouseEvent& e, int, int, SGridCell* cell)
{
    // A right-button drag is no drag of blocks.
    if (m_owner == nullptr || e.mods.isPopupMenu() || m_selFirst < 0)
        return;
    // Drag events keep coming while the mouse moves; StartDrag lets only the first one through.
    // The indices are those of this grid, sections included, and StartDrag turns them into blocks.
    m_owner->StartDrag(m_selFirst, m_selLast, cell);
}

void SBlocksGrid::ShowCellMenu()
{
    SBinTableComponent* table = m_owner != nullptr ? m_owner->GetTable() : nullptr;
    if (table == nullptr)
        return;
    // A press on a cell has already selected something when it gets here, so it leads to the cells
    // menu.
    if (m_selFirst < 0) {
        table->ShowContextMenu(SBinTableComponent::kMenuFull);
        return;
    }
    table->ShowContextMenu(SBinTableComponent::kMenuCells);
}

// ---- Sections grid -------------------------------------------------------------------

SSectionsGrid::SSectionsGrid(SBinBlocksComponent* owner) : SBlocksGrid(owner)
{
    SetCellSize(kCellWidth, kCellHeight, 6, 6);
}

void SSectionsGrid::Clear()
{
    m_sections.clear();
    SBlocksGrid::Clear();
}

// Splits the file's blocks into runs that begin at a section start. The blocking counts its blocks
// from 1, while firstBlock and lastBlock count from 0, as the track's elements do.
std::vector<SBinSection> SSectionsGrid::BuildSections(SSoundFile* file)
{
    std::vector<SBinSection> sections;
    if (file == nullptr)
        return sections;
    SCueBlockingInfo* blocking = file->GetBlocking();
    // Without a blocking the file is one section under its display name, with the times of the
    // track's first element, if there is one.
    if (blocking == nullptr) {
        SBinSection whole;
        whole.name = file->GetDisplayName();
        const SSeqTrackEdit* track = file->GetTrack();
        if (track != nullptr && track->GetNumElements() > 0) {
            whole.start = track->GetElements()[0]->GetStart();
            whole.end = track->GetElements()[0]->GetEnd();
        }
        sections.push_back(whole);
        return sections;
    }
    // A blocking without blocks has no sections.
    const uint32_t count = blocking->GetNumBlocks();
    if (count == 0)
        return sections;
    // Block 1 opens a section whether or not it is marked as a section start, so blocks ahead of
    // the first mark are not lost.
    SBlockInfo* first = blocking->Get(1);
    SBinSection current;
    current.name = first->GetName();
    current.firstBlock = 0;
    current.start = first->GetStart();
    // With 5 blocks and a section start at block 4, k = 4 closes the first section with lastBlock
    // 2 and opens the next with firstBlock 3; the result is 0 to 2 and 3 to 4.
    for (uint32_t k = 2; k <= count; ++k) {
        SBlockInfo* block = blocking->Get(k);
        if (!block->IsSectionStart())
            continue;
        current.lastBlock = int(k) - 2;
        current.end = blocking->Get(k - 1)->GetEnd();
        sections.push_back(current);
        current = SBinSection();
        current.name = block->GetName();
        current.firstBlock = int(k) - 1;
        current.start = block->GetStart();
    }
    // No later start closes the last section, so it is closed here with the last block.
    current.lastBlock = int(count) - 1;
    current.end = blocking->Get(count)->GetEnd();
    sections.push_back(current);
    return sections;
}

void SSectionsGrid::SetSoundFile(SSoundFile* file)
{
    if (file == nullptr) {
        Clear();
        return;
    }
    m_file = file;
    m_sections = BuildSections(file);
    SetNumCells(unsigned(m_sections.size()));
    // The cells point into m_sections, so the vector must not grow or be replaced without setting
    // the cells again; that is why it is filled completely first.
    for (size_t i = 0; i < m_sections.size(); ++i)
        SetCellData(unsigned(i), &m_sections[i]);
    m_selFirst = m_selLast = -1;
    repaint();
    if (m_owner != nullptr)
        m_owner->UpdateInfo(-1, -1);
}

// ---- The view ------------------------------------------------------------------------

SBinBlocksComponent::SBinBlocksComponent(SBinTableComponent* table)
    : m_table(table), m_blocksGrid(this), m_sectionsGrid(this)
{
    setWantsKeyboardFocus(true);
    setSize(500, 300);
    m_headerBackground.setFill(juce::Colour(kStripColour));
    addAndMakeVisible(m_headerBackground);
    m_fileLabel.setText("File: X blocks", juce::dontSendNotification);
    m_startLabel.setText("Start:", juce::dontSendNotification);
    m_lengthLabel.setText("Length:", juce::dontSendNotification);
    addAndMakeVisible(m_fileLabel);
    addAndMakeVisible(m_startLabel);
    addAndMakeVisible(m_lengthLabel);
    addAndMakeVisible(m_blocksGrid);
    // Starts hidden, in line with the blocks button, which is the one switched on below.
    addChildComponent(m_sectionsGrid);
    m_footerBackground.setFill(juce::Colour(kStripColour));
    addAndMakeVisible(m_footerBackground);

    const std::pair<juce::DrawableButton*, UI_ImageEnum> buttons[] = {{&m_blocksButton, UI_Blocks},
                                                                      {&m_sectionsButton, UI_Sections}};
    for (const auto& [button, image] : buttons) {
        SImage::SetupSVGToggleButton(image, *button);
        // The shared group makes JUCE switch one button off when the other comes on. The first
        // state is set without notification, so that no click is reported during construction.
        button->setRadioGroupId(kRadioGroup, juce::dontSendNotification);
        button->setToggleState(button == &m_blocksButton, juce::dontSendNotification);
        button->addListener(this);
        // Neither button takes the keyboard focus, so a click on one does not draw key presses
        // away from the component that has it.
        button->setWantsKeyboardFocus(false);
        button->setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    m_blocksButton.setTooltip("Show Blocks");
    m_sectionsButton.setTooltip("Show Sections");
}

SBinBlocksComponent::~SBinBlocksComponent()
{
    m_blocksButton.removeListener(this);
    m_sectionsButton.removeListener(this);
}

void SBinBlocksComponent::SetSoundFile(SSoundFile* file)
{
    if (file != nullptr && file->GetTrack() != nullptr) {
        // Set before the grids, because each grid calls UpdateInfo, which reads m_file. The
        // sections grid comes last, so that the final header text counts its new cells.
        m_file = file;
        m_blocksGrid.SetSoundFile(file);
        m_sectionsGrid.SetSoundFile(file);
    } else {
        m_file = nullptr;
        m_blocksGrid.Clear();
        m_sectionsGrid.Clear();
    }
}

// Gives the selection as an inclusive range of block indices whichever grid is shown, or -1 and -1
// for none. With sections of blocks 0 to 2 and 3 to 4 both selected, the result is 0 to 4.
void SBinBlocksComponent::GetSelectedBlockRange(int& first, int& last) const
{
    if (m_showBlocks) {
        first = m_blocksGrid.GetSelFirst();
        last = first < 0 ? -1 : m_blocksGrid.GetSelLast();
        return;
    }
    const std::vector<SBinSection>& sections = m_sectionsGrid.GetSections();
    const int from = m_sectionsGrid.GetSelFirst();
    const int to = m_sectionsGrid.GetSelLast();
    if (from < 0 || to < from || size_t(to) >= sections.size()) {
        first = last = -1;
        return;
    }
    first = sections[size_t(from)].firstBlock;
    last = sections[size_t(to)].lastBlock;
}

int SBinBlocksComponent::GetNumSelected() const
{
    const SBlocksGrid& grid = ShownGrid();
    // Counts cells of the shown grid, so in the sections view this is sections and not blocks: 2
    // to 4 gives 3.
    return grid.GetSelFirst() < 0 ? 0 : grid.GetSelLast() - grid.GetSelFirst() + 1;
}

void SBinBlocksComponent::SelectAll()
{
    SBlocksGrid& grid = ShownGrid();
    if (grid.GetSoundFile() == nullptr || grid.GetNumCells() == 0)
        return;
    grid.SetSelection(0, int(grid.GetNumCells()) - 1);
    // SetSelection leaves the header alone, so it is updated here with the range that was really
    // set.
    UpdateInfo(grid.GetSelFirst(), grid.GetSelLast());
}

// Builds a new track from copies, so the file's own elements stay untouched. Indices past the
// track's end and null elements are skipped; null is returned when nothing is left to copy. The
// caller owns the result, and both callers hold it in a smart pointer.
SSeqTrack* SBinBlocksComponent::MakeTrackOfBlocks(int first, int last) const
{
    const SSeqTrackEdit* track = m_file != nullptr ? m_file->GetTrack() : nullptr;
    SApplicationController* application = SApplicationController::Get();
    if (track == nullptr || application == nullptr || first < 0 || last < first)
        return nullptr;
    SElementVector copies;
    for (int i = first; i <= last && i < int(track->GetNumElements()); ++i)
        if (const SElementPtr& element = track->GetElements()[size_t(i)])
            copies.push_back(element->MakeCopy());
    if (copies.empty())
        return nullptr;
    return application->CreateTrackForSameCueElements(copies);
}

void SBinBlocksComponent::InsertSelectionToTimeline()
{
    if (m_file == nullptr || m_file->GetTrack() == nullptr)
        return;
    int first = -1, last = -1;
    GetSelectedBlockRange(first, last);
    if (first < 0)
        return;
    // Freed when this method returns, with or without an insertion.
    std::unique_ptr<SSeqTrack> track(MakeTrackOfBlocks(first, last));
    if (!track)
        return;
    SApplicationController* application = SApplicationController::Get();
    // Asked for only after a track could be made, so an empty selection does not open a project.
    SProjectController* project = application != nullptr ? application->GetOrOpenProject() : nullptr;
    if (project != nullptr && project->GetCommandController() != nullptr)
        project->GetCommandController()->InsertTrack(track.get(), nullptr, true, STime(-1.0), false, false, nullptr,
                                                     false);
}

void SBinBlocksComponent::ShowBlocks()
{
    // Set first, because UpdateInfo reads it to decide whether the indices mean blocks or
    // sections. Each grid keeps its own selection while hidden, and the header returns to it here.
    m_showBlocks = true;
    m_sectionsGrid.setVisible(false);
    m_blocksGrid.setVisible(true);
    m_blocksGrid.repaint();
    UpdateInfo(m_blocksGrid.GetSelFirst(), m_blocksGrid.GetSelLast());
    repaint();
}

void SBinBlocksComponent::ShowSections()
{
    m_showBlocks = false;
    m_blocksGrid.setVisible(false);
    m_sectionsGrid.setVisible(true);
    m_sectionsGrid.repaint();
    UpdateInfo(m_sectionsGrid.GetSelFirst(), m_sectionsGrid.GetSelLast());
    repaint();
}

// Writes the header for a range of the shown grid's cells; a negative first means nothing is
// selected and describes the whole file. In the blocks view, 1 and 3 of 8 elements read "Blocks 2
// - 4 of 8", since the text counts from 1.
void SBinBlocksComponent::UpdateInfo(int first, int last)
{
    const SSeqTrackEdit* track = m_file != nullptr ? m_file->GetTrack() : nullptr;
    if (track == nullptr) {
        m_fileLabel.setText("", juce::dontSendNotification);
        m_startLabel.setText("Start: --:--:--", juce::dontSendNotification);
        m_lengthLabel.setText("Length: --:--:--", juce::dontSendNotification);
    } else {
        STime start(0.0), length(0.0);
        juce::String text;
        if (first >= 0) {
            if (m_showBlocks) {
                const int n = int(track->GetNumElements());
                text = first == last ? "Block " + BinBlocksNumber(first + 1) + " of " + BinBlocksNumber(n)
                                     : "Blocks " + BinBlocksNumber(first + 1) + " - " + BinBlocksNumber(last + 1) +
                                           " of " + BinBlocksNumber(n);
                // Indices beyond the track leave start and length at zero instead of reading past
                // its elements.
                if (first < n && last < n && last >= first) {
                    start = track->GetElements()[size_t(first)]->GetStart();
                    // Measured from the first block's start to the last one's end, so gaps between
                    // them count: a start at 2 s and an end at 9 s give 7 s.
                    length = track->GetElements()[size_t(last)]->GetEnd() - start;
                }
            } else {
                const std::vector<SBinSection>& sections = m_sectionsGrid.GetSections();
                const int n = int(sections.size());
                text = first == last ? "Section " + BinBlocksNumber(first + 1) + " of " + BinBlocksNumber(n)
                                     : "Sections " + BinBlocksNumber(first + 1) + " - " + BinBlocksNumber(last + 1) +
                                           " of " + BinBlocksNumber(n);
                if (first < n && last < n && last >= first) {
                    start = sections[size_t(first)].start;
                    length = sections[size_t(last)].end - start;
                }
            }
        } else {
            text = m_file->GetDisplayName().GetJuceString() + ": ";
            if (m_showBlocks) {
                const int n = int(track->GetNumElements());
                text += n == 1 ? juce::String("1 Block") : BinBlocksNumber(n) + " Blocks";
            } else {
                const int n = int(m_sectionsGrid.GetNumCells());
                text += n == 1 ? juce::String("1 Section") : BinBlocksNumber(n) + " Sections";
            }
            // With nothing selected the start stays at 0 and the length is that of the whole
            // track.
            length = const_cast<SSeqTrackEdit*>(track)->GetLength();
        }
        m_fileLabel.setText(text, juce::dontSendNotification);
        m_startLabel.setText("Start: " + BinBlocksTimeText(start).GetJuceString(), juce::dontSendNotification);
        m_lengthLabel.setText("Length: " + BinBlocksTimeText(length).GetJuceString(), juce::dontSendNotification);
    }
    // Sent after each header update, so changes of selection, file and view are all announced from
    // this one place.
    if (SBroadcast::IsInstance())
        SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, false, nullptr, nullptr);
}

void SBinBlocksComponent::StartDrag(int first, int last, juce::Component* source)
{
    if (m_dragging)
        return;
    // Set before the checks below, so when one of them fails, further drag events do not copy the
    // blocks again at each mouse move.
    m_dragging = true;
    // From here on first and last are block indices, which is what MakeTrackOfBlocks expects.
    if (!m_showBlocks) {
        const std::vector<SBinSection>& sections = m_sectionsGrid.GetSections();
        if (first < 0 || last < first || size_t(last) >= sections.size())
            return;
        first = sections[size_t(first)].firstBlock;
        last = sections[size_t(last)].lastBlock;
    }
    // The payload owns the track by shared pointer: it goes when the drag
    // description does, whether the drag ended on a drop or not.
    SSeqTrackBasePtr track(MakeTrackOfBlocks(first, last));
    if (!track)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    SDragDropContainer::Ptr payload(new SDragDropContainer());
    payload->SetKind(SDragDropContainer::kKindTrack);
    payload->SetTrack(track);
    // The var holds its own reference to the payload, which keeps it alive after this method
    // returns. With the empty image JUCE drags a snapshot of the source cell, and the false keeps
    // the drag within the container's own window.
    container->startDragging(juce::var(payload.get()), source, juce::ScaledImage(), false, nullptr);
}

void SBinBlocksComponent::buttonClicked(juce::Button* button)
{
    // JUCE can report a click for the button that the group switches off as well, so only a button
    // that is now on chooses the view.
    if (button == &m_blocksButton && m_blocksButton.getToggleState())
        ShowBlocks();
    else if (button == &m_sectionsButton && m_sectionsButton.getToggleState())
        ShowSections();
}

void SBinBlocksComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    m_headerBackground.setRectangle(juce::Rectangle<float>(0.0f, 0.0f, float(w), 28.0f));
    m_fileLabel.setBounds(10, 5, w - 240, 18);
    m_startLabel.setBounds(w - 230, 5, 100, 18);
    m_lengthLabel.setBounds(w - 120, 5, 110, 18);
    // The header's 28 and the footer's 35 make the 63 taken off: at a height of 300 the grids are
    // 237 high and end at 265, where the footer begins. Both grids get the same bounds, so
    // switching views needs no new layout.
    m_blocksGrid.setBounds(0, 28, w, h - 63);
    m_sectionsGrid.setBounds(0, 28, w, h - 63);
    m_footerBackground.setRectangle(juce::Rectangle<float>(0.0f, float(h - 35), float(w), 35.0f));
    m_blocksButton.setBounds(10, h - 30, 27, 25);
    m_sectionsButton.setBounds(37, h - 30, 26, 25);
}
