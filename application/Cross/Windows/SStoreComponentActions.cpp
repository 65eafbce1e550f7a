// The store panel's menus and actions: "Advanced..." (mix, tempo, sensory
// searches, sorting, the tap button), "Settings" (insert, open in bin, the
// host's cancel and the four preview settings), the enabling of the preview
// controls, the action button ("Insert Clip" or "Send") and export.
#include "SStoreComponent.h"

#include "SAccountMgr.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SExportSettings.h"
#include "SJuceTimelineView.h"
#include "SLibraryMgr.h"
#include "SMasterWindow.h"
#include "SMenuItemInfo.h"
#include "SPluginManagerSubBase.h"
#include "SPurchaseBrowserBase.h"
#include "SUserPrefs.h"

#include <vector>

namespace {

// Entry n - 1 holds the text of item n: BuildAdvancedMenu gives that item the id
// m_nSensoryMenuBase + n, and SensorySearch switches on n. The order must therefore match that
// switch; "Same Album" at index 6 is item 7, the search by library.
const char* const kStoreSensoryTexts[12] = {"More Like This", "Faster",          "Slower",         "More Intense",
                                            "Less Intense",   "New Releases",    "Same Album",     "Same Composer",
                                            "Same Style",     "Same Instrument", "Same Intensity", "Same Tempo"};

} // namespace

// ---- Enabling -------------------------------------------------------------------

void SStoreComponent::UpdateControls(bool cueShown)
{
    // BuildSettingsMenu appends to the menu, so without the clear a second call would list its
    // items twice. Calling UpdateControls again is also how changed ticks get into the menu.
    m_settingsMenu.clear();
    bool insertOpen = false;
    // With no cue shown the controller is not even asked, and the controls below go off whatever
    // it holds.
    const bool enabled = cueShown && m_tempesto.IsExportEnabled();
    SetLengthFieldEnabled(enabled);
    for (juce::Component* control :
         {static_cast<juce::Component*>(&m_variationLabel), static_cast<juce::Component*>(&m_variationBox),
          static_cast<juce::Component*>(&m_moodLabel), static_cast<juce::Component*>(&m_moodBox),
          static_cast<juce::Component*>(&m_exportButton)})
        control->setEnabled(enabled);
    // Both flags are read when the advanced menu is next built. FillMoodBox may set m_bMixEnabled
    // anew afterwards, depending on whether the cue has mixes.
    m_bMixEnabled = enabled;
    m_bTempoEnabled = enabled;
    if (cueShown)
        insertOpen = m_tempesto.IsInsertOpenEnabled();
    BuildSettingsMenu(insertOpen);
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
}

// Expects m_settingsMenu to be empty. Enabled states and ticks are copied at this moment, so a
// flag changed later shows only after another UpdateControls.
void SStoreComponent::BuildSettingsMenu(bool insertOpen)
{
    // Needed as the argument of NeedsPluginUI; here its answer alone decides whether the two host
    // items are added.
    ePlugInType type = kPlugInNone;
    const bool host = SAccountMgr::NeedsPluginUI(type);
    if (host)
        m_settingsMenu.addItem(kSettingsInsert, "Insert At Timeline Locator", insertOpen, false);
    m_settingsMenu.addItem(kSettingsOpenInBin, "Open In Bin", insertOpen, false);
    if (host)
        m_settingsMenu.addItem(kSettingsCancelPlugin, "Cancel Plugin", true, false);
    m_settingsMenu.addSeparator();
    m_settingsMenu.addItem(kSettingsPreviewWithTimeline, "Preview With Timeline", true, m_bPreviewWithTimeline);
    m_settingsMenu.addItem(kSettingsJukebox, "Jukebox Playback", true, m_bJukeboxPlayback);
    // Greyed out under the same condition with which ToggleUseOriginalLength returns early.
    m_settingsMenu.addItem(kSettingsUseOriginalLength, "Use Original Length", m_tempesto.IsLengthChangeable(),
                           m_bUseOriginalLength);
    m_settingsMenu.addItem(kSettingsLooping, "Looping Variations", true, m_bLoopingVariations);
}

// ---- Advanced menu --------------------------------------------------------------

juce::PopupMenu SStoreComponent::BuildAdvancedMenu()
{
    // Built anew for each showing, so ticks and enabled states are current. Three groups of ids
    // share the one result number: the fixed kAdvanced items, the tempo items from
    // m_nTempoMenuBase and the sensory items from m_nSensoryMenuBase. The groups must not overlap,
    // and must lie in this rising order, for RunAdvancedItem to tell them apart.
    juce::PopupMenu tempo;
    std::vector<SMenuItemInfo> items;
    m_tempesto.GetStretchMenuItems(items);
    for (const SMenuItemInfo& item : items) {
        if (item.m_bSeparator)
            tempo.addSeparator();
        else
            tempo.addItem(m_nTempoMenuBase + int(item.m_ID), item.m_Text.GetJuceString(), item.m_bEnabled,
                          item.m_bChecked);
    }
    juce::PopupMenu sensory;
    for (int n = 1; n <= 12; ++n) {
        // Sets "Less Intense" (5) apart from "New Releases" (6).
        if (n == 6)
            sensory.addSeparator();
        // The flags are indexed by n itself, the texts by n - 1. UpdateForShownCue switches the
        // flags with the shown cue, except number 6.
        sensory.addItem(m_nSensoryMenuBase + n, kStoreSensoryTexts[n - 1], m_sensoryItemEnabled[size_t(n)], false);
    }
    juce::PopupMenu menu;
    menu.addItem(kAdvancedAdjustMix, "Adjust Mix...", m_bMixEnabled, false);
    menu.addSubMenu("Tempo", tempo, m_bTempoEnabled);
    menu.addSubMenu("Sensory Search", sensory, true);
    menu.addItem(kAdvancedSortByEnding, "Sort By Ending", true, m_bSortByEnding);
    menu.addItem(kAdvancedShowTap, "Show Tap A Beat", true, m_bShowTapButton);
    return menu;
}

// The menu answers after this method has returned, when the panel may be gone. A SafePointer turns
// null once its component is deleted, so the callback then does nothing.
void SStoreComponent::ShowAdvancedMenu()
{
    juce::Component::SafePointer<SStoreComponent> self(this);
    BuildAdvancedMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&m_advancedButton),
                                      [self](int result) {
                                          if (self != nullptr)
                                              self->AdvancedMenuChosen(result);
                                      });
}

void SStoreComponent::AdvancedMenuChosen(int result)
{
    // JUCE answers 0 for a menu closed without a choice.
    if (result == 0)
        return;
    // The menu and its submenus go before an item's form (mix, new tempo)
    // runs modally over the panel.
    juce::PopupMenu::dismissAllActiveMenus();
    // The deferred call needs a guard of its own, as the panel can be deleted before the next
    // message is handled.
    juce::Component::SafePointer<SStoreComponent> self(this);
    juce::MessageManager::callAsync([self, result] {
        if (self != nullptr)
            self->RunAdvancedItem(result);
    });
}

// Tests the id groups from the highest base down. A result of m_nSensoryMenuBase + 7 must be
// caught by the first test; the tempo test would match it too, since it asks only for a lower
// limit.
void SStoreComponent::RunAdvancedItem(int result)
{
    if (result >= m_nSensoryMenuBase) {
        SensorySearch(result - m_nSensoryMenuBase);
        return;
    }
    if (result >= m_nTempoMenuBase) {
        // Taking the base off gives back the m_ID with which the controller listed the item. The
        // length is the one the field holds now.
        m_tempesto.PerformStretchAction(result - m_nTempoMenuBase, m_lengthEdit.GetTime());
        return;
    }
    switch (result) {
    case kAdvancedAdjustMix:
        AdjustMix();
        break;
    case kAdvancedSortByEnding:
        // Item ids follow the version's index and not its place in the list, so the refilled box
        // still selects the current variation.
        m_bSortByEnding = !m_bSortByEnding;
        FillVariationBox();
        break;
    case kAdvancedShowTap:
        ToggleShowTapButton();
        break;
    default:
        break;
    }
}

// ---- Settings menu --------------------------------------------------------------

void SStoreComponent::ShowSettingsMenu()
{
    // Shows the menu as UpdateControls last built it. Unlike the advanced menu it is not rebuilt
    // on opening, so whatever changes an item's state has to go through UpdateControls.
    juce::Component::SafePointer<SStoreComponent> self(this);
    m_settingsMenu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&m_settingsButton), [self](int result) {
        if (self != nullptr)
            self->RunSettingsItem(result);
    });
}

// The four toggles break out of the switch to reach the rebuild at the end, which brings their new
// ticks into the menu. The other items return, as does a menu closed without a choice.
void SStoreComponent::RunSettingsItem(int result)
{
    switch (result) {
    case kSettingsInsert:
        InsertClip();
        return;
    case kSettingsOpenInBin:
        m_tempesto.OpenSoundFile();
        if (SMasterWindow* window = SMasterWindow::GetMainWindow())
            window->ShowBinTab();
        return;
    case kSettingsCancelPlugin:
        // The host is told first; AppModeChanged then refreshes the action button and rebuilds
        // this menu, asking NeedsPluginUI again whether the host items belong in it.
        BroadcastPluginHostStates();
        AppModeChanged();
        return;
    case kSettingsPreviewWithTimeline:
        TogglePreviewWithTimeline();
        break;
    case kSettingsJukebox:
        ToggleJukebox();
        break;
    case kSettingsUseOriginalLength:
        ToggleUseOriginalLength();
        break;
    case kSettingsLooping:
        ToggleLooping();
        break;
    default:
        return;
    }
    UpdateControls(true);
}

// Sends the cancel message that fits the active plug-in. The tests exclude one another, so at most
// one message goes out, and none without a plug-in manager or for a type not named here.
void SStoreComponent::BroadcastPluginHostStates()
{
    SPluginManagerSubBase* plugins = SPluginManagerSubBase::GetExistingInstance();
    const ePlugInType type = plugins != nullptr ? plugins->ActivePlugin() : kPlugInNone;
    SBroadcast* broadcast = SBroadcast::Get();
    if (type == kPlugInPremierePro || type == kPlugInPremiereElements || type == kPlugInAfterEffects)
        broadcast->BroadcastGlobal(kMsgSendCancelToAdobe, nullptr, nullptr);
    if (type == kPlugInVegas)
        broadcast->BroadcastGlobal(kMsgSendCancelToVegas, nullptr, nullptr);
    if (type == kPlugInStudio)
        broadcast->BroadcastGlobal(kMsgCancelToAvidStudio, nullptr, nullptr);
}

// ---- Toggles --------------------------------------------------------------------

void SStoreComponent::TogglePreviewWithTimeline()
{
    // The new state is derived from the controller and not from the panel's flag, so a flag that
    // lags behind cannot reverse the choice. The flag then carries the tick for the menu.
    // ToggleJukebox and ToggleLooping work the same way.
    const bool on = !m_tempesto.GetPreviewWithTimeline();
    m_tempesto.SetPreviewWithTimeline(on);
    m_bPreviewWithTimeline = on;
}

void SStoreComponent::ToggleJukebox()
{
    const bool on = !m_tempesto.IsJukeboxMode();
    m_tempesto.SetJukeboxMode(on);
    m_bJukeboxPlayback = on;
}

void SStoreComponent::ToggleLooping()
{
    const bool on = !m_tempesto.GetLooping();
    m_tempesto.SetLooping(on);
    m_bLoopingVariations = on;
}

// Switches between the shown cue's own length and the user's default. GetOriginalLength also fills
// block, which afterwards picks the variation; for the default length block stays 0.
void SStoreComponent::ToggleUseOriginalLength()
{
    if (!m_tempesto.IsLengthChangeable())
        return;
    StStoreWaitCursor wait;
    m_bUseOriginalLength = !m_bUseOriginalLength;
    // The player is stopped, and listeners are told, before the length and the variation change
    // under it.
    m_tempesto.StopPlaying();
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
    int32_t block = 0;
    const STime length =
        m_bUseOriginalLength ? m_shownCue.GetOriginalLength(block) : STime(SUserPrefs::Get()->GetZVDefaultLength());
    m_lengthEdit.SetTime(length);
    // Marks the original length as already applied. Otherwise a change reported by the field would
    // pass ApplyLength's tolerance test, and ApplyLength would switch the original length off
    // again.
    if (m_bUseOriginalLength)
        m_appliedLength = length;
    m_tempesto.SetLength(m_lengthEdit.GetTime());
    m_tempesto.SetVariationUsingBlockNumber(block);
}

// The tick needs no refresh here, because the advanced menu is built on each opening.
void SStoreComponent::ToggleShowTapButton()
{
    m_bShowTapButton = !m_bShowTapButton;
    m_tapButton.setVisible(m_bShowTapButton);
}

// ---- Actions --------------------------------------------------------------------

void SStoreComponent::ActionButtonClicked()
{
    // Acts on the m_eStoreAction that RefreshActionButton stored last, so the click does what the
    // button's text offered. Actions other than insert and send do nothing here.
    if (m_eStoreAction == kTempestoActionInsert) {
        InsertClip();
        return;
    }
    if (m_eStoreAction != kTempestoActionSend)
        return;
    if (m_tempesto.IsPlaying())
        m_tempesto.StopPlaying();
    ePlugInType type = kPlugInNone;
    // Called for the type it writes; its answer is not needed, since an unknown type ends in the
    // default branch.
    SAccountMgr::NeedsPluginUI(type);
    switch (type) {
    case kPlugInStudio:
        m_tempesto.SendProjectDataToPinnacle();
        break;
    case kPlugInPremierePro:
    case kPlugInPremiereElements:
    case kPlugInAfterEffects:
        m_tempesto.SendToAdobe();
        break;
    // Goes through the plug-in manager and not through the controller; without a manager nothing
    // is exported.
    case kPlugInFinalCutProX:
        if (SPluginManagerSubBase* plugins = SPluginManagerSubBase::GetExistingInstance())
            plugins->ExportPluginToTempesto();
        break;
    case kPlugInVegas:
        m_tempesto.SendToVegas();
        break;
    default:
        break;
    }
    AppModeChanged();
}

// The steps depend on their order: a project must be active before the controller inserts, and the
// waiting messages must be delivered before the document's tab is selected, so that the clip is in
// place when the tab comes up.
void SStoreComponent::InsertClip()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    // The music goes into the current document, also while the "Clip
    // Preview" tab (which leaves no project active) is selected.
    SApplicationController* application = SApplicationController::Get();
    if (window != nullptr && application != nullptr && application->GetActiveProject() == nullptr)
        if (SJuceTimelineView* view = window->GetDocument(window->GetCurrentDocumentIndex()))
            application->SetActiveProject(&view->GetProjectController());
    {
        StStoreWaitCursor wait;
        m_tempesto.InsertIntoTimeline(m_insertTime);
        // The main window inserts on the message's delivery.
        SBroadcast::Get()->BroadcastAllWaiting();
    }
    if (window == nullptr)
        return;
    // A negative index means there is no document to bring forward.
    const int index = window->GetCurrentDocumentIndex();
    if (index >= 0)
        window->SelectDocumentTab(index, true);
}

// Needs a shown cue that is not owned and no open purchase browser. A missing row does not forbid
// buying: for row -1, a row past the results or a null entry there is no cart mark to read, and
// the answer is true.
bool SStoreComponent::CanBuySelected() const
{
    if (m_shownCue.GetID() < 1 || m_shownCue.IsOwned() || SPurchaseBrowserBase::IsVisible())
        return false;
    const int row = m_table.getSelectedRow();
    // The row's stored mark, as the table shows it.
    return row < 0 || row >= int(m_results.size()) || m_results[size_t(row)] == nullptr ||
           !m_results[size_t(row)]->IsInCart();
}

// Tests the cue itself, so a call for an owned or unpurchasable cue has no effect. The button is
// refreshed at the end because a purchase can change what it should offer.
void SStoreComponent::PurchaseCue()
{
    if (m_shownCue.GetID() < 1 || m_shownCue.IsOwned() || !m_shownCue.IsPurchasable())
        return;
    StopPreview(false);
    // The store window runs modally; the cue is copied, the panel may change meanwhile.
    const SCueInfo cue = m_shownCue;
    SLibraryMgr::Get()->PurchaseCue(cue, nullptr);
    RefreshActionButton();
}

// Follows PurchaseCue's steps, with the copy taken for the same reason: m_shownCue may be replaced
// while the account manager is at work.
void SStoreComponent::AddOrUpgradeCue()
{
    StopPreview(false);
    const SCueInfo cue = m_shownCue;
    SAccountMgr::Get()->AddOrUpgradeCue(cue);
    RefreshActionButton();
}

// Ownership is tested here because the button's enabling rests on the controller's answer and not
// on m_shownCue.
void SStoreComponent::ExportCue()
{
    if (m_shownCue.GetID() < 1 || !m_shownCue.IsOwned())
        return;
    m_tempesto.Export(kExportOperationUser, STime(0.0));
}
