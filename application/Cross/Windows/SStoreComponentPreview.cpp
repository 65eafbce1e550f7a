// The store panel's preview: the shown cue loaded into the music-search
// controller at the length field's length, the length field, the variation
// and mood lists, the "Mix Control" dialog, the controller's notifications,
// the transport bar's player and the panel focus.
#include "SStoreComponent.h"

#include "SAccountMgr.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SColorScheme.h"
#include "SControlBar.h"
#include "SInspectorComponent.h"
#include "SJuceSoundEngine.h"
#include "SLibraryMgr.h"
#include "SMasterWindow.h"
#include "SMixControl.h"
#include "SMixParam.h"
#include "SModalDialog.h"
#include "SPluginManagerSubBase.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SShoppingCart.h"
#include "SSoundController.h"
#include "SUserPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>

namespace {

void StorePreviewPlayStateChanged()
{
    SBroadcast::Get()->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
}

STime StorePreviewDefaultLength()
{
    return STime(SUserPrefs::Get()->GetZVDefaultLength());
}

// A combo box item's text; JUCE takes no empty one.
juce::String StorePreviewItemText(const SString& text, const juce::String& fallback)
{
    // An unnamed variation or mood is listed under the fallback, its number or "Custom*", and so
    // stays selectable.
    const juce::String shown = text.GetJuceString();
    return shown.isNotEmpty() ? shown : fallback;
}

} // namespace

// ---- Loading --------------------------------------------------------------------

void SStoreComponent::LoadShownCue()
{
    // The second test drops a cue the controller already has. It also ends a circle: CueChanged,
    // sent for a newly loaded cue, leads through ShowRow and UpdateForShownCue back to this method
    // with the same id.
    if (m_shownCue.GetID() <= 0 || m_shownCue.GetID() == m_tempesto.GetCueInfo().GetID())
        return;
    StStoreWaitCursor wait;
    // A fit of the cue shown before is of no use now.
    m_fitAhead.Cancel();
    // Has to come before UpdateControls(false), because it enables the controls itself for a shown
    // cue.
    AppModeChanged();
    // Until the controller announces the new element the controls rest.
    UpdateControls(false);
    int32_t block = 0;
    // Three cases: the original length is written to the field and marked as applied; an empty
    // field gets the user's default; a filled one is left alone, so a chosen length carries over
    // from cue to cue.
    if (m_bUseOriginalLength) {
        m_lengthEdit.SetTime(m_shownCue.GetOriginalLength(block));
        m_appliedLength = m_lengthEdit.GetTime();
    } else if (m_lengthEdit.getText().isEmpty()) {
        m_lengthEdit.SetTime(StorePreviewDefaultLength());
    }
    m_tempesto.SetCueInfo(m_shownCue, m_lengthEdit.GetTime());
    // The block belongs to the new cue, so it can pick a variation only after SetCueInfo.
    if (m_bUseOriginalLength)
        m_tempesto.SetVariationUsingBlockNumber(block);
}

// ---- Length ---------------------------------------------------------------------

void SStoreComponent::TimeChanged(STimeEdit* edit, const STime&, bool)
{
    if (edit != &m_lengthEdit)
        return;
    // Zero is read as "no length given" and becomes the user's default; ApplyLength on its own
    // would clamp it to kMinPreviewLength.
    if (m_lengthEdit.GetTime() == STime(0.0))
        m_lengthEdit.SetTime(StorePreviewDefaultLength());
    ApplyLength(m_lengthEdit.GetTime());
}

// Brings a length into range, writes it back to the field, records it in m_appliedLength and
// requests the fitting versions. The preview itself changes later, in the callback.
void SStoreComponent::ApplyLength(STime length)
{
    // Lengths nearer to the applied one than the tolerance count as unchanged. This saves a new
    // fit, and it keeps the original-length setting alive when the field merely reports that
    // length again.
    const double tolerance = m_bUseOriginalLength ? kLengthToleranceOriginal : kLengthTolerance;
    if (std::fabs(length.GetDoubleValue() - m_appliedLength.GetDoubleValue()) < tolerance)
        return;
    const double longest = SProjectData::GetMaxElementLength().GetDoubleValue();
    // std::clamp needs a lower bound that does not exceed the upper one. The inner max ensures
    // this: if the longest element were shorter than kMinPreviewLength, both bounds would be
    // kMinPreviewLength.
    length = STime(std::clamp(length.GetDoubleValue(), kMinPreviewLength, std::max(kMinPreviewLength, longest)));
    m_lengthEdit.SetTime(length);
    m_appliedLength = length;
    if (m_tempesto.IsLengthChangeable(length)) {
        // The versions for the length are searched on a worker; the preview
        // takes the length once they are ready, while the field and the window
        // answer. A newer length replaces this one.
        const SElementPtr element = m_tempesto.GetPreviewElement();
        // The callback keeps the element's bare address, for comparison alone; it does not follow
        // the pointer.
        m_fitAhead.Request(element, length, [this, length, fitted = element.get()] {
            // Another cue or length may have taken over while the worker searched. The result is
            // dropped unless the same element is still previewed, this length is still the applied
            // one and the controller still accepts it.
            if (m_tempesto.GetPreviewElement().get() != fitted || !(m_appliedLength == length) ||
                !m_tempesto.IsLengthChangeable(length))
                return;
            StStoreWaitCursor wait;
            m_tempesto.SetLength(length);
            // The element's versions belong to its length, so the list is filled again.
            FillVariationBox();
        });
    }
    // A length that differs from the cue's own ends the original-length setting, and
    // UpdateControls rebuilds the menu without its tick.
    if (m_bUseOriginalLength) {
        m_bUseOriginalLength = false;
        UpdateControls(m_shownCue.GetID() > 0);
    }
}

void SStoreComponent::SetLengthFieldEnabled(bool enabled)
{
    m_lengthLabel.setEnabled(enabled);
    m_lengthEdit.setEnabled(enabled);
    m_lengthEdit.setColour(juce::TextEditor::backgroundColourId,
                           enabled ? kLightBackgroundColor : kDarkBackgroundColor);
}

// Takes the controller's state over into the panel: the length when asked for, the volume, the
// play state and both lists.
void SStoreComponent::RefreshPreviewControls()
{
    // Works once: CueChanged and ShowCue raise the flag because the controller brings its own
    // length with the cue. Without the reset each later refresh would overwrite what the user has
    // entered since.
    if (m_bTakeControllerLength) {
        m_lengthEdit.SetTime(m_tempesto.GetLength());
        m_bTakeControllerLength = false;
    }
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SControlBar* bar = window->GetControlBar())
            bar->SetVUMeterLevel(m_tempesto.GetVolume());
    // Brings the controller into its stopped state.
    if (!m_tempesto.IsPlaying())
        m_tempesto.StopPlaying();
    StorePreviewPlayStateChanged();
    FillVariationBox();
    FillMoodBox();
}

// ---- Variations -----------------------------------------------------------------

std::vector<SStoreComponent::SVersionRecord> SStoreComponent::BuildVersionList() const
{
    // Each record keeps the version's index beside its name and ending, so sorting does not lose
    // it. Without an element the list is empty, which FillVariationBox answers by disabling the
    // box.
    std::vector<SVersionRecord> records;
    SSeqElementVantrel* element = m_tempesto.GetVantrelElement();
    if (element == nullptr)
        return records;
    const int32_t count = element->GetNumOfVersions();
    for (int32_t i = 0; i < count; ++i)
        records.push_back({element->GetNthVersionName(i), i, element->GetNthVersionEndLength(i)});
    // A stable sort leaves versions with equal endings in index order: endings 2, 1, 2 for the
    // indexes 0, 1, 2 give the order 1, 0, 2.
    if (m_bSortByEnding)
        std::stable_sort(records.begin(), records.end(),
                         [](const SVersionRecord& a, const SVersionRecord& b) { return a.endLength < b.endLength; });
    return records;
}

// Item ids are the version index + 1, because JUCE keeps id 0 for "nothing selected".
void SStoreComponent::FillVariationBox()
{
    m_variationBox.clear(juce::dontSendNotification);
    const SSeqElementVantrel* element = m_tempesto.GetVantrelElement();
    const std::vector<SVersionRecord> records = BuildVersionList();
    if (element == nullptr || records.empty()) {
        m_variationBox.setEnabled(false);
        return;
    }
    for (const SVersionRecord& record : records)
        m_variationBox.addItem(StorePreviewItemText(record.name, juce::String(record.index + 1)), record.index + 1);
    m_variationBox.setEnabled(true);
    // Selects without a notification, or comboBoxChanged would send the same variation back to the
    // controller.
    m_variationBox.setSelectedId(element->GetVersionIndex() + 1, juce::dontSendNotification);
}

void SStoreComponent::VariationChanged()
{
    // An id of 0 means no selection. Otherwise the 1 added in FillVariationBox comes off: item 4
    // is version 3, wherever it stands in the list.
    const int id = m_variationBox.getSelectedId();
    if (id > 0)
        m_tempesto.SetVariation(id - 1);
}

// ---- Moods ----------------------------------------------------------------------

void SStoreComponent::FillMoodBox()
{
    // Mixes get the ids 1 to n, and a custom mix gets an entry of its own. m_nMixID follows the
    // selection so that MoodChanged can recognise a repeat; -1 stands for none.
    m_moodBox.clear(juce::dontSendNotification);
    m_nMixID = -1;
    const SMixParam* param = m_tempesto.GetMixParam();
    std::vector<SLayerMix> mixes;
    if (param != nullptr)
        param->GetMixes(mixes);
    // Also covers a missing param, as the mixes come from it; past this test param is not null.
    if (mixes.empty()) {
        m_moodBox.setEnabled(false);
        m_bMixEnabled = false;
        return;
    }
    for (size_t i = 0; i < mixes.size(); ++i)
        m_moodBox.addItem(StorePreviewItemText(mixes[i].GetName(), juce::String(i + 1)), int(i + 1));
    m_moodBox.setEnabled(true);
    m_bMixEnabled = true;
    if (param->IsCustomMix()) {
        m_moodBox.addItem(StorePreviewItemText(param->GetName(), "Custom*"), kCustomMixItemId);
        m_moodBox.setSelectedId(kCustomMixItemId, juce::dontSendNotification);
        m_nMixID = kCustomMixID;
    } else {
        // Presets count from 0 and item ids from 1, so preset 2 selects item 3.
        m_moodBox.setSelectedId(int(param->GetPreset()) + 1, juce::dontSendNotification);
        m_nMixID = long(param->GetPreset());
    }
}

void SStoreComponent::MoodChanged()
{
    // No selection (id 0) gives -1 and is refused below, as is the mix already set. The custom
    // entry is recognised by its id less 1, so kCustomMixItemId must stay kCustomMixID + 1.
    const long mix = long(m_moodBox.getSelectedId()) - 1;
    if (mix < 0 || mix == m_nMixID)
        return;
    if (mix == kCustomMixID)
        m_tempesto.SetCustomMixInfo(m_customMix);
    else
        m_tempesto.SetMixInfo((unsigned long)mix);
    m_nMixID = mix;
}

// The control belongs to m_pMixControl and so outlives the modal dialog, which lets its result be
// read afterwards. Without a change the list and the stored custom mix stay as they were.
void SStoreComponent::AdjustMix()
{
    m_pMixControl = std::make_unique<SMixControl>(&m_tempesto);
    SModalDialog::Run(*m_pMixControl, "Mix Control", this, nullptr, true);
    if (!m_pMixControl->IsMixChanged())
        return;
    m_customMix = m_pMixControl->GetMix();
    const SMixParam* param = m_tempesto.GetMixParam();
    const juce::String text = param != nullptr ? StorePreviewItemText(param->GetName(), "Custom*") : "Custom*";
    // JUCE item ids must be unique within a box, so an existing custom entry is renamed and not
    // added again.
    if (m_moodBox.indexOfItemId(kCustomMixItemId) >= 0)
        m_moodBox.changeItemText(kCustomMixItemId, text);
    else
        m_moodBox.addItem(text, kCustomMixItemId);
    // Silent, with m_nMixID set by hand, so that MoodChanged does not run for a mix that was just
    // adjusted.
    m_moodBox.setSelectedId(kCustomMixItemId, juce::dontSendNotification);
    m_nMixID = kCustomMixID;
}

// ---- Meter and stop -------------------------------------------------------------

void SStoreComponent::GetMeterLevels(float& left, float& right, float& leftPeak, float& rightPeak)
{
    // Zeroed first, so the four values are defined even if the controller leaves one untouched.
    // Channel 0 is left, 1 is right.
    left = right = leftPeak = rightPeak = 0.0f;
    m_tempesto.GetMeter(0, &left, &leftPeak);
    m_tempesto.GetMeter(1, &right, &rightPeak);
}

void SStoreComponent::GetMeterLevels(float& left, float& right)
{
    float leftPeak = 0.0f, rightPeak = 0.0f;
    GetMeterLevels(left, right, leftPeak, rightPeak);
}

// The play state is broadcast in either case, also when the player goes on.
void SStoreComponent::StopPreview(bool keepPlaying)
{
    if (!keepPlaying)
        m_tempesto.StopPlaying();
    StorePreviewPlayStateChanged();
}

// ---- Notifications --------------------------------------------------------------

void SStoreComponent::AppModeChanged()
{
    // The common refresh of button, menu and controls. It enables the controls for any shown cue,
    // so a caller that wants them off must call UpdateControls(false) afterwards, as Initialize,
    // LoadShownCue and UpdateForShownCue do.
    RefreshActionButton();
    UpdateControls(m_shownCue.GetID() > 0);
    m_bPreviewWithTimeline = m_tempesto.GetPreviewWithTimeline();
}

// A reloaded preview may hold another state of the cue. It is taken over before ApplyScopes, whose
// search looks for m_shownCue in the new results.
void SStoreComponent::LibrariesChanged(bool previewReloaded)
{
    if (previewReloaded)
        m_shownCue = m_tempesto.GetCueInfo();
    ApplyScopes();
}

// Shows the current id list again without a new search. ShowResults drops the selection, so the
// shown cue is selected again shortly afterwards, when kTimerSelect fires.
void SStoreComponent::LibraryCuesChanged(bool previewReloaded)
{
    if (previewReloaded)
        m_shownCue = m_tempesto.GetCueInfo();
    // The former value is put back, not simply false, because the call may come while an outer
    // step holds the flag up.
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    ShowResults();
    m_bUpdating = updating;
    // Read after ShowResults, which clears the shown cue when no results are left.
    m_nPendingSelectCueID = m_shownCue.GetID();
    StartTimer(kTimerSelect, kSelectDelayMs);
}

void SStoreComponent::FramerateChanged()
{
    m_lengthEdit.SetTime(m_lengthEdit.GetTime());
}

void SStoreComponent::ProjectOpened()
{
    // Final Cut Pro X hands its markers over through the import panel.
    SPluginManagerSubBase* plugins = SPluginManagerSubBase::GetExistingInstance();
    if (plugins == nullptr || plugins->ActivePlugin() != kPlugInFinalCutProX)
        return;
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SControlBar* bar = window->GetControlBar())
            bar->ShowFcpxImport();
}

// Keeps the place at which InsertClip later inserts; null leaves the former one.
void SStoreComponent::StartTimeChanged(const STime* start)
{
    if (start != nullptr)
        m_insertTime = *start;
}

void SStoreComponent::RangeChanged(const STime*, const STime* length)
{
    if (length != nullptr)
        m_lengthEdit.SetTime(*length);
}

// RefreshPreviewControls has to come last: UpdateControls(true) sets m_bMixEnabled from the export
// state, and FillMoodBox then takes it back for a cue without mixes.
void SStoreComponent::UpdateControls()
{
    AppModeChanged();
    UpdateControls(true);
    RefreshPreviewControls();
}

// Follows a cue set in the controller. When it is among the results its row is selected; otherwise
// the search is widened until it can turn up.
void SStoreComponent::CueChanged()
{
    m_shownCue = m_tempesto.GetCueInfo();
    m_bTakeControllerLength = true;
    const long id = m_shownCue.GetID();
    if (id <= 0)
        return;
    // While the flag is up textEditorTextChanged ignores the box, so clearing it below does not
    // pass for typing.
    m_bUpdating = true;
    const int row = m_tableModel.FindRowOfCue(id);
    if (row >= 0) {
        SelectRow(row);
        ShowRow(row, true);
    } else {
        // The cue lies outside the search: every scope and the wider filters.
        for (const auto& box : m_scopeBoxes)
            box->m_button.setToggleState(true, juce::dontSendNotification);
        // Going through pointers changes both members in place.
        for (eQueryCueType* type : {&m_eFilter1Type, &m_eFilter2Type})
            if (*type == eQueryCueType(8) || *type == eQueryCueType(9))
                *type = eQueryCueType(6);
        // The text must go before ApplyScopes, since RunSearch prefers a text to the filters.
        m_searchText = SString();
        m_searchBox.clear();
        // Ends in RunSearch, which selects the row of m_shownCue itself, unless the markers
        // panel's tempo search takes its place.
        ApplyScopes();
    }
    m_bUpdating = false;
}

// The argument is not needed: the cue is read from the controller, and its id starts the likeness
// search.
void SStoreComponent::ShowCue(long)
{
    std::fputs("** SelectCueQueryLikeCue\n", stdout);
    m_shownCue = m_tempesto.GetCueInfo();
    m_bTakeControllerLength = true;
    SearchLikeCue(m_shownCue.GetID());
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        window->ShowStoreTab(true);
}

// The length is set before the search, because a cue found by it is loaded at the length in the
// field, unless the original length is in use.
void SStoreComponent::TempoSearchRequested(long bpm, const SString& queryText, const STime&, const STime& length)
{
    m_lengthEdit.SetTime(length);
    SearchByTempo(int(bpm), queryText);
}

void SStoreComponent::NextCueRequested()
{
    SelectNextRow();
}

void SStoreComponent::PlayStarted()
{
    StorePreviewPlayStateChanged();
}

void SStoreComponent::PlayStopped()
{
    StorePreviewPlayStateChanged();
}

// The cart's ids go to the library before ShowResults fetches the cues again; the other way round
// the rows would keep their old cart marks.
void SStoreComponent::CartChanged()
{
    if (SUICueLibrary* library = SLibraryMgr::Get()->GetUILibrary())
        if (SAccountMgr* account = SAccountMgr::Get()) {
            std::list<long> ids;
            account->GetCart().GetCueIDs(ids);
            library->SetCuesInCart(ids);
        }
    ShowResults();
}

void SStoreComponent::LoginChanged() {}

// ---- Panel focus ----------------------------------------------------------------

void SStoreComponent::OnFocusGained()
{
    if (SMasterWindow* window = SMasterWindow::GetMainWindow())
        if (SInspectorComponent* inspector = window->GetInspector())
            inspector->ShowStorePage();
    m_tempesto.UpdatePreviewTrack();
    PlayerFocused();
}

// ---- Transport ------------------------------------------------------------------

void SStoreComponent::Play(bool fromStart)
{
    // Goes to the start before playing, so nothing is heard from the old position.
    if (fromStart)
        m_tempesto.LocatePlayPos(0.0f);
    m_tempesto.StartPlaying();
    StorePreviewPlayStateChanged();
}

void SStoreComponent::TogglePlay(bool fromStart)
{
    if (!m_tempesto.IsPlaying()) {
        Play(fromStart);
        return;
    }
    m_tempesto.StopPlaying();
    StorePreviewPlayStateChanged();
}

void SStoreComponent::Stop()
{
    m_tempesto.StopPlaying();
    StorePreviewPlayStateChanged();
}

// Within the first kPreviousRowTime of playing it steps to the row above; later it returns to the
// start of the cue.
void SStoreComponent::GoToPrevious()
{
    if (m_tempesto.GetPlayTime().GetDoubleValue() < kPreviousRowTime)
        SelectPreviousRow();
    else
        m_tempesto.LocatePlayPos(0.0f);
}

void SStoreComponent::GetTransportState(bool& isPlaying, bool& canPlay, STime& time)
{
    isPlaying = m_tempesto.IsPlaying();
    canPlay = m_table.getNumRows() > 0 && m_table.getSelectedRow() >= 0;
    time = m_tempesto.GetPlayTime();
}

// Answers null when a link of the chain is missing or the engine is of another type, so callers
// have to test the result.
SJuceSoundEngine* SStoreComponent::GetSoundEngine()
{
    SProjectController* project = m_tempesto.GetProjectController();
    SSoundController* sound = project != nullptr ? project->GetSoundController() : nullptr;
    return sound != nullptr ? dynamic_cast<SJuceSoundEngine*>(sound->GetSoundEngine()) : nullptr;
}
