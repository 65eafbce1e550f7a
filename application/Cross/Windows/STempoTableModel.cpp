/*
 * Keeps a copy of the tempo ratings and the two ends of their scale, which Refresh takes from the
 * panel's range entry. The painting methods and GetSelectedTempo read that copy, so they show the
 * state of the last Refresh. Choices go the other way: selectedRowsChanged hands the row's tempo
 * to the panel and, if the search is on, to the range entry.
 */
#include "STempoTableModel.h"

#include "SColorScheme.h"
#include "SMarkersComponent.h"

#include <cmath>

void STempoTableModel::Refresh()
{
    SMarkersComponent::SRangeEntry& entry = m_Panel.GetRangeEntry();
    m_Ratings = entry.CalculateTempos();
    m_BestScore = entry.GetBestRating();
    m_LowestScore = entry.GetLowestRating();
    juce::TableListBox& table = m_Panel.GetTempoTable();
    // The table has to learn the new row count before row 0 can be selected.
    table.updateContent();
    table.selectRow(0, false, true);
    // Called by hand because the table reports no change when row 0 was selected already, though
    // its tempo may be new. With no ratings this puts "--" on the panel.
    selectedRowsChanged(0);
    table.resized();
    table.repaint();
}

float STempoTableModel::GetSelectedTempo() const
{
    const int row = m_Panel.GetTempoTable().getSelectedRow();
    return row >= 0 && size_t(row) < m_Ratings.size() ? m_Ratings[size_t(row)].m_Tempo : 0.0f;
}

int STempoTableModel::RatingBarWidth(float score, float best, float lowest, int width)
{
    // Equal ends of the scale divide nothing: no bar.
    const float extent = best - lowest;
    // Written as a negated test so that a NaN extent also gives no bar. For score 7 on a scale
    // from 5 to 10 and width 102, the share is 40 percent and the bar 40 pixels.
    if (!(extent > 0.0f) || width <= 2)
        return -1;
    const double percentage = double(score - lowest) / double(extent) * 100.0;
    return int(double(width - 2) * percentage / 100.0);
}

void STempoTableModel::DrawRatingBar(juce::Graphics& g, int x, int y, int w, int h, double percentage, bool withBar)
{
    g.setColour(kDarkBackgroundColor);
    g.fillRect(x, y, w, h);
    g.setColour(juce::Colour(100, 100, 100));
    g.drawLine(float(x + 1), float(y + h - 1), float(x + w - 1), float(y + h - 1), 1.0f);
    g.drawLine(float(x + w - 1), float(y + 1), float(x + w - 1), float(y + h - 1), 1.0f);
    g.setColour(juce::Colour(50, 50, 50));
    g.drawLine(float(x + 1), float(y + 1), float(x + 1), float(y + h - 1), 1.0f);
    g.drawLine(float(x + 1), float(y + 1), float(x + w - 1), float(y + 1), 1.0f);
    // withBar alone decides about the bar; the percentage is not checked or clamped here.
    if (!withBar)
        return;
    g.setColour(juce::Colours::blue);
    g.fillRect(x + 1, y + 1, int(double(w - 2) * percentage / 100.0), h - 2);
}

void STempoTableModel::paintRowBackground(juce::Graphics& g, int row, int, int, bool selected)
{
    if (selected)
        g.fillAll(kTableSelectedColor);
    else
        g.fillAll(row % 2 != 0 ? kBackgroundColor : kTableDarkRowColor);
}

void STempoTableModel::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    if (row < 0 || size_t(row) >= m_Ratings.size())
        return;
    const STempoRating& rating = m_Ratings[size_t(row)];
    juce::String text;
    if (column == kColumnTempo) {
        text = juce::String(int(rating.m_Tempo));
    } else if (column == kColumnRating) {
        const int bar = RatingBarWidth(rating.m_Score, m_BestScore, m_LowestScore, width - 10);
        // A negative bar width marks a scale that cannot be divided by, so the division is
        // skipped.
        const double percentage =
            bar < 0 ? 0.0 : double(rating.m_Score - m_LowestScore) / double(m_BestScore - m_LowestScore) * 100.0;
        DrawRatingBar(g, 5, 7, width - 10, height - 14, percentage, bar >= 0);
    }
    g.setColour(selected ? kBrightTextColor : kTextColor);
    g.drawText(text, 1, 0, width - 2, height, juce::Justification::centredLeft, true);
}

void STempoTableModel::cellDoubleClicked(int, int, const juce::MouseEvent&)
{
    m_Panel.ShowCuesWithSelectedTempo();
}

void STempoTableModel::selectedRowsChanged(int lastRow)
{
    if (lastRow >= 0 && size_t(lastRow) < m_Ratings.size()) {
        const float tempo = m_Ratings[size_t(lastRow)].m_Tempo;
        // The text drops the fraction while the search gets the tempo as it is: 97.6 shows as 97
        // but is passed on as 97.6.
        m_Panel.SetTempoText(juce::String(int(tempo)));
        if (m_Panel.IsTempoSearchOn() && tempo > 0.0f)
            m_Panel.GetRangeEntry().SearchByTempo(tempo, false);
    } else {
        m_Panel.SetTempoText("--");
    }
    m_Panel.UpdateButtons();
}
