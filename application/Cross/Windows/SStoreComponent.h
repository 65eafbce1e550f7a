// SStoreComponent: the "Search" panel of the main window, in which the user
// searches the music library and the store, picks the cue to audition and
// hands it on. The main window makes one at start-up, calls Initialize once
// afterwards and keeps it until shutdown.
//
// The panel owns its music-search controller (held by value): every search
// runs through it, it keeps the search state and the back/forward history,
// and the auditioned cue lives in its private project, never in a document.
// A search leaves a list of cue ids in the controller; the panel turns them
// into the rows of its results table through the library's display records.
//
// Free text is searched 1000 ms after the last change of the search box;
// Return, leaving the box or "Search" only record the search in the history.
// Searches by category, likeness and tempo record the current one first.
//
// Four numbered timers: 0 the typing delay, 1 the reset of the table's
// type-ahead letters, 2 the controller's 50 ms tick, 3 a deferred row
// selection. m_bUpdating is raised around every change the panel makes to its
// own table selection or search box, so that its callbacks ignore them.
//
// The shown cue is auditioned in the controller's project at the length of
// the length field: a length typed in re-fits it (within a tolerance, and
// between 1 s and the longest element), the variation and mood lists follow
// the previewed element, and every start or stop the panel causes is
// announced with global message 18.
//
// Sources: SStoreComponent.cpp (construction, layout), SStoreComponentSearch.cpp
// (searches, filters, history, shown cue, keys), SStoreComponentPreview.cpp
// (preview, length, variations, moods, notifications, transport, focus),
// SStoreComponentActions.cpp (menus, action button, insert, export).
// Interface thread only; nothing is locked.
#pragma once

#include "SCueInfo.h"
#include "SFocusable.h"
#include "SLayerMix.h"
#include "SMultiTimer.h"
#include "SStoreTableModel.h"
#include "STNRTempestoController.h"
#include "STempestoNotification.h"
#include "STimeEdit.h"
#include "STransportInterface.h"
#include "SUICueLibrary.h"
#include "SVUMeterComponent.h"
#include "SVantrelFitAhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class SMixControl;
class SStringPak;

// One search scope's check box: a button, its caption and the scope's id.
// The panel adds button and label as children of its own and owns the record.
struct SScopeCheckBox {
    SScopeCheckBox();
    juce::DrawableButton m_button{"Button", juce::DrawableButton::ImageFitted};
    juce::Label m_label;
    long m_nScopeID = 0;
};

// The wait cursor for the life of a block of the panel's work.
class StStoreWaitCursor {
public:
    StStoreWaitCursor() { juce::MouseCursor::showWaitCursor(); }
    ~StStoreWaitCursor() { juce::MouseCursor::hideWaitCursor(); }
    StStoreWaitCursor(const StStoreWaitCursor&) = delete;
    StStoreWaitCursor& operator=(const StStoreWaitCursor&) = delete;
};

class SStoreComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::TextEditor::Listener,
                        public juce::ComboBox::Listener,
                        public juce::KeyListener,
                        public STimeEdit::Listener,
                        public STempestoNotification,
                        public SFocusable,
                        public STransportInterface,
                        public SVUMeterComponent::PreviewSource,
                        public SMultiTimer {
public:
    // Timer numbers.
    enum eTimer : unsigned int { kTimerTyping = 0, kTimerTypeAhead = 1, kTimerTick = 2, kTimerSelect = 3 };
    static constexpr unsigned int kTypingDelayMs = 1000;
    static constexpr unsigned int kTypeAheadResetMs = 1000;
    static constexpr unsigned int kTickMs = 50;
    static constexpr unsigned int kSelectDelayMs = 250;
    // The shortest default music length.
    static constexpr double kMinDefaultLength = 5.0;
    // Below this width the narrow layout is used.
    static constexpr int kWideLayoutWidth = 850;
    // The shortest preview; a typed length closer than the tolerance to the
    // applied one changes nothing.
    static constexpr double kMinPreviewLength = 1.0;
    static constexpr double kLengthToleranceOriginal = 0.0333;
    static constexpr double kLengthTolerance = 0.001;
    // Mood list: the user's own mix, as item id and as mix number.
    static constexpr int kCustomMixItemId = 1001;
    static constexpr long kCustomMixID = 1000;
    // Previous within this much play time goes up a row.
    static constexpr double kPreviousRowTime = 1.0;
    // Items of the "Advanced..." and "Settings" menus.
    enum eAdvancedItem : int { kAdvancedAdjustMix = 1, kAdvancedSortByEnding = 4, kAdvancedShowTap = 5 };
    enum eSettingsItem : int {
        kSettingsInsert = 1,
        kSettingsOpenInBin = 2,
        kSettingsCancelPlugin = 3,
        kSettingsPreviewWithTimeline = 4,
        kSettingsJukebox = 5,
        kSettingsUseOriginalLength = 6,
        kSettingsLooping = 7
    };
    // A version of the previewed element as the variation list shows it.
    struct SVersionRecord {
        SString name;
        int32_t index = 0;
        STime endLength;
    };

    SStoreComponent();
    ~SStoreComponent() override;

    // ---- Set-up and searches (SStoreComponentSearch.cpp)
    void Initialize();
    void SetUpSearch();
    void BuildScopeBoxes();
    void ApplyScopes();
    void FillFilterTypes(bool first);
    void FillFilter1Values(long wanted);
    void FillFilter2Values(long wanted);
    void RunSearch();
    void SearchByText(const SString& text);
    void SearchByFilters();
    void ShowResults();
    void SearchByCategory(eQueryCueType category, long value);
    void SearchLikeCue(long cueId);
    void SearchByTempo(int bpm, const SString& text);
    void SearchForText(const SString& text);
    // Items 1 to 12 of the "Sensory Search" menu; others do nothing.
    void SensorySearch(int item);
    void RestoreSearch();
    void ShowRow(int row, bool force);
    void UpdateForShownCue(bool force);
    void ClearShownCue();
    void SelectCueById(long cueId);
    void SelectNextRow();
    void SelectPreviousRow();
    void DoubleClickRow(int row, int columnId);
    void SaveScopes();
    void UpdateHistoryButtons();
    void UpdateCountLabel();
    void ShowProLicensesClicked();
    // Enables the preview controls for whether a cue is shown.
    void UpdateControls(bool cueShown);
    // The action button from the account manager, for the shown cue.
    void RefreshActionButton();

    // ---- Preview (SStoreComponentPreview.cpp)
    // Loads the shown cue into the preview at the field's length (or its
    // original length); nothing when it is already the controller's cue.
    void LoadShownCue();
    // Clamps to 1 s ... the longest element, shows and remembers the length
    // and re-fits the preview when the controller can take it: the fit's
    // search runs on a worker and the preview takes the length when it is
    // ready (the last length asked wins; IsFitPending meanwhile).
    void ApplyLength(STime length);
    bool IsFitPending() const { return m_fitAhead.IsPending(); }
    void SetLengthFieldEnabled(bool enabled);
    void RefreshPreviewControls();
    void FillVariationBox();
    std::vector<SVersionRecord> BuildVersionList() const;
    void VariationChanged();
    void FillMoodBox();
    void MoodChanged();
    // "Mix Control": the layer sliders in a modal dialog.
    void AdjustMix();
    // Levels of channel 0 and 1 (level, level, peak, peak).
    void GetMeterLevels(float& left, float& right, float& leftPeak, float& rightPeak);
    void GetMeterLevels(float& left, float& right) override;
    bool IsPreviewPlaying() override { return m_tempesto.IsPlaying(); }
    // Stops the preview unless asked to keep it playing; always message 18.
    void StopPreview(bool keepPlaying);

    // ---- Menus and actions (SStoreComponentActions.cpp)
    juce::PopupMenu BuildAdvancedMenu();
    void ShowAdvancedMenu();
    // An item chosen in the "Advanced..." menu: every open menu goes, then
    // the item runs (a form that it opens shows over no menu).
    void AdvancedMenuChosen(int result);
    void RunAdvancedItem(int result);
    void ShowSettingsMenu();
    void RunSettingsItem(int result);
    void ActionButtonClicked();
    void InsertClip();
    void ExportCue();
    // Buying the shown cue: whether it can be bought (a cue shown that the user does not own, a selected
    // row not in the cart, no store window open); the store's add-to-cart page for it (when purchasable);
    // its add-to-cart or licence upgrade page (the status bar's button). The preview stops first.
    bool CanBuySelected() const;
    void PurchaseCue();
    void AddOrUpgradeCue();
    void TogglePreviewWithTimeline();
    void ToggleJukebox();
    void ToggleUseOriginalLength();
    void ToggleLooping();
    void ToggleShowTapButton();
    // Tells the connected hosts that the user cancelled (messages 42, 44, 40).
    static void BroadcastPluginHostStates();

    // ---- Listeners
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void TimeChanged(STimeEdit* edit, const STime& time, bool returnKeyPressed) override;
    void MultiTimerCallback(unsigned int timerId) override;

    // ---- Music-search notifications
    void AppModeChanged() override;
    void LibrariesChanged(bool previewReloaded) override;
    void LibraryCuesChanged(bool previewReloaded) override;
    void FramerateChanged() override;
    void ProjectOpened() override;
    void StartTimeChanged(const STime* start) override;
    void RangeChanged(const STime* start, const STime* length) override;
    void PlayheadPosChanged(const STime*) override {}
    void UpdateControls() override;
    void CueChanged() override;
    void ShowCue(long cueId) override;
    void TempoSearchRequested(long bpm, const SString& queryText, const STime& start, const STime& length) override;
    void NextCueRequested() override;
    void PlayStarted() override;
    void PlayStopped() override;
    STime GetStartOffset() override { return STime(0.0); }
    STime GetWantedLength() override { return m_lengthEdit.GetTime(); }
    void CartChanged() override;
    void LoginChanged() override;

    // ---- Panel focus
    void OnFocusGained() override;
    void OnFocusLost() override {}

    // ---- Transport
    void Play(bool fromStart) override;
    void TogglePlay(bool fromStart) override;
    void Stop() override;
    void GoToPrevious() override;
    void GoToNext() override { SelectNextRow(); }
    void SetVolume(float volume) override { m_tempesto.SetVolume(volume); }
    void GetTransportState(bool& isPlaying, bool& canPlay, STime& time) override;
    float GetVolume() override { return m_tempesto.GetVolume(); }
    SJuceSoundEngine* GetSoundEngine() override;

    // ---- State, for the table model, the main window and tests
    bool IsUpdating() const { return m_bUpdating; }
    const SCueInfo& GetShownCue() const { return m_shownCue; }
    STNRTempestoController& GetTempesto() { return m_tempesto; }
    const std::vector<SUICueInfoPtr>& GetResults() const { return m_results; }
    const SStoreTableModel& GetTableModel() const { return m_tableModel; }
    SStoreTableModel& GetTableModel() { return m_tableModel; }
    juce::TableListBox& GetTable() { return m_table; }
    juce::TextEditor& GetSearchBox() { return m_searchBox; }
    juce::Label& GetCountLabel() { return m_countLabel; }
    juce::ComboBox& GetFilterBox(int index);
    juce::DrawableButton& GetSearchButton() { return m_searchButton; }
    juce::DrawableButton& GetPrevSearchButton() { return m_prevSearchButton; }
    juce::DrawableButton& GetNextSearchButton() { return m_nextSearchButton; }
    juce::DrawableButton& GetShowProButton() { return m_showProButton; }
    juce::Label& GetShowProLabel() { return m_showProLabel; }
    juce::TextButton& GetTapButton() { return m_tapButton; }
    STimeEdit& GetLengthEdit() { return m_lengthEdit; }
    juce::ComboBox& GetVariationBox() { return m_variationBox; }
    juce::ComboBox& GetMoodBox() { return m_moodBox; }
    juce::PopupMenu& GetSettingsMenu() { return m_settingsMenu; }
    juce::TextButton& GetActionButton() { return m_actionButton; }
    juce::TextButton& GetExportButton() { return m_exportButton; }
    juce::TextButton& GetAdvancedButton() { return m_advancedButton; }
    juce::Button& GetSettingsButton() { return m_settingsButton; }
    STime GetAppliedLength() const { return m_appliedLength; }
    long GetMixID() const { return m_nMixID; }
    const SLayerMix& GetCustomMix() const { return m_customMix; }
    STime GetInsertTime() const { return m_insertTime; }
    bool IsUsingOriginalLength() const { return m_bUseOriginalLength; }
    bool IsSortingByEnding() const { return m_bSortByEnding; }
    bool IsTapButtonShown() const { return m_bShowTapButton; }
    bool IsMixEnabled() const { return m_bMixEnabled; }
    const std::vector<std::unique_ptr<SScopeCheckBox>>& GetScopeBoxes() const { return m_scopeBoxes; }
    const SCueIdList& GetScopeIds() const { return m_scopeIds; }
    const SString& GetSearchText() const { return m_searchText; }
    const juce::String& GetTypeAhead() const { return m_typeAhead; }
    STime GetDefaultLength() const { return m_defaultLength; }
    eQueryCueType GetFilterType(int index) const { return index == 0 ? m_eFilter1Type : m_eFilter2Type; }
    long GetFilterValue(int index) const { return index == 0 ? m_nFilter1Value : m_nFilter2Value; }
    bool IsSensoryItemEnabled(int item) const { return item >= 0 && item < 13 && m_sensoryItemEnabled[size_t(item)]; }

private:
    void AddButton(juce::Button& button, const juce::String& tooltip);
    void AddBox(juce::ComboBox& box, const juce::String& tooltip);
    void SelectRow(int row);
    void ClearSearchBox();
    bool IsConsumerScope() const;
    // Selects the first item with that text, notifying asynchronously.
    static void SelectItemByText(juce::ComboBox& box, const juce::String& text);
    static void SetLine(juce::DrawableRectangle& line, float x0, float y0, float x1, float y1, float x2, float y2);
    void BuildSettingsMenu(bool insertOpen);

    STNRTempestoController m_tempesto;
    // The preview's fit to a typed length; declared after the controller, so
    // that a request that waits goes first.
    SVantrelFitAhead m_fitAhead;
    std::vector<SUICueInfoPtr> m_results;
    SString m_searchText;
    juce::String m_typeAhead;
    SCueIdList m_scopeIds;
    eQueryCueType m_eFilter1Type = kQueryNone;
    eQueryCueType m_eFilter2Type = kQueryNone;
    long m_nFilter1Value = 0;
    long m_nFilter2Value = 0;
    SCueInfo m_shownCue;
    long m_nLastShownCueID = 0;
    long m_nPendingSelectCueID = 0;
    STime m_defaultLength;
    STime m_appliedLength;
    long m_nMixID = -1;
    SLayerMix m_customMix;
    long m_eStoreAction = 0;
    bool m_bStoreActionEnabled = false;
    STime m_insertTime;
    bool m_bUpdating = false;
    bool m_bPreviewWithTimeline = false;
    bool m_bJukeboxPlayback = false;
    bool m_bUseOriginalLength = false;
    bool m_bLoopingVariations = false;
    bool m_bTakeControllerLength = false;
    bool m_bShowTapButton = false;
    bool m_bMixEnabled = false;
    bool m_bSortByEnding = false;
    bool m_bTempoEnabled = false;
    std::unique_ptr<SStringPak> m_strings;
    int m_nTempoMenuBase = 1000;
    int m_nSensoryMenuBase = 2000;
    juce::TextEditor m_searchBox;
    juce::DrawableButton m_searchButton{"Search", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_prevSearchButton{"Search Prev", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_nextSearchButton{"Search Next", juce::DrawableButton::ImageFitted};
    std::vector<std::unique_ptr<SScopeCheckBox>> m_scopeBoxes;
    juce::ComboBox m_filter1Box;
    juce::ComboBox m_filter1ValueBox;
    juce::DrawableRectangle m_filterLine1, m_filterLine2;
    juce::ComboBox m_filter2Box;
    juce::ComboBox m_filter2ValueBox;
    juce::String m_pendingFilter2Text;
    juce::DrawableButton m_showProButton{"Show Pro Licenses", juce::DrawableButton::ImageFitted};
    juce::Label m_showProLabel;
    juce::Label m_lengthLabel;
    juce::DrawableRectangle m_lengthBacking;
    STimeEdit m_lengthEdit;
    juce::Label m_variationLabel;
    juce::ComboBox m_variationBox;
    juce::Label m_moodLabel;
    juce::ComboBox m_moodBox;
    juce::DrawableRectangle m_line5;
    std::array<bool, 13> m_sensoryItemEnabled{};
    juce::TextButton m_advancedButton;
    juce::TextButton m_tapButton;
    juce::TableListBox m_table;
    SStoreTableModel m_tableModel;
    juce::DrawableRectangle m_line6;
    juce::Label m_countLabel;
    juce::DrawableButton m_settingsButton{"Settings", juce::DrawableButton::ImageFitted};
    juce::TextButton m_exportButton;
    juce::PopupMenu m_settingsMenu;
    juce::TextButton m_actionButton;
    // The "Mix Control" panel while its dialog is up (kept by the panel).
    std::unique_ptr<SMixControl> m_pMixControl;
};
