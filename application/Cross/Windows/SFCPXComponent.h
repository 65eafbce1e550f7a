// SFCPXComponent: the "Final Cut Pro X Import" panel: the host project's name
// and the markers that came with it. Choosing markers sets the length of the
// cue the store panel auditions to the span they cover; "Close" empties the
// table and brings the video panel back.
//
// Only a Final Cut Pro X host opens a project into the music search, and the
// main window makes this panel only when the program runs under that host's
// platform tag ("MAC"); on this platform the tag says "WIN", so the panel is
// built and tested but reached only where a test sets the tag.
//
// The markers are a copy taken by UpdateMarkers (each time the main window
// shows the tab); they are not refreshed in between. The music-search
// controller is not owned. Interface thread only.
#pragma once

#include "SFocusable.h"
#include "SMarkerInfo.h"
#include "SString.h"
#include "STime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class STempestoController;

class SFCPXComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TableListBoxModel,
                       public SFocusable {
public:
    enum eColumn : int { kColumnName = 1, kColumnType = 2, kColumnStart = 3, kColumnDuration = 4 };
    using ApplyLengthFn = std::function<void(const STime&)>;

    // The music-search controller the markers come from, and what applies a
    // chosen length to the auditioned cue.
    SFCPXComponent(STempestoController* tempesto, ApplyLengthFn applyLength);
    ~SFCPXComponent() override;

    void UpdateMarkers();
    // Shows these markers of the host project of that name.
    void SetMarkers(const SString& projectName, std::vector<SMarkerInfo> markers);
    void ClosePanel();

    // The length the rows chosen now cover: the user's default length when
    // they cover none; 0 with no row chosen.
    STime GetChosenLength() const;
    // The type column's letter of a marker.
    static juce::String TypeLetter(const SMarkerInfo& marker);
    // A cell's text; empty outside the table.
    juce::String GetCellText(int row, int columnId) const;

    const std::vector<SMarkerInfo>& GetMarkers() const { return m_markers; }
    juce::TableListBox& GetTable() { return m_table; }
    juce::Label& GetTitle() { return m_title; }
    juce::TextButton& GetCloseButton() { return m_closeButton; }

    void OnFocusGained() override {}
    void OnFocusLost() override {}
    void buttonClicked(juce::Button* button) override;
    int getNumRows() override { return int(m_markers.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void resized() override;

private:
    STempestoController* m_tempesto;
    ApplyLengthFn m_applyLength;
    std::vector<SMarkerInfo> m_markers;
    juce::DrawableRectangle m_background;
    juce::Label m_title;
    juce::TableListBox m_table;
    juce::TextButton m_closeButton;
};
