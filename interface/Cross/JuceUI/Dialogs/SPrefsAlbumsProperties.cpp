/*
 * Shows one library's description and cues in a window of its own, and copies or removes the
 * selected cues through the library manager. The caller makes the object, passes a record to
 * SetLibrary and then gives ownership to Open, which returns while the window stays up.
 * LoadSelections rebuilds the cue list, the summary and the button states; it runs after
 * SetLibrary, after a copy or removal, and on the library, disc and cart messages handled here.
 * Table rows are indices into m_Cues and are checked against its size before use.
 */
#include "SPrefsAlbumsProperties.h"

#include "SColorScheme.h"
#include "SCueIcon.h"
#include "SLibraryDlgPrompts.h"
#include "SLibraryMgr.h"
#include "SMessageDialog.h"
#include "SText.h"

namespace {
// The icon column is filled with components by refreshComponentForCell; the other two are drawn by
// paintCell.
constexpr int kPropertiesIconColumn = 1;
constexpr int kPropertiesNameColumn = 2;
constexpr int kPropertiesCopiedColumn = 3;
} // namespace

SPrefsAlbumsProperties::SPrefsAlbumsProperties()
    : m_pStrings(SText::Get()->GetStringPak("Cross\\JuceUI\\Dialogs\\SPrefsAlbumsProperties"))
{
    // This text, the description and the summary are placeholders until SetLibrary replaces them.
    m_Heading.setText("Heading here", juce::dontSendNotification);
    m_Heading.setJustificationType(juce::Justification::centred);
    m_Heading.setBounds(100, 15, 300, 16);
    addAndMakeVisible(m_Heading);
    m_DescriptionTitle.setText("Description", juce::dontSendNotification);
    m_DescriptionTitle.setBounds(20, 31, 100, 16);
    addAndMakeVisible(m_DescriptionTitle);
    m_Separator.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(100.0f, 45.0f, 380.0f, 1.0f)));
    m_Separator.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_Separator);
    m_Description.setText("Description goes here", juce::dontSendNotification);
    m_Description.setFont(juce::Font(12.0f));
    m_Description.setJustificationType(juce::Justification::topLeft);
    m_Description.setBounds(30, 52, 440, 72);
    addAndMakeVisible(m_Description);

    m_Table.setModel(this);
    m_Table.setMultipleSelectionEnabled(true);
    m_Table.setOutlineThickness(1);
    auto& header = m_Table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                      juce::TableHeaderComponent::sortable;
    header.addColumn("  ", kPropertiesIconColumn, 20, 16, -1, flags);
    header.addColumn(m_pStrings->GetString("LIST_SELECTION_NAME").GetJuceString(), kPropertiesNameColumn, 340, 30, -1,
                     flags);
    header.addColumn(m_pStrings->GetString("LIST_COPIED_TO_DRIVE").GetJuceString(), kPropertiesCopiedColumn, 90, 30, -1,
                     flags);
    header.setPopupMenuActive(false);
    header.setStretchToFitActive(true);
    addAndMakeVisible(m_Table);

    m_Summary.setText("X selections, Y copied to drive", juce::dontSendNotification);
    m_Summary.setFont(juce::Font(12.0f));
    addAndMakeVisible(m_Summary);
    for (juce::TextButton* button : {&m_Remove, &m_Copy, &m_Done}) {
        button->addListener(this);
        addAndMakeVisible(button);
    }
    // Row -1 is out of range, so Remove and Copy start disabled and Done enabled.
    SetupItem(-1);
    setSize(500, 450);
}

SPrefsAlbumsProperties::~SPrefsAlbumsProperties()
{
    for (juce::TextButton* button : {&m_Remove, &m_Copy, &m_Done})
        button->removeListener(this);
    m_Table.setModel(nullptr);
}

void SPrefsAlbumsProperties::resized()
{
    const int h = getHeight();
    // Widths are fixed and only the height follows the window. At the initial height of 450 the
    // table is 253 high and ends at 383, just above the summary at 390.
    m_Table.setBounds(30, 130, 440, juce::jmax(0, h - 197));
    m_Summary.setBounds(30, h - 60, 400, 12);
    m_Remove.setBounds(20, h - 40, 150, 25);
    m_Copy.setBounds(195, h - 40, 150, 25);
    m_Done.setBounds(380, h - 40, 100, 25);
}

void SPrefsAlbumsProperties::SetLibrary(const SLibraryInfo& library)
{
    m_Library = library;
    m_Heading.setText(m_Library.GetName().GetJuceString(), juce::dontSendNotification);
    m_Description.setText(m_Library.GetDescription().GetJuceString(), juce::dontSendNotification);
    LoadSelections();
}

void SPrefsAlbumsProperties::Open(std::unique_ptr<SPrefsAlbumsProperties> properties, juce::Component* centreAround,
                                  const juce::String& title)
{
    juce::DialogWindow::LaunchOptions options;
    // The window takes ownership and deletes the component when it goes, so the caller must not
    // keep a pointer for later use.
    options.content.setOwned(properties.release());
    options.dialogTitle = title;
    options.dialogBackgroundColour = kBackgroundColor;
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

void SPrefsAlbumsProperties::LoadSelections()
{
    m_Cues.clear();
    // The recount must come before the summary is built, or GetNumCuesLocal could still give the
    // number from before a copy or removal.
    m_Library.RecacheNumCuesLocal();
    m_Library.GetCues(m_Cues);
    // The total is passed as the first argument and the number copied as the second.
    m_Summary.setText(m_pStrings
                          ->GetString("TEXT_SELECTIONS_COPIED", SString(std::to_string(m_Library.GetNumCues()).c_str()),
                                      SString(std::to_string(m_Library.GetNumCuesLocal()).c_str()))
                          .GetJuceString(),
                      juce::dontSendNotification);
    m_Table.updateContent();
    m_Table.repaint();
    // After a reload the last selected row may lie past the end; SetupItem then disables Remove
    // and Copy.
    SetupItem(m_Table.getLastRowSelected());
}

void SPrefsAlbumsProperties::SetupItem(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_Cues.size()) {
        m_Remove.setEnabled(false);
        m_Copy.setEnabled(false);
    } else {
        const SCueInfo& cue = m_Cues[static_cast<size_t>(row)];
        // IsOnline is what the table shows as copied to the drive. A copied cue can be removed but
        // not copied again, a purchased cue not yet copied allows both, and a cue that is neither
        // can only be copied.
        m_Remove.setEnabled(cue.IsOnline() || cue.IsPurchased());
        m_Copy.setEnabled(!cue.IsOnline());
    }
    m_Done.setEnabled(true);
}

int SPrefsAlbumsProperties::getNumRows()
{
    return static_cast<int>(m_Cues.size());
}

void SPrefsAlbumsProperties::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? kTableSelectedColor : kDarkBackgroundColor);
}

void SPrefsAlbumsProperties::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    if (row < 0 || static_cast<size_t>(row) >= m_Cues.size())
        return;
    const SCueInfo& cue = m_Cues[static_cast<size_t>(row)];
    g.setColour(selected ? kBrightTextColor : kTextColor);
    // The icon column matches neither branch, so nothing is drawn beneath its component.
    if (columnId == kPropertiesNameColumn)
        g.drawText(cue.GetName().GetJuceString(), 1, 0, width - 2, height, juce::Justification::centredLeft, true);
    else if (columnId == kPropertiesCopiedColumn)
        g.drawText(m_pStrings->GetString(cue.IsOnline() ? "TEXT_YES" : "TEXT_NO").GetJuceString(), 0, 0, width, height,
                   juce::Justification::centred, true);
}

juce::Component* SPrefsAlbumsProperties::refreshComponentForCell(int row, int columnId, bool, juce::Component* existing)
{
    // Components are made only for the icon column, so for the other columns there is none to
    // replace.
    if (columnId != kPropertiesIconColumn || row < 0 || static_cast<size_t>(row) >= m_Cues.size())
        return existing;
    // The row may now stand for another cue, so the old icon is not reused. JUCE leaves it to the
    // model to delete a component that it does not return.
    delete existing;
    const juce::Drawable* icon = SCueIcon::Get()->GetIcon(m_Cues[static_cast<size_t>(row)].GetIcon());
    if (icon == nullptr)
        return nullptr;
    // A Drawable is a Component and can have only one parent, so each cell gets its own copy of
    // the icon, which the table then owns.
    std::unique_ptr<juce::Drawable> copy = icon->createCopy();
    copy->setTransformToFit(juce::Rectangle<float>(0.0f, 0.0f, 16.0f, 23.0f), juce::RectanglePlacement::centred);
    // Clicks pass through the icon to the row, so clicking on it still selects the cue.
    copy->setInterceptsMouseClicks(false, false);
    return copy.release();
}

void SPrefsAlbumsProperties::selectedRowsChanged(int lastRowSelected)
{
    // With several rows selected, the buttons follow the last one, while copy and remove act on
    // the whole selection.
    SetupItem(lastRowSelected);
}

void SPrefsAlbumsProperties::buttonClicked(juce::Button* button)
{
    if (button == &m_Remove) {
        OnRemoveSelectionButton();
    } else if (button == &m_Copy) {
        OnCopySelectionButton();
    } else if (button == &m_Done) {
        // Ending the modal state also gets the window deleted, and this object with it. JUCE does
        // so from a later message, after this handler has returned.
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(0);
    }
}

// Returns copies in row order, so a reload of m_Cues during a copy or removal does not touch the
// caller's list. Selected rows 2 to 3 and 7 are visited as 2, 3, 7; rows past the end are skipped.
std::vector<SCueInfo> SPrefsAlbumsProperties::SelectedCues() const
{
    std::vector<SCueInfo> cues;
    const juce::SparseSet<int> rows = m_Table.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (const int row = rows[i]; row >= 0 && static_cast<size_t>(row) < m_Cues.size())
            cues.push_back(m_Cues[static_cast<size_t>(row)]);
    return cues;
}

void SPrefsAlbumsProperties::OnCopySelectionButton()
{
    std::vector<SCueInfo> cues = SelectedCues();
    if (cues.empty())
        return;
    SLibraryMgr* manager = SLibraryMgr::Get();
    const short result = manager->CopyCues(cues, nullptr, SLibraryDlgPrompts::InstallPrompts(this).askForMedia);
    // The library manager shows nothing itself: its failures are told here.
    if (result != 0 && result != SLibraryMgr::kCopyCancelled)
        SMessageDialog::Get()->ShowError(result, SString(u"Lbcp"));
    // Also runs after a failure or a cancel, so the table shows whatever state the copy left.
    LoadSelections();
}

void SPrefsAlbumsProperties::OnRemoveSelectionButton()
{
    SLibraryMgr* manager = SLibraryMgr::Get();
    // The manager calls this back with the cue in question, and the box names that cue; the user's
    // answer goes back as the result.
    const SLibraryMgr::SConfirmCue confirm = [this](const SCueInfo& cue) {
        return SMessageDialog::Get()->ShowMessage(
            m_pStrings->GetString("TEXT_REMOVE_PURCHASED_CUE", cue.GetName()).GetJuceString(),
            m_pStrings->GetString("BUTTON_OK").GetJuceString(), m_pStrings->GetString("BUTTON_CANCEL").GetJuceString());
    };
    // Cues go to the manager one at a time, so the first failure is reported once and ends the
    // loop. If the third of five fails, the first two calls stand and the last two cues are not
    // tried.
    for (const SCueInfo& cue : SelectedCues()) {
        std::vector<SCueInfo> one{cue};
        if (!manager->RemoveCues(one, SLibSQLDatabase::kMainAndLayers, confirm)) {
            SMessageDialog::Get()->ShowError(0, SString(u"Lbcp"));
            break;
        }
    }
    // Reached after a failure too, because earlier cues in the selection may already be gone.
    LoadSelections();
}

// There is no visibility check as on the preferences page: this window has no later display call
// that would reload the list.
bool SPrefsAlbumsProperties::OnLibrariesChanged(const SBitFlags&)
{
    LoadSelections();
    return true;
}

bool SPrefsAlbumsProperties::OnCDMounted()
{
    LoadSelections();
    return true;
}

bool SPrefsAlbumsProperties::OnCDDismounted()
{
    LoadSelections();
    return true;
}

bool SPrefsAlbumsProperties::OnCartChanged()
{
    LoadSelections();
    return true;
}
