// STempoTableModel: the markers panel's tempo table. It lists the ten tempos
// (beats per minute) that fit the markers of the spotting range best, best
// first, each with a rating bar scaled between the best score and a floor
// 2.0 below the tenth score. Choosing a row shows its tempo on the panel
// and, with the tempo search on, searches the library by it.
//
// Interface thread only; the panel owns the model.
#pragma once

#include "SBeatCalculator.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SMarkersComponent;

class STempoTableModel : public juce::TableListBoxModel {
public:
    enum eColumn : int { kColumnTempo = 1, kColumnRating = 2 };

    explicit STempoTableModel(SMarkersComponent& panel) : m_Panel(panel) {}

    // Rates the spotting range again, fills the table and chooses its best row.
    void Refresh();
    // The selected row's tempo; 0 without a selected row.
    float GetSelectedTempo() const;
    const STempoRatings& GetRatings() const { return m_Ratings; }
    float GetBestScore() const { return m_BestScore; }
    float GetLowestScore() const { return m_LowestScore; }
    // The width of the bar of a score in a bar area of the width, on the
    // scale from lowest to best; -1 when the scale has no extent (best and
    // lowest score equal): no bar at all.
    static int RatingBarWidth(float score, float best, float lowest, int width);
    // The sunken frame and, for a percentage of 0 or more, the blue bar.
    static void DrawRatingBar(juce::Graphics& g, int x, int y, int w, int h, double percentage, bool withBar);

    // ---- juce::TableListBoxModel
    int getNumRows() override { return int(m_Ratings.size()); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell(int, int, bool, juce::Component* existing) override { return existing; }
    void cellDoubleClicked(int row, int column, const juce::MouseEvent& e) override;
    void selectedRowsChanged(int lastRow) override;

private:
    SMarkersComponent& m_Panel;
    STempoRatings m_Ratings;
    float m_BestScore = 10.0f;
    float m_LowestScore = 0.0f;
};
