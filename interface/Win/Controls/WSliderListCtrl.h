// WSliderListCtrl: a list of rows and columns (a JUCE table) in which some
// cells hold a slider. Each row holds at most one slider (a second one made
// for a row replaces the first); the sliders lie over their cells and follow
// them when the list scrolls or a column is resized or dragged, and a slider
// whose row is scrolled out of sight is hidden.
//
// What the sliders report goes to the list's owner (SetOwner; without one
// the nearest ancestor that is a SliderListOwner) as horizontal scroll
// messages with the slider: one thumb-track per move, a thumb-position after
// a move and one end-track per release (see WSliderCtrl). A slider's
// tooltip is asked of the owner. Items and sub-items are counted from 0;
// columns too. Message thread only.
#pragma once

#include "WSliderCtrl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class WSliderListCtrl : public juce::Component,
                        private juce::TableListBoxModel,
                        private WSliderCtrl::ScrollListener,
                        private juce::ScrollBar::Listener,
                        private juce::TableHeaderComponent::Listener {
public:
    class SliderListOwner {
    public:
        virtual ~SliderListOwner() = default;
        virtual void SliderListScroll(WSliderListCtrl* list, WSliderCtrl* slider, int code, int position) = 0;
        virtual juce::String SliderListToolTip(WSliderListCtrl*, int) { return {}; }
    };

    // The header: a table header with an image per column.
    class CAdvHeaderCtrl : public juce::TableHeaderComponent {
    public:
        void SetImage(int column, const juce::Image& image);
        juce::Image GetImage(int column) const;

    private:
        std::map<int, juce::Image> m_Images;
    };

    // One slider and the cell it lies over.
    struct CSliderEntry {
        int item = 0;
        int subItem = 0;
        std::unique_ptr<WSliderCtrl> slider;
    };

    static constexpr int kSliderIDBase = 10001;

    WSliderListCtrl();
    ~WSliderListCtrl() override;

    void SetOwner(SliderListOwner* owner) { m_pOwner = owner; }
    // Puts the advanced header in place and takes the list's background colour for the sliders.
    bool InitHdr();
    CAdvHeaderCtrl* GetHeader() const { return m_pHeader; }

    int InsertColumn(int column, const juce::String& heading, int width);
    int InsertItem(int item, const juce::String& text);
    bool SetItemText(int item, int subItem, const juce::String& text);
    juce::String GetItemText(int item, int subItem) const;
    int GetItemCount() const { return int(m_Rows.size()); }
    void DeleteAllItems();

    // A slider from 0 to rangeMax, at 0, over the cell; false for no such item.
    bool CreateSlider(int item, int subItem, int rangeMax);
    bool SetSliderPos(int item, int pos);
    bool GetSliderPos(int item, int* pos) const;
    bool GetSliderPos(const juce::Component* slider, int* pos) const;
    bool OwnsSlider(const juce::Component* slider) const;
    WSliderCtrl* GetSlider(int item) const;
    // The item a slider belongs to, -1 for none.
    int ItemOfSlider(const juce::Component* slider) const;
    // (total less the vertical scroll bar when more rows than fit) / columns; 0 for no columns.
    int GetIndividualColumnWidth(int total, int columns) const;
    void ResizeSliders();
    // The cell's bounds in the list's coordinates.
    juce::Rectangle<int> GetSubItemRect(int item, int subItem) const;
    juce::TableListBox& GetTable() { return m_Table; }

    void resized() override;

private:
    int getNumRows() override { return GetItemCount(); }
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void SliderScroll(WSliderCtrl* slider, bool vertical, int code, int position) override;
    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;
    void tableColumnsChanged(juce::TableHeaderComponent*) override { ResizeSliders(); }
    void tableColumnsResized(juce::TableHeaderComponent*) override { ResizeSliders(); }
    void tableSortOrderChanged(juce::TableHeaderComponent*) override {}
    void tableColumnDraggingChanged(juce::TableHeaderComponent*, int) override { ResizeSliders(); }
    SliderListOwner* Owner() const;
    void WatchScrollBars();

    juce::TableListBox m_Table;
    CAdvHeaderCtrl* m_pHeader = nullptr;
    std::vector<std::vector<juce::String>> m_Rows;
    std::map<int, std::unique_ptr<CSliderEntry>> m_Sliders;
    SliderListOwner* m_pOwner = nullptr;
    juce::Colour m_BkBrush;
};
