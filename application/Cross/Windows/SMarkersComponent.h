// SMarkersComponent: the main window's "Markers" panel. It lists the current
// document's markers (the master marker track's elements), adds a marker at
// the playhead, removes, renames, retimes and retypes markers, and follows
// the timeline's marker selection. The rows selected in the table choose the
// spotting range, which the marker lane of the timeline shows as a band.
//
// The lower half is the tempo calculator: the markers inside the spotting
// range are rated as beats against every tempo of a speed class, and the ten
// best tempos are listed. A chosen tempo searches the store panel's library
// by that tempo over the range ("Show", a double click, or at once while the
// "ON"/"OFF" switch is on); the store panel's own searches ask the panel for
// it (IsTempoSearchOn, GetSelectedTempoAndRange).
//
// The panel keeps no marker data of its own: every change is one undo step
// of the document's command controller (through SRangeEntry), and the table
// reloads from the marker track's change notifications.
//
// Interface thread only; the broadcaster delivers the document messages on it.
#pragma once

#include "SElementBase.h"
#include "SFocusable.h"
#include "SMarkersTableModel.h"
#include "SProjectMessageListener.h"
#include "SRangeTime.h"
#include "SString.h"
#include "STempoTableModel.h"
#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SSeqTrackEdit;
class STNRProjectController;

class SMarkersComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public SFocusable,
                          public SProjectMessageListener {
public:
    // The document's markers and the spotting range. Each operation does
    // nothing without a document; each change is one undo step.
    class SRangeEntry {
    public:
        void SetController(STNRProjectController* controller) { m_pController = controller; }
        STNRProjectController* GetController() const { return m_pController; }

        // The master marker track; null without one.
        SSeqTrackEdit* GetMarkerTrack() const;
        // The markers in track order: all, or the selected ones.
        SElementVector GetMarkers() const;
        SElementVector GetSelectedMarkers() const;
        bool AddMarkerAtPlayhead();
        bool CanAddMarker() const;
        bool DeleteMarker(const SElementPtr& marker);
        bool RenameMarker(const SElementPtr& marker, const SString& name);
        bool MoveMarker(const SElementPtr& marker, const STime& start);
        // Recorded only when the type changes.
        bool SetMarkerType(const SElementPtr& marker, int32_t type);
        // The playhead to the marker's start (also while playing).
        void LocateMarker(const SElementPtr& marker);

        // The range from first's start - 0.01 s to last's end; with first
        // alone, to the next "Music Out" marker after it, else the track's
        // last marker. No first marker: 0 to 0. The marker track shows it
        // as its target range.
        void SetRangeFromMarkers(const SElementPtr& first, const SElementPtr& last);
        void SetRange(const STime& start, const STime& end);
        const SRangeTime& GetRange() const { return m_Range; }

        // Speed classes 0 All (40 to 200 beats per minute), 1 Fast (140 to
        // 240), 2 Moderate (80 to 140), 3 Slow (40 to 80).
        void SetSpeedIndex(int32_t index) { m_SpeedIndex = index; }
        int32_t GetSpeedIndex() const { return m_SpeedIndex; }
        static void GetSpeedRange(int32_t index, float& low, float& high);
        // The markers inside the range as beats ("Music Out" weighing 2)
        // rated against the speed class's tempos: the ten best, best first;
        // none for fewer than two markers.
        const STempoRatings& CalculateTempos();
        const STempoRatings& GetRatings() const { return m_Ratings; }
        // The scale of the rating bars: the best score (10 without ratings)
        // and the tenth score less 2.0 when it is above 2.0 (0 without ratings).
        float GetBestRating() const;
        float GetLowestRating() const;
        // The Store tab in front, the playhead to the range's start, and the
        // store's music search by the tempo over the range.
        void SearchByTempo(float tempo, bool focus);

    private:
        int32_t m_SpeedIndex = 0;
        SRangeTime m_Range{STime(0.0), STime(0.0)};
        STempoRatings m_Ratings;
        STNRProjectController* m_pController = nullptr;
    };

    SMarkersComponent();
    ~SMarkersComponent() override;

    SRangeEntry& GetRangeEntry() { return m_RangeEntry; }
    STNRProjectController* GetCurrentController() const { return m_pController; }
    juce::TableListBox& GetMarkersTable() { return m_MarkersTable; }
    SMarkersTableModel& GetMarkersModel() { return m_MarkersModel; }
    juce::Button& GetAddButton() { return m_AddButton; }
    juce::Button& GetRemoveButton() { return m_RemoveButton; }
    juce::TableListBox& GetTempoTable() { return m_TempoTable; }
    STempoTableModel& GetTempoModel() { return m_TempoModel; }
    juce::Label& GetTempoLabel() { return m_TempoLabel; }
    juce::ComboBox& GetSpeedBox() { return m_SpeedBox; }
    juce::Button& GetOnButton() { return m_OnButton; }
    juce::Button& GetOffButton() { return m_OffButton; }
    juce::Button& GetShowButton() { return m_ShowButton; }

    // ---- The tempo calculator, also for the store panel's searches
    bool IsTempoSearchOn() const { return m_bTempoSearch; }
    bool HasSelectedTempo() const { return m_TempoTable.getSelectedRow() >= 0; }
    // Only with a selected tempo row: its tempo, the range's start and length.
    void GetSelectedTempoAndRange(float& tempo, STime& start, STime& length) const;
    // Combo ids 1 to 4: the speed class id - 1, then the table again.
    void SetSpeedFilter(int id);
    // On: a search by the selected tempo; off: the store's search text cleared.
    void SetTempoSearch(bool on);
    void ShowCuesWithSelectedTempo();
    void SetTempoText(const juce::String& text) { m_TempoLabel.setText(text, juce::dontSendNotification); }

    // The list reloaded from the marker track, then the table repainted.
    void RefreshMarkers();
    // The list reloaded and the timeline's marker selection taken over.
    void ReloadMarkersAndSelection();
    // The row of the first marker selected on the timeline, alone; no row
    // when none is selected.
    void SelectMarkerFromTimeline();
    // The table's selection sets the spotting range.
    void MarkerSelectionChanged();
    // Deletes the marker of the first selected row only.
    void RemoveSelectedMarker();
    void UpdateButtons();

    // ---- juce::Component
    void resized() override;
    // ---- juce::Button::Listener
    void buttonClicked(juce::Button* button) override;
    // ---- juce::ComboBox::Listener
    void comboBoxChanged(juce::ComboBox* box) override;
    // ---- SFocusable
    void OnFocusGained() override {}
    void OnFocusLost() override {}

protected:
    // ---- SProjectMessageListener
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;
    bool OnDocumentOpened(SProjectController* controller) override;
    bool OnDocumentClosed(SProjectController* controller) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags) override;
    // After an undo or redo the rows are the markers of the tree it left.
    bool OnUndoRedoStatus(SProjectController* controller, uint32_t status) override;
    bool OnPlayStateChanged() override;
    bool OnPlayheadLocate(SProjectController* controller, const STime& time) override;

private:
    STNRProjectController* m_pController = nullptr;
    SRangeEntry m_RangeEntry;
    juce::DrawableRectangle m_TitleBackground;
    juce::Label m_Title;
    SMarkersTableModel m_MarkersModel{*this};
    juce::TableListBox m_MarkersTable;
    juce::DrawableButton m_AddButton{"Add Marker", juce::DrawableButton::ImageFitted};
    juce::DrawableButton m_RemoveButton{"Remove Marker", juce::DrawableButton::ImageFitted};
    juce::Label m_Hint;
    bool m_bTempoSearch = false;
    juce::Label m_TempoTitle;
    juce::Label m_TempoLabel;
    juce::ComboBox m_SpeedBox;
    STempoTableModel m_TempoModel{*this};
    juce::TableListBox m_TempoTable;
    juce::TextButton m_OnButton{"ON"};
    juce::TextButton m_OffButton{"OFF"};
    juce::Label m_SearchHint;
    juce::TextButton m_ShowButton{"Show"};
};
