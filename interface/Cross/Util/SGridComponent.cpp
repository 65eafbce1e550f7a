/*
 * Shows a flat list of cells as a grid that wraps to the available width and scrolls vertically.
 * Cells pass painting and mouse events to the grid along with their column and row. Changes to the
 * cell count, cell size or viewport size all end in AdjustLayout, which derives the columns from
 * the content's width, places the cells and then sets the content's height.
 */
#include "SGridComponent.h"

#include <algorithm>

void SGridComponent::SGridCell::paint(juce::Graphics& g)
{
    m_Grid.DrawCell(g, m_Column, m_Row, this);
}

void SGridComponent::SGridCell::mouseDown(const juce::MouseEvent& e)
{
    m_Grid.OnMouseDownInCell(e, m_Column, m_Row, this);
}

void SGridComponent::SGridCell::mouseUp(const juce::MouseEvent& e)
{
    m_Grid.OnMouseUpInCell(e, m_Column, m_Row, this);
}

void SGridComponent::SGridCell::mouseDoubleClick(const juce::MouseEvent& e)
{
    m_Grid.OnDoubleClickInCell(e, m_Column, m_Row, this);
}

void SGridComponent::SGridCell::mouseDrag(const juce::MouseEvent& e)
{
    m_Grid.OnDragInCell(e, m_Column, m_Row, this);
}

SGridComponent::SGridComponent()
{
    setSize(500, 400);
    setScrollBarsShown(true, false, true, false);
    // The content is a member, so false keeps the viewport from deleting it.
    setViewedComponent(&m_Content, false);
    SetNumCells(1);
}

SGridComponent::~SGridComponent()
{
    // The cells go before the content that holds them.
    m_Cells.clear();
    setViewedComponent(nullptr, false);
}

void SGridComponent::SetNumCells(unsigned int count)
{
    // The old cells are destroyed even when the count stays the same, so pointers from GetCell go
    // stale and SetCellData has to be repeated.
    m_Cells.clear();
    m_Cells.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        m_Cells.push_back(std::make_unique<SGridCell>(*this, i));
        m_Content.addAndMakeVisible(*m_Cells.back());
    }
    AdjustLayout();
}

void SGridComponent::SetCellData(unsigned int index, void* data)
{
    if (SGridCell* cell = GetCell(index))
        cell->SetData(data);
}

SGridComponent::SGridCell* SGridComponent::GetCell(unsigned int index) const
{
    return index < m_Cells.size() ? m_Cells[index].get() : nullptr;
}

void SGridComponent::SetCellSize(int width, int height, int horizontalGap, int verticalGap)
{
    m_CellWidth = width;
    m_CellHeight = height;
    m_HorizontalGap = horizontalGap;
    m_VerticalGap = verticalGap;
    AdjustLayout();
}

void SGridComponent::AdjustLayout()
{
    const int width = m_Content.getWidth();
    const int hg = m_HorizontalGap;
    const int vg = m_VerticalGap;
    const int step = std::max(1, m_CellWidth + hg);
    // n columns need only n - 1 gaps, so one gap is added to the width before dividing. Width 352,
    // cells of 100 and gaps of 10 give 362 / 110 = 3 columns.
    m_NumColumns = std::max(1, (width + hg) / step);
    const int columnWidth = std::max((width + hg) / m_NumColumns - hg, m_CellWidth);
    // Pixels lost to rounding go one each to the leftmost columns. In the same example columnWidth
    // is 362 / 3 - 10 = 110 and extra is 2, so the widths are 111, 111 and 110, which with two
    // gaps fill 352.
    const int extra = std::max(width - (m_NumColumns - 1) * hg - m_NumColumns * columnWidth, 0);
    const int count = static_cast<int>(m_Cells.size());
    m_NumRows = count / m_NumColumns + (count % m_NumColumns != 0 ? 1 : 0);

    int x = 0;
    int y = 0;
    int column = 0;
    int row = 0;
    for (const auto& cell : m_Cells) {
        const int w = columnWidth + (column < extra ? 1 : 0);
        cell->setBounds(x, y, w, m_CellHeight);
        cell->SetPlace(column, row);
        x += w + hg;
        if (++column == m_NumColumns) {
            column = 0;
            ++row;
            x = 0;
            y += m_CellHeight + vg;
        }
    }
    // With no cells the sum would be minus one gap, so the content keeps at least one cell's
    // height.
    const int height = std::max(m_NumRows * m_CellHeight + (m_NumRows - 1) * vg, m_CellHeight);
    m_Content.setSize(width, height);
    repaint();
}

void SGridComponent::resized()
{
    // The width must be set before AdjustLayout, which reads it. The scroll bar's thickness is
    // taken off whether or not the bar is showing, so its appearance does not change the column
    // count.
    m_Content.setSize(getWidth() - getScrollBarThickness(), m_Content.getHeight());
    AdjustLayout();
    juce::Viewport::resized();
}

void SGridComponent::DrawCell(juce::Graphics& g, int column, int row, SGridCell* cell)
{
    if (cell == nullptr)
        return;
    const auto bounds = cell->getLocalBounds();
    g.setColour(juce::Colours::black);
    g.drawRect(bounds, 1);
    g.drawLine(0.0f, 0.0f, static_cast<float>(bounds.getWidth()), static_cast<float>(bounds.getHeight()));
    g.drawLine(0.0f, static_cast<float>(bounds.getHeight()), static_cast<float>(bounds.getWidth()), 0.0f);
    g.setColour(juce::Colours::beige);
    const int top = bounds.getCentreY() - 10;
    g.drawText(juce::String(column) + "," + juce::String(row), juce::Rectangle<int>(0, top, bounds.getWidth(), 18),
               juce::Justification::centred, true);
}
