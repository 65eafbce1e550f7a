/*
 * Keeps the list of files shown in the bin and makes the rest of the panel follow its row
 * selection. The hub is selectedRowsChanged: one selected row puts that file in the blocks view
 * and the player, any other number empties both, and the inspector page gets the selection in
 * either case. The player works on a project private to the table, while the insert commands go to
 * the project the application supplies. RefreshFiles replaces m_files and clears the selection,
 * since rows are plain indices into that vector. Buttons and popup menu lead to the same action
 * methods.
 */
#include "SBinTableComponent.h"

#include "SApplicationController.h"
#include "SBinBlocksComponent.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SColorScheme.h"
#include "SCommandController.h"
#include "SCueIcon.h"
#include "SDragDropContainer.h"
#include "SImage.h"
#include "SInspectorBinComponent.h"
#include "SInspectorComponent.h"
#include "SJuceSoundEngine.h"
#include "SMasterWindow.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundController.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SStoreBinTabComponent.h"
#include "STNRApplicationController.h"
#include "STimeParser.h"
#include "SVolumeConv.h"

#include <memory>

SBinTableComponent::SBinTableComponent(SBinBlocksComponent* blocksView)
    : STransportInterface(ePlayerPanelBin), m_blocksView(blocksView)
{
    setWantsKeyboardFocus(true);
    // Initialize has to come before the broadcast, which hands this controller to the listeners.
    m_projectController.Initialize();
    // The private project gets an engine session of its own.
    SBroadcast::Get()->Broadcast(kMsgDocumentOpened, false, &m_projectController, nullptr, nullptr);
    setBounds(0, 0, 300, 400);

    m_list.setModel(this);
    m_list.setOutlineThickness(1);
    m_list.setMultipleSelectionEnabled(true);
    juce::TableHeaderComponent& header = m_list.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    header.addColumn("  ", kColumnIcon, 40, 30, 45, flags);
    // A maximum of -1 means no upper limit, so Name can take up the width that the icon column (at
    // most 45) and Length (at most 100) cannot.
    header.addColumn("Name", kColumnName, 200, 50, -1, flags);
    header.addColumn("Length", kColumnLength, 60, 40, 100, flags);
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    addAndMakeVisible(m_list);

    m_buttonStrip.setFill(juce::Colour(kStripColour));
    addAndMakeVisible(m_buttonStrip);
    AddButton(m_addButton, UI_AddFile, "Add File");
    AddButton(m_removeButton, UI_RemoveFile, "Close Selected File(s)");
    AddButton(m_showButton, UI_ShowFile, "Show File Location");
    AddButton(m_selectUnusedButton, UI_SelectUnused, "Select Unused Files");
    AddButton(m_insertButton, UI_Insert, "Insert Blocks To Timeline");
}

SBinTableComponent::~SBinTableComponent()
{
    // An announcement still waiting must not be delivered for a table that is gone.
    DeleteFocusedMessage();
    for (juce::DrawableButton* button :
         {&m_addButton, &m_removeButton, &m_showButton, &m_selectUnusedButton, &m_insertButton})
        button->removeListener(this);
    // m_list is destroyed only after this body has run, so it lets go of its model here and cannot
    // call back into a half-destroyed table.
    m_list.setModel(nullptr);
    StopPlayer();
}

void SBinTableComponent::AddButton(juce::DrawableButton& button, int firstImage, const juce::String& tooltip)
{
    SImage::SetupSVGButton(static_cast<UI_ImageEnum>(firstImage), button);
    button.addListener(this);
    // With both settings off, a click on a button leaves the keyboard focus with the component
    // that had it.
    button.setWantsKeyboardFocus(false);
    button.setMouseClickGrabsKeyboardFocus(false);
    button.setTooltip(tooltip);
    addAndMakeVisible(button);
}

// ---- Rows and selection --------------------------------------------------------------

int SBinTableComponent::GetNumSelectedRows() const
{
    return m_list.getNumSelectedRows();
}

// The lowest selected row counts as the first, in whatever order the rows were clicked: with rows
// 2 and 5 selected it is row 2. Null when nothing is selected or the row lies beyond m_files.
SSoundFile* SBinTableComponent::GetFirstSelectedFile() const
{
    const juce::SparseSet<int> rows = m_list.getSelectedRows();
    if (rows.isEmpty())
        return nullptr;
    const int row = rows[0];
    return row >= 0 && row < int(m_files.size()) ? m_files[size_t(row)].get() : nullptr;
}

// Fills files in ascending row order. The result tells whether a row is selected, not whether
// files has entries: rows beyond m_files are left out of the vector but still count for the
// result.
bool SBinTableComponent::GetSelectedFiles(SSoundFileVector& files) const
{
    files.clear();
    const juce::SparseSet<int> rows = m_list.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] >= 0 && rows[i] < int(m_files.size()))
            files.push_back(m_files[size_t(rows[i])]);
    return !rows.isEmpty();
}

// A file that is not in m_files leaves the selection as it was.
void SBinTableComponent::SelectFile(SSoundFile* file)
{
    for (size_t row = 0; row < m_files.size(); ++row)
        if (m_files[row].get() == file) {
            SelectOnlyRow(int(row));
            return;
        }
}

void SBinTableComponent::SelectOnlyRow(int row)
{
    // The flags let the list scroll and drop the other selected rows. If the selection changes,
    // selectedRowsChanged has already run when selectRow returns.
    m_list.selectRow(row, false, true);
    m_list.scrollToEnsureRowIsOnscreen(row);
}

// The order matters. The blocks view is emptied before m_files is replaced, because its cells
// point into a file's track. The selection is cleared because its indices could now name other
// files: with row 3 selected and the file of row 1 gone, row 3 holds what used to be in row 4.
// Clearing an existing selection also runs selectedRowsChanged, which empties the player.
void SBinTableComponent::RefreshFiles()
{
    if (m_blocksView != nullptr)
        m_blocksView->SetSoundFile(nullptr);
    SSoundFileMgr::Get()->GetDisplaySoundFilesVector(m_files);
    m_list.deselectAllRows();
    m_list.updateContent();
    m_list.resized();
    repaint();
    UpdateButtons();
    UpdateTabTitle();
}

// Has to follow each change of the selection or of m_files. Closing and inserting accept several
// rows, showing the location exactly one.
void SBinTableComponent::UpdateButtons()
{
    const int selected = GetNumSelectedRows();
    m_addButton.setEnabled(true);
    m_removeButton.setEnabled(selected > 0);
    m_insertButton.setEnabled(selected > 0);
    m_showButton.setEnabled(selected == 1);
    m_selectUnusedButton.setEnabled(!m_files.empty());
}

void SBinTableComponent::UpdateTabTitle()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    SStoreBinTabComponent* tabs = window != nullptr ? window->GetStoreBinTabs() : nullptr;
    // Without a window, a tab bar or a Bin tab there is nothing to name, and the call ends
    // quietly. Otherwise three files give "Bin (3)" and an empty list plain "Bin".
    if (tabs == nullptr || tabs->GetTabs() == nullptr ||
        tabs->GetTabs()->getNumTabs() <= SStoreBinTabComponent::kTabBin)
        return;
    const juce::String title = m_files.empty() ? juce::String("Bin") : "Bin (" + juce::String(m_files.size()) + ")";
    tabs->GetTabs()->setTabName(SStoreBinTabComponent::kTabBin, title);
}

// ---- The player ----------------------------------------------------------------------

void SBinTableComponent::StopPlayer()
{
    if (SCommandController* commands = GetCommands())
        commands->StopPlaying();
}

// Makes the player hold the one selected file, or nothing when no row or several are selected. The
// old tracks go in either case, so two selections do not mix.
void SBinTableComponent::LoadSelectionIntoPlayer()
{
    SCommandController* commands = GetCommands();
    if (commands == nullptr)
        return;
    commands->StopPlaying();
    commands->GotoStart();
    commands->DeleteAllAudioTracks();
    SSoundFile* file = GetNumSelectedRows() == 1 ? GetFirstSelectedFile() : nullptr;
    if (file != nullptr) {
        if (file->HasBlocking() && file->GetTrack() != nullptr) {
            // A file with blocking is loaded as a track built from its elements without the mood
            // markers. The unique_ptr owns that track and frees it after InsertTrack has returned.
            SElementVector elements;
            file->GetTrack()->GetElements(elements, SElementBase::kAllButMoodMarkers, SElementBase::kAnyElement);
            if (SApplicationController* application = SApplicationController::Get()) {
                std::unique_ptr<SSeqTrack> track(application->CreateTrackForSameCueElements(elements));
                if (track)
                    commands->InsertTrack(track.get(), nullptr, true, STime(0.0), false, false, nullptr, false);
            }
        } else {
            SSeqTrack* track = nullptr;
            commands->InsertSoundFile(*file, true, &track, STime(-1.0), STime(-1.0), false, nullptr);
        }
    }
    // Reached with an empty player too, so waiting broadcasts go out whether or not a file was
    // loaded.
    SBroadcast::Get()->BroadcastAllWaiting();
}

// Loads nothing: it relies on LoadSelectionIntoPlayer having filled the player when the selection
// changed, and only places the playhead before starting.
void SBinTableComponent::PlayFromSelection()
{
    SCommandController* commands = GetCommands();
    if (commands == nullptr)
        return;
    SSoundFile* file = GetNumSelectedRows() == 1 ? GetFirstSelectedFile() : nullptr;
    if (file != nullptr) {
        if (file->HasBlocking() && file->GetTrack() != nullptr) {
            // With blocks 2 to 4 selected, first is 2 and playing starts at the beginning of block
            // 2; if first stays -1, block 0 is used. The end of the range is ignored, so playing
            // is not limited to the selected blocks. If the track has no element at that index,
            // the playhead stays where it is.
            int first = -1, last = -1;
            if (m_blocksView != nullptr)
                m_blocksView->GetSelectedBlockRange(first, last);
            const SElementPtr element = file->GetTrack()->GetElement(uint32_t(first < 0 ? 0 : first));
            if (element)
                commands->PlayheadLocateAbsolute(element->GetStart(), true, true);
        } else {
            commands->GotoStart();
        }
    }
    commands->StartPlaying(false);
}

void SBinTableComponent::Play(bool)
{
    PlayFromSelection();
}

// This is not a pause: with one file selected, starting again goes back to the selected block or
// the file's start, because PlayFromSelection moves the playhead each time.
void SBinTableComponent::TogglePlay(bool)
{
    SCommandController* commands = GetCommands();
    if (commands != nullptr && commands->IsPlaying())
        commands->StopPlaying();
    else
        PlayFromSelection();
}

void SBinTableComponent::Stop()
{
    StopPlayer();
}

// Steps up from the lowest selected row and stops at the top. With five files, no selection gives
// row 4, row 0 stays at 0, and rows 2 and 4 together give row 1.
void SBinTableComponent::GoToPrevious()
{
    if (m_files.empty())
        return;
    const juce::SparseSet<int> rows = m_list.getSelectedRows();
    SelectOnlyRow(rows.isEmpty() ? int(m_files.size()) - 1 : std::max(0, rows[0] - 1));
}

// Also counts from the lowest selected row. With five files, no selection gives row 0, row 4 stays
// at 4, and rows 1 and 3 together give row 2.
void SBinTableComponent::GoToNext()
{
    if (m_files.empty())
        return;
    const juce::SparseSet<int> rows = m_list.getSelectedRows();
    SelectOnlyRow(rows.isEmpty() ? 0 : std::min(int(m_files.size()) - 1, rows[0] + 1));
}

// The volume is stored in the player's project in converted form, and GetVolume converts it back
// for display. The two conversions have to stay each other's inverse, or the control would jump.
void SBinTableComponent::SetVolume(float volume)
{
    m_project.SetSoundTrackVolume(SVolumeConv::GetActualFromDisplayScale(volume), true);
}

void SBinTableComponent::GetTransportState(bool& isPlaying, bool& canPlay, STime& time)
{
    SCommandController* commands = GetCommands();
    isPlaying = commands != nullptr && commands->IsPlaying();
    // One selected row is the only case in which LoadSelectionIntoPlayer loads a file.
    canPlay = GetNumSelectedRows() == 1;
    time = GetSound() != nullptr ? GetSound()->GetTime() : STime(0.0);
}

float SBinTableComponent::GetVolume()
{
    return SVolumeConv::GetDisplayFromActualScale(m_project.GetSoundTrackVolume());
}

SJuceSoundEngine* SBinTableComponent::GetSoundEngine()
{
    return GetSound() != nullptr ? GetSound()->GetSoundEngine() : nullptr;
}

// ---- Inserting, editing, closing -----------------------------------------------------

void SBinTableComponent::InsertToTimeline()
{
    // Selected cells go before selected rows: with some blocks marked, only those are inserted,
    // and whole files only when no cell is selected.
    if (m_blocksView != nullptr && m_blocksView->GetNumSelected() > 0)
        m_blocksView->InsertSelectionToTimeline();
    else
        InsertSelectedFilesToTimeline();
}

void SBinTableComponent::InsertSelectedFilesToTimeline()
{
    const int selected = GetNumSelectedRows();
    if (selected == 0)
        return;
    SApplicationController* application = SApplicationController::Get();
    // The target is the application's project, opened if need be, and not the private one that
    // GetCommands serves.
    SProjectController* project = application != nullptr ? application->GetOrOpenProject() : nullptr;
    SCommandController* commands = project != nullptr ? project->GetCommandController() : nullptr;
    if (commands == nullptr)
        return;
    if (selected == 1) {
        if (SSoundFile* file = GetFirstSelectedFile()) {
            SSeqTrack* track = nullptr;
            commands->InsertSoundFile(*file, false, &track, STime(-1.0), STime(-1.0), false, nullptr);
        }
        return;
    }
    SSoundFileVector files;
    GetSelectedFiles(files);
    // These bare pointers are borrowed from files, which therefore has to live until
    // InsertSoundFiles returns.
    std::vector<SSoundFile*> plain;
    for (const SSoundFilePtr& file : files)
        if (file)
            plain.push_back(file.get());
    commands->InsertSoundFiles(plain, false, nullptr, STime(-1.0), STime(-1.0), false, nullptr);
}

// The file and its track are checked before NewDocument, so a selection that cannot be edited does
// not open a document. Unlike the player, it asks for the elements without filtering out mood
// markers.
void SBinTableComponent::EditSelectedFile()
{
    SSoundFile* file = GetFirstSelectedFile();
    STNRApplicationController* application = STNRApplicationController::GetTNR();
    if (file == nullptr || file->GetTrack() == nullptr || application == nullptr)
        return;
    SProjectController* project = application->NewDocument(0);
    if (project == nullptr || project->GetCommandController() == nullptr)
        return;
    std::unique_ptr<SSeqTrack> track(application->CreateTrackForSameCueElements(file->GetTrack()->GetElements()));
    if (track)
        project->GetCommandController()->InsertTrack(track.get(), nullptr, false, STime(0.0), false, false, nullptr,
                                                     false);
}

void SBinTableComponent::RemoveSelectedFiles()
{
    // The player lets go of its tracks first, since the manager refuses to close a file that a
    // project uses.
    if (SCommandController* commands = GetCommands()) {
        commands->StopPlaying();
        commands->DeleteAllAudioTracks();
    }
    // The rows stay as they are until the refresh below.
    const juce::SparseSet<int> rows = m_list.getSelectedRows();
    // The copy keeps the row indices matching and its pointers valid while the files are closed
    // one by one, even if m_files should change meanwhile. A refused close does not stop the loop.
    const SSoundFileVector files = m_files;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] >= 0 && rows[i] < int(files.size()) && files[size_t(rows[i])])
            SSoundFileMgr::Get()->CloseSoundFile(SSoundFileFlags(SSoundFileFlags::kDocumentUsage),
                                                 files[size_t(rows[i])].get(), true, false);
    RefreshFiles();
}

void SBinTableComponent::SelectUnusedFiles()
{
    m_list.deselectAllRows();
    int unused = 0;
    SSoundFile* last = nullptr;
    // Each selectRow adds one row and runs selectedRowsChanged. With unused rows 1 and 4, row 1 is
    // first loaded and shown; adding row 4 then makes two selected rows, which empties the player
    // and the blocks view again.
    for (size_t row = 0; row < m_files.size(); ++row)
        if (m_files[row] && !SSoundFileMgr::Get()->IsSoundFileUsed(m_files[row].get())) {
            m_list.selectRow(int(row), true, false);
            ++unused;
            last = m_files[row].get();
        }
    if (unused == 1) {
        StopPlayer();
        if (m_blocksView != nullptr)
            m_blocksView->SetSoundFile(last);
    }
}

void SBinTableComponent::ShowSelectedFileInFolder()
{
    if (SSoundFile* file = GetFirstSelectedFile())
        file->GetFile().ShowLocation();
}

// With exactly one row selected this selects the cells of its file, otherwise all rows. In a table
// of one file, the first call thus selects the row and the second its cells.
void SBinTableComponent::SelectAllOrShow()
{
    if (m_files.empty())
        return;
    if (GetNumSelectedRows() == 1) {
        if (m_blocksView != nullptr)
            m_blocksView->SelectAll();
        return;
    }
    m_list.selectRangeOfRows(0, int(m_files.size()) - 1);
}

void SBinTableComponent::ImportAudio()
{
    // The table is not refreshed here; SBinComponent::OnFileImported does that and selects the new
    // row once the import is announced.
    if (SSoundFileMgr* files = SSoundFileMgr::Get())
        files->ImportWithDialog(nullptr);
}

// ---- Popup menu ----------------------------------------------------------------------

juce::PopupMenu SBinTableComponent::MakeContextMenu(int variant) const
{
    // Both values are read once, so the items show the state at the moment the menu is built.
    // PerformMenuItem acts on whatever is selected when the choice arrives.
    const int selected = GetNumSelectedRows();
    const bool cells = m_blocksView != nullptr && m_blocksView->GetNumSelected() > 0;
    juce::PopupMenu menu;
    // The lambdas hold menu and the counts by reference and are usable only within this call.
    // Insert is enabled by selected cells as well, matching InsertToTimeline, which prefers cells
    // to rows.
    const auto insert = [&] { menu.addItem(kItemInsert, "Insert To Timeline", selected > 0 || cells); };
    const auto rowItems = [&] {
        insert();
        menu.addItem(kItemShowFile, "Show File's Location", selected == 1);
        menu.addItem(kItemEditFile, "Edit File", selected == 1);
        menu.addItem(kItemClose, "Close File(s)", selected > 0);
    };
    switch (variant) {
    case kMenuRows:
        rowItems();
        break;
    case kMenuCells:
        insert();
        break;
    default:
        menu.addItem(kItemImport, "Import Audio", true);
        menu.addItem(kItemSelectUnused, "Select Unused Files", !m_files.empty());
        rowItems();
        break;
    }
    return menu;
}

void SBinTableComponent::ShowContextMenu(int variant)
{
    // The menu answers after this method has returned, and the table may be deleted by then. The
    // SafePointer turns null in that case and the choice is dropped.
    juce::Component::SafePointer<SBinTableComponent> self(this);
    MakeContextMenu(variant).showMenuAsync(juce::PopupMenu::Options().withMousePosition(), [self](int item) {
        if (self != nullptr)
            self->PerformMenuItem(item);
    });
}

void SBinTableComponent::PerformMenuItem(int item)
{
    switch (item) {
    case kItemInsert:
        InsertToTimeline();
        break;
    case kItemShowFile:
        ShowSelectedFileInFolder();
        break;
    case kItemEditFile:
        EditSelectedFile();
        break;
    case kItemClose:
        RemoveSelectedFiles();
        break;
    case kItemImport:
        ImportAudio();
        break;
    case kItemSelectUnused:
        SelectUnusedFiles();
        break;
    // A menu closed without a choice reports 0, which ends here.
    default:
        break;
    }
}

// ---- Table model ---------------------------------------------------------------------

void SBinTableComponent::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : (row % 2 ? kBackgroundColor : kTableDarkRowColor));
}

void SBinTableComponent::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // Until updateContent has run, the list may still work with its old row count, so a row can
    // lie beyond m_files.
    if (row < 0 || row >= int(m_files.size()) || !m_files[size_t(row)])
        return;
    const SSoundFile& file = *m_files[size_t(row)];
    juce::String text;
    if (columnId == kColumnName)
        text = file.GetDisplayName().GetJuceString();
    else if (columnId == kColumnLength)
        text = STimeParser::GetString(file.GetFileLength(), STimeParser::kFramesDefault, false, false).GetJuceString();
    // The icon column ends here, as its picture is a child component made by
    // refreshComponentForCell.
    if (text.isEmpty())
        return;
    g.setColour(selected ? kBrightTextColor : kTextColor);
    g.drawText(text, 1, 0, width - 2, height, juce::Justification::centredLeft, true);
}

juce::Component* SBinTableComponent::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != kColumnIcon || row < 0 || row >= int(m_files.size()))
        return existing;
    // The table passes ownership of the existing component, which must be either returned or
    // deleted. Row components are reused for other rows while scrolling, so the icon is made anew
    // for the current file.
    delete existing;
    const SSoundFilePtr& file = m_files[size_t(row)];
    if (!file || !file->HasBlocking())
        return nullptr;
    const juce::Drawable* icon = SCueIcon::Get()->GetIcon(file->IsMultiLayerParentFile() ? 3 : 4);
    if (icon == nullptr)
        return nullptr;
    // The icon belongs to SCueIcon and may be needed in several rows, while a component can have
    // only one parent, so each cell gets its own copy.
    std::unique_ptr<juce::Drawable> copy = icon->createCopy();
    copy->setTransformToFit(juce::Rectangle<float>(0.0f, 3.0f, 45.0f, 16.0f), juce::RectanglePlacement::centred);
    // Clicks pass through the icon to the row, which keeps selecting and dragging working there.
    copy->setInterceptsMouseClicks(false, false);
    return copy.release();
}

void SBinTableComponent::cellClicked(int, int, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        ShowContextMenu(HasSelectedRows() ? kMenuRows : kMenuFull);
}

// Clearing the selection before the menu is built leaves the items that need a row disabled. It
// also empties the player and the blocks view through selectedRowsChanged.
void SBinTableComponent::backgroundClicked(const juce::MouseEvent& e)
{
    m_list.deselectAllRows();
    if (e.mods.isPopupMenu())
        ShowContextMenu(kMenuFull);
}

// Runs for changes made by the user and by code alike, so the methods that select rows need not
// update the views themselves. Calling SelectOnlyRow, for example, is enough to load a file into
// the player.
void SBinTableComponent::selectedRowsChanged(int)
{
    if (GetNumSelectedRows() == 1) {
        StopPlayer();
        if (m_blocksView != nullptr)
            m_blocksView->SetSoundFile(GetFirstSelectedFile());
    } else if (m_blocksView != nullptr) {
        m_blocksView->SetSoundFile(nullptr);
    }
    LoadSelectionIntoPlayer();
    // The result of GetSelectedFiles is not needed: without a selection the empty vector still
    // goes to the inspector page, so it does not keep showing the previous files.
    SSoundFileVector files;
    GetSelectedFiles(files);
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SInspectorComponent* inspector = window->GetInspector())
            if (SInspectorBinComponent* page = inspector->GetBinPage())
                page->SetSelectedFiles(files);
    UpdateButtons();
}

juce::var SBinTableComponent::getDragSourceDescription(const juce::SparseSet<int>& rows)
{
    // An empty var tells the list not to start a drag. Only a single row can be dragged, so two
    // selected rows give none.
    if (rows.size() != 1 || rows[0] < 0 || rows[0] >= int(m_files.size()) || !m_files[size_t(rows[0])])
        return {};
    SDragDropContainer::Ptr payload(new SDragDropContainer());
    payload->SetKind(SDragDropContainer::kKindSoundFile);
    payload->SetObject(m_files[size_t(rows[0])].get());
    // The payload is reference counted and the var takes a share in it, so it outlives the local
    // pointer for the length of the drag.
    return juce::var(payload.get());
}

void SBinTableComponent::buttonClicked(juce::Button* button)
{
    if (button == &m_addButton)
        ImportAudio();
    else if (button == &m_removeButton)
        RemoveSelectedFiles();
    else if (button == &m_showButton)
        ShowSelectedFileInFolder();
    else if (button == &m_selectUnusedButton)
        SelectUnusedFiles();
    else if (button == &m_insertButton)
        InsertToTimeline();
}

void SBinTableComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    m_list.setBounds(0, 0, w, h - kStripHeight);
    m_buttonStrip.setRectangle(juce::Rectangle<float>(0.0f, float(h - kStripHeight), float(w), float(kStripHeight)));
    // The array order is the order from left to right. The buttons are 25 wide and touch each
    // other, at x = 15, 40, 65, 90 and 115, ending 5 pixels above the bottom edge.
    int x = 15;
    for (juce::DrawableButton* button :
         {&m_addButton, &m_removeButton, &m_showButton, &m_selectUnusedButton, &m_insertButton}) {
        button->setBounds(x, h - 30, 25, 25);
        x += 25;
    }
}
