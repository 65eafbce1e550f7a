/*
 * Builds, lays out and takes down the panel. The constructor settles the default length, hands the
 * window a pointer to the panel's controller, then sets up the controls with this panel as their
 * listener and starts the tick timer last. Controls in the left column get fixed bounds there,
 * while resized places the rest from the current size and edition. The destructor withdraws the
 * pointers given to longer-lived objects while the panel's members still exist, so its order of
 * steps matters.
 */
#include "SStoreComponent.h"

#include "SAppPrefs.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SColorScheme.h"
#include "SControlBar.h"
#include "SImage.h"
#include "SLibraryMgr.h"
#include "SLogFile.h"
#include "SMasterWindow.h"
#include "SMixControl.h"
#include "SStringPak.h"
#include "STempestoDlg.h"
#include "SText.h"
#include "SUserPrefs.h"

namespace {

void StoreComponentLog(const char* text)
{
    SLogFile::Get()->Log(text);
}

// Without a string pak the key itself is shown, so a tooltip would then read "TOOLTIP_BACK_BTN"
// rather than stay blank.
juce::String StoreComponentText(SStringPak* strings, const char* key)
{
    return strings != nullptr ? strings->GetJuceString(key) : juce::String(key);
}

} // namespace

// Both focus settings are needed: a click on a button that merely refuses the focus would pass it
// on to a parent that wants it. The button and label get their parent later, from the panel.
SScopeCheckBox::SScopeCheckBox()
{
    m_button.setWantsKeyboardFocus(false);
    m_button.setMouseClickGrabsKeyboardFocus(false);
}

// The 4 matches the timer numbers 0 to 3 in eTimer. m_strings stays null when there is no SText
// object, which StoreComponentText allows for.
SStoreComponent::SStoreComponent()
    : STransportInterface(ePlayerPanelStore), SMultiTimer(4),
      m_strings(SText::Get() != nullptr ? SText::Get()->GetStringPak("Cross\\Windows\\SStoreComponent") : nullptr)
{
    // These log lines come before the steps they name, so after a failed start the last one shows
    // which step had been reached.
    StoreComponentLog("Store window create...");
    setWantsKeyboardFocus(true);

    // A default length below the shortest one is raised and stored.
    double length = SUserPrefs::Get()->GetZVDefaultLength();
    // A stored length of 3.0 becomes 5.0 both here and in the preferences. The test is strict, so
    // 5.0 itself passes and nothing is written back.
    if (length < kMinDefaultLength) {
        length = kMinDefaultLength;
        SUserPrefs::Get()->SetZVDefaultLength(length);
    }
    m_defaultLength = STime(length);

    // The member's own initializer leaves the flags false, and IsSensoryItemEnabled would report
    // the items as disabled without this fill. The array has 13 entries so that menu items 1 to 12
    // can index it directly.
    m_sensoryItemEnabled.fill(true);

    StoreComponentLog("Store window get app ctrl");
    if (SApplicationController* app = SApplicationController::Get())
        if (STempestoDlg* window = app->GetTempesto()) {
            StoreComponentLog("Store window set tempesto ctrl");
            // The window receives the address of a member of this panel, so the destructor has to
            // take it back. With no application controller or no window yet, the step is skipped.
            window->SetTempestoController(&m_tempesto);
        }

    StoreComponentLog("Store window set window bounds ");
    // The change from an empty size calls resized at once, before any control has been added; that
    // works because the members already exist. It must also come before the bottom buttons, whose
    // first bounds are worked out from this width and height.
    setBounds(0, 0, 600, 400);

    StoreComponentLog("Store window create search box");
    m_searchBox.setTextToShowWhenEmpty("Search...", kDimTextColor);
    // The search and filter controls keep the bounds given here. They lie left of x = 200, where
    // neither layout moves anything, so resized leaves them alone.
    m_searchBox.setBounds(14, 12, 104, 26);
    m_searchBox.setInputRestrictions(100);
    m_searchBox.setTooltip("Enter search criteria");
    m_searchBox.addListener(this);
    addAndMakeVisible(m_searchBox);

    StoreComponentLog("Store window create search button");
    SImage::SetupSVGButton(UI_Search, m_searchButton);
    m_searchButton.setBounds(123, 11, 27, 28);
    AddButton(m_searchButton, "Search using entered criteria");

    StoreComponentLog("Store window create prev search button");
    SImage::SetupSVGButton(UI_SearchPrev, m_prevSearchButton);
    m_prevSearchButton.setBounds(151, 11, 22, 28);
    AddButton(m_prevSearchButton, StoreComponentText(m_strings.get(), "TOOLTIP_BACK_BTN"));

    StoreComponentLog("Store window create next search button");
    SImage::SetupSVGButton(UI_SearchNext, m_nextSearchButton);
    m_nextSearchButton.setBounds(171, 11, 23, 28);
    AddButton(m_nextSearchButton, StoreComponentText(m_strings.get(), "TOOLTIP_FORWARD_BTN"));

    StoreComponentLog("Store window create filter 1");
    m_filter1Box.setBounds(14, 157, 178, 25);
    AddBox(m_filter1Box, "Filter cues by");
    StoreComponentLog("Store window create filter 1 value ");
    m_filter1ValueBox.setBounds(14, 188, 178, 25);
    AddBox(m_filter1ValueBox, "Value for filter");

    SetLine(m_filterLine1, 14, 225, 192, 225, 14, 226);
    m_filterLine1.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_filterLine1);
    m_filterLine2.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_filterLine2);

    StoreComponentLog("Store window create filter 2");
    m_filter2Box.setBounds(14, 235, 178, 25);
    AddBox(m_filter2Box, "Filter cues by");
    StoreComponentLog("Store window create filter 2 value");
    m_filter2ValueBox.setBounds(14, 266, 178, 25);
    AddBox(m_filter2ValueBox, "Value for filter");
    for (juce::ComboBox* box : {&m_filter1Box, &m_filter1ValueBox, &m_filter2Box, &m_filter2ValueBox}) {
        box->addItem("Loading...", 1);
        // AddBox has already made the panel a listener of these boxes. Without
        // dontSendNotification the placeholder would reach comboBoxChanged as if the user had
        // chosen a filter.
        box->setSelectedId(1, juce::dontSendNotification);
    }

    // In the other edition the box and its label are never added to the panel, so they stay
    // hidden, and resized skips them by the same test.
    if (SAppPrefs::Get()->GetConsumerApp()) {
        StoreComponentLog("Store window setting consumer view");
        // Set again each time the panel is made, so a choice to show Pro licenses does not carry
        // over to the next start. The check box shows the opposite of this preference.
        SUserPrefs::Get()->SetShowConsumerCues(true);
        StoreComponentLog("Store window create show pro cues button");
        SImage::SetupCheckboxImages(m_showProButton);
        m_showProButton.addListener(this);
        m_showProButton.setToggleState(!SUserPrefs::Get()->GetShowConsumerCues(), juce::dontSendNotification);
        addAndMakeVisible(m_showProButton);
        StoreComponentLog("Store window create show pro cues label");
        m_showProLabel.setText("Show Pro Licenses", juce::dontSendNotification);
        m_showProLabel.setTooltip("Pro Licenses allow for professional and/or monetized use. See the licence "
                                  "information on our web site for details.");
        addAndMakeVisible(m_showProLabel);
    }

    StoreComponentLog("Store window create length label");
    m_lengthLabel.setText("Duration (hh:mm:ss:ff)", juce::dontSendNotification);
    addAndMakeVisible(m_lengthLabel);
    StoreComponentLog("Store window create backing");
    m_lengthBacking.setFill(kDarkBackgroundColor);
    // Children added later are drawn in front, so the backing has to be added before the length
    // field that lies on it.
    addAndMakeVisible(m_lengthBacking);
    StoreComponentLog("Store window create length field");
    m_lengthEdit.setFont(juce::Font(21.0f, juce::Font::plain));
    m_lengthEdit.setTooltip("Enter duration of music, hh:mm:ss:ff");
    m_lengthEdit.setColour(juce::TextEditor::backgroundColourId, kDarkBackgroundColor);
    m_lengthEdit.setColour(juce::TextEditor::textColourId, kTextColor);
    m_lengthEdit.setColour(juce::TextEditor::highlightedTextColourId, kTextColor);
    m_lengthEdit.setColour(juce::TextEditor::highlightColourId, juce::Colour::fromRGBA(0x40, 0x40, 0xE0, 0x80));
    m_lengthEdit.SetTimeListener(this);
    addAndMakeVisible(m_lengthEdit);

    StoreComponentLog("Store window create variation label");
    m_variationLabel.setText(StoreComponentText(m_strings.get(), "TEXT_VARIATION"), juce::dontSendNotification);
    addAndMakeVisible(m_variationLabel);
    StoreComponentLog("Store window create variation field");
    AddBox(m_variationBox, "Select variation");
    StoreComponentLog("Store window create mood label");
    m_moodLabel.setText("Mood", juce::dontSendNotification);
    addAndMakeVisible(m_moodLabel);
    StoreComponentLog("Store window create mood field");
    AddBox(m_moodBox, "Select mood");
    StoreComponentLog("Store window create line 5");
    m_line5.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_line5);

    StoreComponentLog("Store window create advanced button");
    m_advancedButton.setButtonText("Advanced...");
    AddButton(m_advancedButton, "Advanced settings and actions");
    StoreComponentLog("Store window create tap beat button");
    m_tapButton.setButtonText("Tap");
    AddButton(m_tapButton, StoreComponentText(m_strings.get(), "TOOLTIP_TAP_TEMPO_BTN"));
    // This must follow AddButton, which makes the button visible. It agrees with m_bShowTapButton,
    // which starts as false.
    m_tapButton.setVisible(false);

    StoreComponentLog("Store window create cue table");
    m_table.setModel(&m_tableModel);
    m_table.addKeyListener(this);
    m_table.setOutlineThickness(0);
    // The draggable flag is left out, so the user can resize and sort the columns but not reorder
    // them.
    const int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                            juce::TableHeaderComponent::sortable;
    juce::TableHeaderComponent& header = m_table.getHeader();
    header.addColumn("  ", SStoreTableModel::kColumnStatus, 45, 30, 45, columnFlags);
    header.addColumn("Like", SStoreTableModel::kColumnLike, 45, 30, 45, columnFlags);
    header.addColumn("Name", SStoreTableModel::kColumnName, 138, 30, -1, columnFlags);
    header.addColumn("Album", SStoreTableModel::kColumnAlbum, 117, 30, -1, columnFlags);
    header.addColumn("Intensity", SStoreTableModel::kColumnIntensity, 58, 30, 70, columnFlags);
    header.addColumn("Tempo", SStoreTableModel::kColumnTempo, 70, 30, 90, columnFlags);
    // The columns share the table's width. The first two are already at their limit of 45,
    // Intensity stops at 70 and Tempo at 90, so in a wide table the remaining space goes to Name
    // and Album, whose -1 means no maximum.
    header.setStretchToFitActive(true);
    header.setPopupMenuActive(false);
    addAndMakeVisible(m_table);

    StoreComponentLog("Store window create line 6");
    m_line6.setFill(kDarkBackgroundColor);
    addAndMakeVisible(m_line6);
    StoreComponentLog("Store window create table rows");
    m_countLabel.setText("xx Items", juce::dontSendNotification);
    addAndMakeVisible(m_countLabel);

    StoreComponentLog("Store window create options button");
    {
        // The button keeps copies of the pictures; these go with the block.
        const std::unique_ptr<juce::Drawable> normal = SImage::GetDrawable(UI_Settings);
        const std::unique_ptr<juce::Drawable> over = SImage::GetDrawable(UI_SettingsMouseover);
        const std::unique_ptr<juce::Drawable> down = SImage::GetDrawable(UI_SettingsPressed);
        m_settingsButton.setImages(normal.get(), over.get(), down.get());
    }
    m_settingsButton.setEdgeIndent(0);
    // The bounds of these three bottom buttons repeat the formulas in resized, here giving x = 370
    // and y = 370 for the first one. Change both places together, as resized replaces these values
    // at the next change of size.
    m_settingsButton.setBounds(getWidth() - 230, getHeight() - 30, 42, 26);
    AddButton(m_settingsButton, "Additional actions and settings");
    StoreComponentLog("Store window create export button");
    m_exportButton.setBounds(getWidth() - 184, getHeight() - 30, 67, 26);
    m_exportButton.setButtonText("Export...");
    AddButton(m_exportButton, "Export selected cue");
    StoreComponentLog("Store window create action button");
    m_actionButton.setBounds(getWidth() - 115, getHeight() - 30, 104, 26);
    m_actionButton.setButtonText("Insert Clip");
    AddButton(m_actionButton, "Insert selected cue to timeline");

    StoreComponentLog("Store window start timer");
    // Started after the controls are set up, so that the first tick finds them ready.
    StartTimer(kTimerTick, kTickMs);
    StoreComponentLog("Store window create done");
}

// The body runs while all members are alive. They then go in reverse order of declaration, which
// leaves m_tempesto, declared first, until last.
SStoreComponent::~SStoreComponent()
{
    // The control bar may follow this panel's transport: it lets go before the
    // panel's parts go (the controller's last messages reach the bar).
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SControlBar* bar = window->GetControlBar())
            bar->OnPanelDeleted(this);
    // Called while the scope records and the states of their buttons still exist.
    SaveScopes();
    for (auto& box : m_scopeBoxes) {
        // Label and button belong to the record but are children of the panel, so they are
        // detached before clear() destroys them.
        removeChildComponent(&box->m_label);
        removeChildComponent(&box->m_button);
    }
    m_scopeBoxes.clear();
    m_table.removeKeyListener(this);
    // m_tableModel is declared after m_table and is therefore destroyed before it. Without this
    // the table would hold a pointer to a dead model during its own destruction.
    m_table.setModel(nullptr);
    // The controller outlives the panel's notifications no longer.
    if (m_tempesto.GetNotification() == this)
        m_tempesto.SetNotification(nullptr);
    // The window's pointer is cleared only if it still points at this panel's controller, so one
    // registered by someone else in the meantime is kept.
    if (SApplicationController* app = SApplicationController::Get())
        if (STempestoDlg* window = app->GetTempesto();
            window != nullptr && window->GetTempestoController() == &m_tempesto)
            window->SetTempestoController(nullptr);
    DeleteFocusedMessage();
}

void SStoreComponent::AddButton(juce::Button& button, const juce::String& tooltip)
{
    button.setTooltip(tooltip);
    button.addListener(this);
    // With these two calls a click leaves the focus where it was. Otherwise it could move to the
    // panel, which wants the focus, and take it from the search box, setting off
    // textEditorFocusLost.
    button.setWantsKeyboardFocus(false);
    button.setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(button);
}

void SStoreComponent::AddBox(juce::ComboBox& box, const juce::String& tooltip)
{
    box.setTooltip(tooltip);
    box.addListener(this);
    box.setWantsKeyboardFocus(false);
    box.setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(box);
}

void SStoreComponent::SetLine(juce::DrawableRectangle& line, float x0, float y0, float x1, float y1, float x2, float y2)
{
    // The points are top left, top right and bottom left, and the fourth corner follows from them.
    // For example (14, 225), (192, 225), (14, 226) gives a bar 178 wide and 1 high.
    line.setRectangle(juce::Parallelogram<float>({x0, y0}, {x1, y1}, {x2, y2}));
}

// The index counts boxes: type and value of filter 1, then type and value of filter 2.
// GetFilterType and GetFilterValue count filters instead, so index 1 means filter 1's value box
// here but filter 2 there. Any other index gives the last box.
juce::ComboBox& SStoreComponent::GetFilterBox(int index)
{
    switch (index) {
    case 0:
        return m_filter1Box;
    case 1:
        return m_filter1ValueBox;
    case 2:
        return m_filter2Box;
    default:
        return m_filter2ValueBox;
    }
}

// ---- Layout ---------------------------------------------------------------------

void SStoreComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // A width of exactly 850 is already wide; 849 is narrow.
    const bool wide = width >= kWideLayoutWidth;
    const bool consumer = SAppPrefs::Get()->GetConsumerApp();

    // Both layouts have three columns: the filters, the length and mood group, and the table,
    // which takes the remaining width. The table starts at 418 when wide and 341 when narrow, so
    // it is 432 wide in an 850 panel and 259 in a 600 one. Its height stops 35 above the bottom to
    // leave room for the count and the buttons.
    if (wide) {
        SetLine(m_filterLine2, 210, 0, 211, 0, 210, 305);
        SetLine(m_line5, 220, 260, 400, 260, 220, 261);
        m_advancedButton.setBounds(220, 266, 130, 25);
        m_tapButton.setBounds(360, 266, 40, 25);
        m_table.setBounds(418, 0, width - 418, height - 35);
        SetLine(m_line6, 417, 0, 418, 0, 417, float(height));
        m_countLabel.setBounds(420, height - 23, 100, 14);
    } else {
        SetLine(m_filterLine2, 200, 0, 201, 0, 200, 305);
        SetLine(m_line5, 210, 260, 330, 260, 210, 261);
        m_advancedButton.setBounds(210, 266, 85, 25);
        m_tapButton.setBounds(298, 266, 35, 25);
        m_table.setBounds(341, 0, width - 341, height - 35);
        SetLine(m_line6, 340, 0, 341, 0, 340, float(height));
        m_countLabel.setBounds(345, height - 23, 100, 14);
    }

    // The length, variation and mood group sits lower under the consumer
    // edition's "Show Pro Licenses" box.
    const int dy = consumer ? 60 : 0;
    if (consumer) {
        m_showProButton.setBounds(wide ? 219 : 209, 12, 16, 16);
        m_showProLabel.setBounds(wide ? 235 : 225, 11, wide ? 160 : 114, 16);
    }
    const int backingLeft = wide ? 210 : 200;
    const int backingRight = wide ? 417 : 340;
    m_lengthLabel.setBounds(wide ? 220 : 210, 10 + dy, wide ? 150 : 130, 18);
    // The backing is 38 high and the field 27, placed 5 below its top edge. Both use dy, so they
    // move together.
    SetLine(m_lengthBacking, float(backingLeft), float(27 + dy), float(backingRight), float(27 + dy),
            float(backingLeft), float(65 + dy));
    m_lengthEdit.setBounds(wide ? 250 : 210, 32 + dy, 120, 27);
    const int groupX = wide ? 220 : 210;
    const int listX = wide ? 250 : 210;
    const int listWidth = wide ? 150 : 120;
    // This part does not use dy, because the line at 260 and the buttons at 266 stay put. In the
    // consumer edition the variation controls move down by 37 and the mood controls by 11, so the
    // mood box ends at 236. A shift of 60 would carry it to 285, over the buttons.
    m_variationLabel.setBounds(groupX, consumer ? 137 : 100, 100, 18);
    m_variationBox.setBounds(listX, consumer ? 157 : 120, listWidth, 25);
    m_moodLabel.setBounds(groupX, consumer ? 191 : 180, 55, 18);
    m_moodBox.setBounds(listX, consumer ? 211 : 200, listWidth, 25);

    // These buttons are placed from the right and bottom edges, so they keep their distance from
    // that corner in both layouts.
    m_settingsButton.setBounds(width - 230, height - 30, 42, 26);
    m_exportButton.setBounds(width - 184, height - 30, 67, 26);
    m_actionButton.setBounds(width - 115, height - 30, 104, 26);
}
