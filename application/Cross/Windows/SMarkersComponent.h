// SMarkersComponent: the main window's "Markers" panel. It lists the current
// document's markers (the master marker track's elements), adds a marker at
// the playhead, removes, renames, retimes and retypes markers, and follows
// the timeline's marker selection. The rows selected in the table choose the
// spotting range, which the marker lane of the timeline shows as a band.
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
#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class SSeqTrackEdit;
class STNRProjectController;

class SMarkersComponent : public juce::Component,
                          public juce::Button::Listener,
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

    private:
        SRangeTime m_Range{STime(0.0), STime(0.0)};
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
    // ---- SFocusable
    void OnFocusGained() override {}
    void OnFocusLost() override {}

protected:
    // ---- SProjectMessageListener
    bool OnDocumentSwitchCurrent(SProjectController* controller) override;
    bool OnDocumentOpened(SProjectController* controller) override;
    bool OnDocumentClosed(SProjectController* controller) override;
    bool OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags) override;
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
};
