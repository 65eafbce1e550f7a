/*
 * Lists the owned libraries in a sortable table and turns clicks into library manager calls or a
 * properties window. LoadLibraryList is the central path: it refills m_Libraries from the manager,
 * sorts it by the header's current column, then refreshes the table and the buttons. Table rows
 * are indices into m_Libraries, so code that takes a row checks it against the vector's size
 * first. A path set before the page is displayed is used once, through a timer and then a posted
 * message.
 */
#include "SPrefsAlbums.h"

#include "SColorScheme.h"
#include "SLibraryDlgPrompts.h"
#include "SLibraryMgr.h"
#include "SPrefsAlbumsProperties.h"
#include "SText.h"

#include <algorithm>
#include <string_view>

namespace {
// Column ids start at 1 because JUCE uses 0 for no column.
constexpr int kPrefsAlbumsNameColumn = 1;
constexpr int kPrefsAlbumsCopiedColumn = 2;

// Texts compared by UTF-16 code unit.
bool PrefsAlbumsLess(const SString& a, const SString& b)
{
    // There is no case folding and no locale: "Zoo" sorts before "abc" because 0x5A is less than
    // 0x61.
    return std::u16string_view(a.c_str()) < std::u16string_view(b.c_str());
}
} // namespace

SPrefsAlbums::SPrefsAlbums() : m_pStrings(SText::Get()->GetStringPak("Cross\\JuceUI\\Dialogs\\SPrefsAlbums"))
{
    m_Title.setText(m_pStrings->GetString("TITLE_TEXT").GetJuceString(), juce::dontSendNotification);
    m_Title.setBounds(20, 10, 200, 16);
    addAndMakeVisible(m_Title);
    m_Separator.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(200.0f, 24.0f, 355.0f, 1.0f)));
    m_Separator.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_Separator);
    m_Body.setText(m_pStrings->GetString("TEXT_LIBRARY_BODY").GetJuceString(), juce::dontSendNotification);
    m_Body.setFont(juce::Font(12.0f));
    m_Body.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(m_Body);

    m_Table.setModel(this);
    m_Table.setMultipleSelectionEnabled(false);
    m_Table.setOutlineThickness(1);
    auto& header = m_Table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                      juce::TableHeaderComponent::sortable;
    header.addColumn(m_pStrings->GetString("LIST_LIBRARY_NAME").GetJuceString(), kPrefsAlbumsNameColumn, 380, 30, -1,
                     flags);
    header.addColumn(m_pStrings->GetString("LIST_COPIED_TO_DRIVE").GetJuceString(), kPrefsAlbumsCopiedColumn, 80, 30,
                     -1, flags);
    header.setPopupMenuActive(false);
    header.setStretchToFitActive(true);
    // The header holds the sort order; LoadLibraryList reads it back at each load, so a column
    // chosen by the user survives a reload.
    header.setSortColumnId(kPrefsAlbumsNameColumn, true);
    addAndMakeVisible(m_Table);

    for (juce::TextButton* button : {&m_Add, &m_Remove, &m_SinglesButton, &m_MoreInfo}) {
        button->addListener(this);
        addAndMakeVisible(button);
    }
    // The list is still empty, so this starts with Remove and More Info disabled.
    SetButtonStates();
    // Setting the size calls resized, which places the body text, table and buttons, so it comes
    // after they are set up.
    setSize(575, 360);
}

SPrefsAlbums::~SPrefsAlbums()
{
    stopTimer();
    for (juce::TextButton* button : {&m_Add, &m_Remove, &m_SinglesButton, &m_MoreInfo})
        button->removeListener(this);
    // The table is torn down after this body; without a model it cannot call back into a partly
    // destroyed page.
    m_Table.setModel(nullptr);
}

void SPrefsAlbums::resized()
{
    const int w = getWidth(), h = getHeight();
    m_Body.setBounds(30, 35, w - 60, 26);
    m_Table.setBounds(30, 70, w - 60, juce::jmax(0, h - 120));
    // Buttons 115 wide at steps of 140 start at x 20, 160, 300 and 440. The last ends at 555,
    // which leaves a margin of 20 at the initial width of 575.
    int x = 20;
    for (juce::TextButton* button : {&m_Add, &m_Remove, &m_SinglesButton, &m_MoreInfo}) {
        button->setBounds(x, h - 40, 115, 25);
        x += 140;
    }
}

void SPrefsAlbums::PanelDisplayed()
{
    // The list is loaded at once, and a waiting path is handled 300 ms later, so the page has its
    // rows before any question about the new library appears.
    LoadLibraryList(SString());
    if (!m_PathToAdd.IsEmpty())
        startTimer(300);
}

void SPrefsAlbums::LoadLibraryList(const SString& nameToSelect)
{
    SLibraryMgr* manager = SLibraryMgr::Get();
    manager->GetLibrariesOwned(m_Libraries);
    const auto& header = m_Table.getHeader();
    // Sorting comes before the table refresh and before FindItem, whose result is a position in
    // the sorted vector.
    sortOrderChanged(header.getSortColumnId(), header.isSortedForwards());
    m_Table.updateContent();
    m_Table.repaint();
    if (!nameToSelect.IsEmpty())
        if (const int row = FindItem(nameToSelect); row >= 0)
            m_Table.selectRow(row);
    // The singles are not a table row; their record is refreshed here for OnListSingles.
    manager->GetSinglesLibrary(m_Singles);
    // Needed even if the selected row number did not change, since another library may now stand
    // at that row.
    SetButtonStates();
}

// Returns the first exact match in the current sort order, or -1 if there is none.
int SPrefsAlbums::FindItem(const SString& name) const
{
    for (size_t i = 0; i < m_Libraries.size(); ++i)
        if (m_Libraries[i].GetName() == name)
            return static_cast<int>(i);
    return -1;
}

bool SPrefsAlbums::SortName(const SLibraryInfo& a, const SLibraryInfo& b)
{
    return PrefsAlbumsLess(a.GetName(), b.GetName());
}

bool SPrefsAlbums::SortNameReverse(const SLibraryInfo& a, const SLibraryInfo& b)
{
    // The arguments are swapped instead of negating SortName: equal names must compare false in
    // both directions, as stable_sort requires.
    return PrefsAlbumsLess(b.GetName(), a.GetName());
}

bool SPrefsAlbums::SortAvailable(const SLibraryInfo& a, const SLibraryInfo& b)
{
    return PrefsAlbumsLess(a.IsOnlineString(), b.IsOnlineString());
}

bool SPrefsAlbums::SortAvailableReverse(const SLibraryInfo& a, const SLibraryInfo& b)
{
    return PrefsAlbumsLess(b.IsOnlineString(), a.IsOnlineString());
}

// Reached from a click on the header and directly from LoadLibraryList. A column id other than the
// two known ones leaves the order as it is.
void SPrefsAlbums::sortOrderChanged(int columnId, bool forwards)
{
    if (m_Libraries.empty())
        return;
    // Being stable, a click on the copied column keeps the earlier name order within each group: A
    // (Yes), B (No), C (Yes) becomes B, A, C.
    if (columnId == kPrefsAlbumsNameColumn)
        std::stable_sort(m_Libraries.begin(), m_Libraries.end(), forwards ? SortName : SortNameReverse);
    else if (columnId == kPrefsAlbumsCopiedColumn)
        std::stable_sort(m_Libraries.begin(), m_Libraries.end(), forwards ? SortAvailable : SortAvailableReverse);
}

int SPrefsAlbums::getNumRows()
{
    return static_cast<int>(m_Libraries.size());
}

void SPrefsAlbums::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : kTableDarkRowColor);
}

void SPrefsAlbums::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // JUCE may ask for a row beyond the end of the list, so the index is checked before use.
    if (row < 0 || static_cast<size_t>(row) >= m_Libraries.size())
        return;
    const SLibraryInfo& library = m_Libraries[static_cast<size_t>(row)];
    const SString text = columnId == kPrefsAlbumsNameColumn ? library.GetName() : library.IsOnlineString();
    g.setColour(selected ? kBrightTextColor : kTextColor);
    g.drawText(text.GetJuceString(), 1, 0, width - 2, height, juce::Justification::centredLeft, true);
}

// Acts on the selected row, not on the row passed in, and so does the same as More Info.
void SPrefsAlbums::cellDoubleClicked(int, int, const juce::MouseEvent&)
{
    OnListAlbumTracks();
}

void SPrefsAlbums::selectedRowsChanged(int)
{
    SetButtonStates();
}

void SPrefsAlbums::SetButtonStates()
{
    const int row = m_Table.getSelectedRow();
    const bool valid = row >= 0 && static_cast<size_t>(row) < m_Libraries.size();
    m_MoreInfo.setEnabled(valid);
    // The range check stands first in the condition and guards the index. A library whose ID is 0
    // or less can be opened but not removed.
    m_Remove.setEnabled(valid && m_Libraries[static_cast<size_t>(row)].GetID() > 0);
    m_Add.setEnabled(true);
    m_SinglesButton.setEnabled(true);
}

void SPrefsAlbums::buttonClicked(juce::Button* button)
{
    if (button == &m_Add)
        OnAddAlbum();
    else if (button == &m_Remove)
        OnRemoveAlbum();
    else if (button == &m_SinglesButton)
        OnListSingles();
    else if (button == &m_MoreInfo)
        OnListAlbumTracks();
}

void SPrefsAlbums::OnAddAlbum()
{
    // Only the buttons are refreshed here; the list is reloaded through OnLibrariesChanged.
    if (SLibraryMgr::Get()->DetectNewLibraries(true, SLibraryDlgPrompts::InstallPrompts(this), nullptr))
        SetButtonStates();
}

void SPrefsAlbums::OnRemoveAlbum()
{
    const int row = m_Table.getSelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= m_Libraries.size())
        return;
    // A copy, because a message handled while the question is open may refill m_Libraries and
    // leave a reference dangling.
    SLibraryInfo library = m_Libraries[static_cast<size_t>(row)];
    if (SLibraryDlgPrompts::AskRemoveLibrary(*SLibraryMgr::Get(), library, this)) {
        // The selection is a row number. If kept, it would pass to whichever library moves into
        // the removed one's row.
        m_Table.deselectAllRows();
        LoadLibraryList(SString());
    }
}

void SPrefsAlbums::OnListAlbumTracks()
{
    const int row = m_Table.getSelectedRow();
    if (row < 0 || static_cast<size_t>(row) >= m_Libraries.size())
        return;
    ShowProperties(m_Libraries[static_cast<size_t>(row)]);
}

void SPrefsAlbums::OnListSingles()
{
    ShowProperties(m_Singles);
}

void SPrefsAlbums::ShowProperties(const SLibraryInfo& library)
{
    const juce::String title = m_pStrings->GetString("TITLE_PROPERTIES", library.GetName()).GetJuceString();
    auto properties = std::make_unique<SPrefsAlbumsProperties>();
    // The window keeps the record in a member of its own, so it does not depend on m_Libraries,
    // which may be refilled while the window is open.
    properties->SetLibrary(library);
    SPrefsAlbumsProperties::Open(std::move(properties), this, title);
}

void SPrefsAlbums::timerCallback()
{
    // JUCE timers repeat until stopped; stopping first makes this fire once per display.
    stopTimer();
    // The library's questions are boxes that wait for the user: they are asked from a message of their own, not
    // inside this timer.
    juce::Component::SafePointer<SPrefsAlbums> self(this);
    juce::MessageManager::callAsync([self] {
        // The page may be deleted before the message runs, in which case the SafePointer has
        // become null.
        if (self == nullptr)
            return;
        SLibraryMgr* manager = SLibraryMgr::Get();
        const SFileSpec path(self->m_PathToAdd, true);
        // Cleared before the add, which may wait on its prompts: a display during that time finds
        // no path and starts no second add.
        self->m_PathToAdd = SString();
        // A path that belongs to no listed volume is dropped.
        if (const auto volume = manager->GetVolumeList().VolumeOf(path))
            manager->DetectAndAddLibrary(*volume, SLibraryDlgPrompts::InstallPrompts(self.getComponent()), nullptr);
    });
}

// The flags are not looked at: any change rereads both the owned libraries and the singles record.
bool SPrefsAlbums::OnLibrariesChanged(const SBitFlags&)
{
    if (IsPanelVisible())
        LoadLibraryList(SString());
    return true;
}

bool SPrefsAlbums::OnCDMounted()
{
    if (IsPanelVisible())
        LoadLibraryList(SString());
    return true;
}

bool SPrefsAlbums::OnCDDismounted()
{
    if (IsPanelVisible())
        LoadLibraryList(SString());
    return true;
}
