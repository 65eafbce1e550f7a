/*
 * Shows the common data folder and a table of the sound file locations, which can be added,
 * removed or made the copy destination. The library manager holds the real list; m_Locations is a
 * copy whose index is the table row, reloaded by RefreshFolderTable at each display and after each
 * successful change. Adding or removing a folder only marks the list as changed, and the working
 * library file is rebuilt once, when the page is hidden.
 */
#include "SPrefsFolders.h"

#include "SColorScheme.h"
#include "SFileChooser.h"
#include "SImage.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageDialog.h"
#include "SText.h"

namespace {
// The table header requires column ids that are unique and not zero.
constexpr int kPrefsFoldersIconColumn = 1;
constexpr int kPrefsFoldersPathColumn = 2;
} // namespace

SPrefsFolders::SPrefsFolders() : m_pStrings(SText::Get()->GetStringPak("Cross\\JuceUI\\Dialogs\\SPrefsFolders"))
{
    AddLabel(*this, m_CommonHeading, m_pStrings->GetString("TEXT_COMMON_FOLDER_SECTION").GetJuceString(),
             {20, 15, 250, 16}, 0.0f);
    AddSeparator(*this, 210, 545, 29);
    AddLabel(*this, m_CommonText, m_pStrings->GetString("TEXT_COMMON_FOLDER_BODY").GetJuceString(), {30, 41, 515, 26},
             12.0f);
    m_CommonPath.setReadOnly(true);
    // A placeholder until PanelDisplayed puts in the real path.
    m_CommonPath.setText("/Fill/Me/In", false);
    m_CommonPath.setBounds(30, 70, 515, 20);
    addAndMakeVisible(m_CommonPath);
    m_Browse.setBounds(30, 95, 100, 25);
    m_Browse.addListener(this);
    addAndMakeVisible(m_Browse);

    AddLabel(*this, m_SoundHeading, m_pStrings->GetString("TEXT_SOUND_FOLDERS_SECTION").GetJuceString(),
             {20, 140, 200, 16}, 0.0f);
    AddSeparator(*this, 140, 555, 154);
    AddLabel(*this, m_SoundText, m_pStrings->GetString("TEXT_SOUND_FOLDERS_BODY").GetJuceString(), {30, 166, 515, 26},
             12.0f);

    m_Table.setModel(this);
    m_Table.setOutlineThickness(1);
    auto& header = m_Table.getHeader();
    // The columns are not sortable, so a row number can serve directly as an index into
    // m_Locations.
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    header.addColumn("  ", kPrefsFoldersIconColumn, 30, 30, -1, flags);
    header.addColumn("Location of sound files", kPrefsFoldersPathColumn, 450, 30, -1, flags);
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    addAndMakeVisible(m_Table);

    m_Add.setButtonText(m_pStrings->GetString("BUTTON_ADD_FOLDER").GetJuceString());
    m_Remove.setButtonText(m_pStrings->GetString("BUTTON_REMOVE_FOLDER").GetJuceString());
    m_CopyDestination.setButtonText(m_pStrings->GetString("BUTTON_COPY_DESTINATION").GetJuceString());
    for (juce::TextButton* button : {&m_Add, &m_Remove, &m_CopyDestination}) {
        button->addListener(this);
        addAndMakeVisible(button);
    }
    m_Remove.setEnabled(false);
    m_CopyDestination.setEnabled(false);
    setSize(575, 360);
}

SPrefsFolders::~SPrefsFolders()
{
    for (juce::TextButton* button : {&m_Browse, &m_Add, &m_Remove, &m_CopyDestination})
        button->removeListener(this);
    // The table outlives this body, so it must let go of its model before the page is gone.
    m_Table.setModel(nullptr);
}

void SPrefsFolders::resized()
{
    // The buttons keep to the bottom edge and the table takes the rest. With a height of 465 the
    // table is 218 tall and ends at 415, ten pixels above the buttons at 425. Below a height of
    // 247 the table gets zero instead of a negative height.
    const int h = getHeight();
    m_Table.setBounds(30, 197, 515, juce::jmax(0, h - 247));
    m_Add.setBounds(20, h - 40, 120, 25);
    m_Remove.setBounds(160, h - 40, 120, 25);
    m_CopyDestination.setBounds(355, h - 40, 200, 25);
}

void SPrefsFolders::PanelDisplayed()
{
    m_CommonFolder = SLocation::Get()->GetFolder(kFolderCommonData);
    m_CommonPath.setText(m_CommonFolder.GetPath().GetJuceString(), true);
    resized();
    RefreshFolderTable();
}

void SPrefsFolders::PanelHidden()
{
    if (!m_bLocationsChanged)
        return;
    // Reset before the rebuild, so that a further PanelHidden, which the dialog may send several
    // times, does not start another one.
    m_bLocationsChanged = false;
    SLibraryMgr::Get()->BuildWorkingLibraryFile(nullptr);
}

void SPrefsFolders::RefreshFolderTable()
{
    m_Locations.clear();
    SLibraryMgr::Get()->GetSupportLocations(false, m_Locations);
    // updateContent picks up the new row count; the repaint is for rows whose number stayed the
    // same but whose location changed.
    m_Table.updateContent();
    m_Table.repaint();
}

void SPrefsFolders::buttonClicked(juce::Button* button)
{
    if (button == &m_Browse)
        OnBrowseClicked();
    else if (button == &m_Add)
        OnAddClicked();
    else if (button == &m_Remove)
        OnRemoveClicked();
    else if (button == &m_CopyDestination)
        OnSetCopyDestinationClicked();
}

void SPrefsFolders::OnBrowseClicked()
{
    m_CommonFolder.ShowLocation();
}

void SPrefsFolders::OnAddClicked()
{
    SFileChooser chooser;
    const SFileSpec folder =
        chooser.ChooseFolder(nullptr, m_pStrings->GetString("TITLE_ADD_FOLDER"), SFileSpec(), true, true);
    // No valid folder came back, as when nothing was chosen, so list and flag stay as they are.
    if (!folder.IsValid())
        return;
    if (SLibraryMgr::Get()->AddSupportFolder(folder, false, nullptr)) {
        m_bLocationsChanged = true;
        RefreshFolderTable();
    }
}

void SPrefsFolders::OnRemoveClicked()
{
    // The row is -1 when nothing is selected, so it must be checked before the cast to an unsigned
    // index.
    const int row = m_Table.getSelectedRow();
    if (!IsValidRow(row))
        return;
    if (SLibraryMgr::Get()->RemoveLocation(m_Locations[static_cast<size_t>(row)], nullptr)) {
        m_bLocationsChanged = true;
        RefreshFolderTable();
    }
}

void SPrefsFolders::OnSetCopyDestinationClicked()
{
    const int row = m_Table.getSelectedRow();
    if (!IsValidRow(row))
        return;
    SLocationInfo& location = m_Locations[static_cast<size_t>(row)];
    if (!SLibraryMgr::Get()->SetDefaultLocation(location))
        return;
    // The path is copied now because location refers into m_Locations, which the refresh clears;
    // using the reference afterwards would read a destroyed element.
    const SString path = location.GetFolder().GetPath();
    RefreshFolderTable();
    // A refresh that leaves the selected row number unchanged does not call selectedRowsChanged,
    // so the buttons are switched off here. The chosen row is now the default, for which both are
    // off.
    m_Remove.setEnabled(false);
    m_CopyDestination.setEnabled(false);
    SMessageDialog::Get()->ShowMessage("SM_NEW_FILES_STORED_IN_FOLDER", kErrTypeReport, path);
}

int SPrefsFolders::getNumRows()
{
    return static_cast<int>(m_Locations.size());
}

void SPrefsFolders::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : kTableDarkRowColor);
}

void SPrefsFolders::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    // The icon column is filled by the component from refreshComponentForCell.
    if (columnId == kPrefsFoldersIconColumn || !IsValidRow(row))
        return;
    g.setColour(selected ? kBrightTextColor : kTextColor);
    g.drawText(m_Locations[static_cast<size_t>(row)].GetFolder().GetPath().GetJuceString(), 1, 0, width - 2, height,
               juce::Justification::centredLeft, true);
}

juce::String SPrefsFolders::IconNameOf(const SLocationInfo& location)
{
    // Absence is tested first, so a default folder that no longer exists shows the missing icon
    // and not the default one.
    if (!location.GetFolder().Exists())
        return "MissingFolder.png";
    return location.IsDefault() ? "icon_64x64.png" : "PrefsFolders.png";
}

juce::Component* SPrefsFolders::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    if (columnId != kPrefsFoldersIconColumn || !IsValidRow(row))
        return existing;
    auto* image = dynamic_cast<juce::ImageComponent*>(existing);
    if (image == nullptr) {
        // The table hands over ownership of the old component, so one that is not reused must be
        // deleted here.
        delete existing;
        image = new juce::ImageComponent();
        // Clicks pass through the icon to the row, so selecting and double-clicking work there
        // too.
        image->setInterceptsMouseClicks(false, false);
    }
    const juce::String name = IconNameOf(m_Locations[static_cast<size_t>(row)]);
    // Set on every call, because a reused component may have shown another location or an older
    // state of this one.
    image->setName(name);
    image->setImage(SImage::GetImage(name), juce::RectanglePlacement::centred);
    return image;
}

juce::String SPrefsFolders::getCellTooltip(int row, int columnId)
{
    if (columnId != kPrefsFoldersPathColumn || !IsValidRow(row))
        return {};
    // paintCell may shorten a long path with an ellipsis; the tooltip gives it in full.
    return m_Locations[static_cast<size_t>(row)].GetFolder().GetPath().GetJuceString();
}

void SPrefsFolders::cellDoubleClicked(int row, int, const juce::MouseEvent&)
{
    if (IsValidRow(row))
        m_Locations[static_cast<size_t>(row)].GetFolder().ShowLocation();
}

void SPrefsFolders::selectedRowsChanged(int lastRowSelected)
{
    // The row is -1 when the selection is cleared. The default location can be neither removed nor
    // chosen again as destination.
    if (!IsValidRow(lastRowSelected) || m_Locations[static_cast<size_t>(lastRowSelected)].IsDefault()) {
        m_Remove.setEnabled(false);
        m_CopyDestination.setEnabled(false);
        return;
    }
    const SLocationInfo& location = m_Locations[static_cast<size_t>(lastRowSelected)];
    // A common location cannot be removed, but it can still become the destination if the library
    // manager accepts its folder.
    m_Remove.setEnabled(!location.IsCommon());
    m_CopyDestination.setEnabled(SLibraryMgr::Get()->IsAcceptableAsDefaultFolder(location.GetFolder(), false));
}
