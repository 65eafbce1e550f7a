/*
 * Shows one hit and turns folder, file and volume choices into commands. SetElement looks up the
 * hit's record, then fills the folder choice, the file list and the volume from it. A new folder
 * refills the list and selects its first row, and the list box reports row selections, whether by
 * mouse or by code, through selectedRowsChanged to RowChosen, which issues the file change. The
 * list box reads m_Files directly as its model, so the vector and the list's content have to be
 * updated together.
 */
#include "SSelectionInfoHitFileDlg.h"

#include "SColorScheme.h"
#include "SHitFileInfo.h"
#include "SSeqElementBlock.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SVolumeConv.h"

namespace {
// Positions are square roots of levels, so the top of 1.41 stands for a level of about 1.99, and
// the initial position 1.0 for level 1.0, the 0.0 dB the label starts with.
constexpr double kHitPageSliderTop = 1.41;
constexpr float kHitPageDBFont = 14.0f;
} // namespace

SSelectionInfoHitFileDlg::SSelectionInfoHitFileDlg()
{
    m_Folder.addListener(this);
    m_Folder.setWantsKeyboardFocus(false);
    m_FileList.setWantsKeyboardFocus(false);
    m_Volume.setRange(0.0, kHitPageSliderTop, 0.0);
    m_Volume.setValue(1.0, juce::dontSendNotification);
    m_Volume.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    m_Volume.addListener(this);
    m_Decibels.setFont(kHitPageDBFont);
    m_Decibels.setJustificationType(juce::Justification::centredRight);

    addAndMakeVisible(m_Title);
    addAndMakeVisible(m_Folder);
    addAndMakeVisible(m_FileList);
    addAndMakeVisible(m_VolumeLabel);
    addAndMakeVisible(m_Volume);
    addAndMakeVisible(m_Decibels);
    setWantsKeyboardFocus(true);
}

SSelectionInfoHitFileDlg::~SSelectionInfoHitFileDlg()
{
    m_Folder.removeListener(this);
    m_Volume.removeListener(this);
    // The page is the list's own model, so it is detached before the members are destroyed.
    m_FileList.setModel(nullptr);
}

void SSelectionInfoHitFileDlg::Reset()
{
    m_pElement.reset();
    m_pDocument = nullptr;
}

void SSelectionInfoHitFileDlg::SetElement(const SElementPtr& element, STNRProjectController* document)
{
    // The element is stored before the lists are filled, because selecting a row below already
    // calls RowChosen, which compares against it.
    m_pElement = element;
    m_pDocument = document;
    if (dynamic_cast<const SSeqElementBlock*>(element.get()) == nullptr || document == nullptr) {
        Reset();
        return;
    }
    SHitFileInfo record;
    if (const SSoundFile* file = element->GetSourceFile())
        SSoundFileMgr::Get()->GetHitFileInfo(file->GetFile(), record);
    FillFolders(record.GetSubDirectoryName());
    FillFiles(record.GetSubDirectoryName(), record.GetTitle());
    const float level = element->GetBlockVolume();
    m_Volume.setValue(SVolumeConv::GetDisplayFromActualScale(level), juce::dontSendNotification);
    m_Decibels.setText(SVolumeConv::GetDBJuceStringFromActualScale(level, true), juce::dontSendNotification);
}

void SSelectionInfoHitFileDlg::FillFolders(const SString& folder)
{
    m_Folder.clear(juce::dontSendNotification);
    std::vector<SMenuItemInfo> folders;
    SSoundFileMgr::Get()->GetHitFileFolderMenuItems(folders);
    int id = 0;
    for (const SMenuItemInfo& item : folders) {
        // Ids start at 1 because a combo box uses 0 for nothing selected. If no item matches the
        // folder, the choice stays empty after the clear.
        m_Folder.addItem(item.m_Text.GetJuceString(), ++id);
        if (!folder.IsEmpty() && item.m_Text == folder)
            m_Folder.setSelectedId(id, juce::dontSendNotification);
    }
}

void SSelectionInfoHitFileDlg::FillFiles(const SString& folder, const SString& title)
{
    m_Files.clear();
    SSoundFileMgr::Get()->GetHitFilesMenuItems(folder, m_Files);
    // The list box must learn the new row count before a row is selected. If its old selection
    // lies past the new end, it reports the change with row -1, which RowChosen rejects.
    m_FileList.updateContent();
    m_FileList.repaint();
    for (size_t row = 0; row < m_Files.size(); ++row) {
        if (!title.IsEmpty() && m_Files[row].m_Text == title) {
            m_FileList.selectRow(int(row), false, true);
            return;
        }
    }
    m_FileList.deselectAllRows();
}

void SSelectionInfoHitFileDlg::resized()
{
    const int w = getWidth(), h = getHeight();
    m_Title.setBounds(10, 5, 100, 18);
    m_Folder.setBounds(10, 28, w - 20, 25);
    // The list ends at h - 23, five pixels above the volume row: with h = 200 it spans 58 to 177
    // and the row starts at 182.
    m_FileList.setBounds(10, 58, w - 20, h - 81);
    m_VolumeLabel.setBounds(10, h - 18, 60, 18);
    m_Volume.setBounds(65, h - 18, w - 135, 18);
    m_Decibels.setBounds(w - 70, h - 18, 60, 18);
}

void SSelectionInfoHitFileDlg::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &m_Folder)
        return;
    // The empty title leaves no row selected, so selecting row 0 afterwards counts as a change and
    // is reported even if row 0 was selected before.
    FillFiles(SString(m_Folder.getText()), SString());
    if (!m_Files.empty()) {
        // Selecting the row hands it to RowChosen.
        m_FileList.selectRow(0, false, true);
        m_FileList.scrollToEnsureRowIsOnscreen(0);
    }
}

int SSelectionInfoHitFileDlg::getNumRows()
{
    return int(m_Files.size());
}

void SSelectionInfoHitFileDlg::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The background comes before the range check because a list box also paints the empty rows
    // below its last entry.
    g.fillAll(selected ? kTableSelectedColor : kComboBoxBackground);
    if (row < 0 || row >= int(m_Files.size()))
        return;
    g.setColour(selected ? kBrightTextColor : kTextColor);
    g.drawText(m_Files[size_t(row)].m_Text.GetJuceString(), 1, 0, width - 1, height, juce::Justification::centredLeft,
               true);
}

void SSelectionInfoHitFileDlg::selectedRowsChanged(int lastRowSelected)
{
    RowChosen(lastRowSelected);
}

void SSelectionInfoHitFileDlg::RowChosen(int row)
{
    if (row < 0 || row >= int(m_Files.size()) || !m_pElement || m_pDocument == nullptr)
        return;
    const SSoundFile* file = m_pElement->GetSourceFile();
    const SString& text = m_Files[size_t(row)].m_Text;
    // Filling the page selects the current hit's row, which arrives here just like a click. A row
    // named like the element's own file therefore issues no command.
    if (file != nullptr && text == file->GetFile().GetFileNameNoExtension())
        return;
    if (STNRCommandController* commands = m_pDocument->GetTNRCommandController())
        commands->ChangeSelectedHitFile(SString(m_Folder.getText()), text);
}

void SSelectionInfoHitFileDlg::sliderValueChanged(juce::Slider* slider)
{
    if (slider != &m_Volume)
        return;
    // During a drag only the decibel text follows; the command waits for sliderDragEnded, so one
    // drag does not issue a command for each movement.
    const float level = SVolumeConv::GetActualFromDisplayScale(float(m_Volume.getValue()));
    m_Decibels.setText(SVolumeConv::GetDBJuceStringFromActualScale(level, true), juce::dontSendNotification);
}

void SSelectionInfoHitFileDlg::sliderDragEnded(juce::Slider* slider)
{
    if (slider != &m_Volume || !m_pElement || m_pDocument == nullptr)
        return;
    const float level = SVolumeConv::GetActualFromDisplayScale(float(m_Volume.getValue()));
    if (STNRCommandController* commands = m_pDocument->GetTNRCommandController())
        commands->SetHitFileVolume(m_pElement, level);
}
