// SGridComponent: a viewport showing a grid of equally sized cells, filled
// left to right and top to bottom, with a vertical scroll bar only.
//
// The cells fill the content's width: as many columns as fit with their
// minimum width and the gaps, widened to share the rest, the first columns of
// a row one pixel wider where the width does not divide evenly. A grid
// narrower than one cell keeps one column of the minimum width.
//
// The grid owns its cells and its content component. A derived grid draws the
// cells (DrawCell) and hears their mouse events; the defaults draw a
// placeholder and ignore the mouse. Sizes are pixels. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SGridComponent : public juce::Viewport {
public:
    // One cell: its place in the last layout, its index and one pointer of
    // the caller's data (not owned, null at first). Paint and mouse events go
    // to the grid's operations of the same role.
    class SGridCell : public juce::Component {
    public:
        SGridCell(SGridComponent& grid, unsigned int index) : m_Grid(grid), m_Index(index) {}

        int GetColumn() const { return m_Column; }
        int GetRow() const { return m_Row; }
        unsigned int GetIndex() const { return m_Index; }
        void* GetData() const { return m_pData; }
        void SetData(void* data) { m_pData = data; }
        void SetPlace(int column, int row)
        {
            m_Column = column;
            m_Row = row;
        }

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;

    private:
        SGridComponent& m_Grid;
        unsigned int m_Index;
        int m_Column = 0;
        int m_Row = 0;
        void* m_pData = nullptr;
    };

    SGridComponent();
    ~SGridComponent() override;

    // Replaces every cell by count new ones and lays them out.
    void SetNumCells(unsigned int count);
    unsigned int GetNumCells() const { return static_cast<unsigned int>(m_Cells.size()); }
    // Ignored for an index not below the count.
    void SetCellData(unsigned int index, void* data);
    // The cell of that index, or null.
    SGridCell* GetCell(unsigned int index) const;
    // Minimum cell width, cell height and the gaps between them.
    void SetCellSize(int width, int height, int horizontalGap, int verticalGap);
    void AdjustLayout();

    int GetNumColumns() const { return m_NumColumns; }
    int GetNumRows() const { return m_NumRows; }
    juce::Component& GetContent() { return m_Content; }

    void resized() override;
    void paint(juce::Graphics&) override {}

    // Column and row of the cell; the default draws a frame, its diagonals
    // and "column,row".
    virtual void DrawCell(juce::Graphics& g, int column, int row, SGridCell* cell);
    virtual void OnMouseDownInCell(const juce::MouseEvent&, int /*column*/, int /*row*/, SGridCell*) {}
    virtual void OnMouseUpInCell(const juce::MouseEvent&, int /*column*/, int /*row*/, SGridCell*) {}
    virtual void OnDoubleClickInCell(const juce::MouseEvent&, int /*column*/, int /*row*/, SGridCell*) {}
    virtual void OnDragInCell(const juce::MouseEvent&, int /*column*/, int /*row*/, SGridCell*) {}

private:
    int m_CellWidth = 80;
    int m_CellHeight = 40;
    int m_HorizontalGap = 6;
    int m_VerticalGap = 6;
    int m_NumColumns = 0;
    int m_NumRows = 0;
    juce::Component m_Content;
    std::vector<std::unique_ptr<SGridCell>> m_Cells;
};
