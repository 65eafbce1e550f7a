/*
 * Shows rows of text in a table and lays at most one slider per row over a cell. The sliders are
 * children of this control, not of the table, so ResizeSliders has to run after whatever moves
 * cells: new rows or columns, a new header, scrolling or a new size. m_Sliders is keyed by row,
 * and the key must stay equal to the entry's item. Column ids are the sub-item index plus 1. A
 * slider reports to this control, which passes the message on to the owner with itself as the
 * list.
 */
#include "WSliderListCtrl.h"

void WSliderListCtrl::CAdvHeaderCtrl::SetImage(int column, const juce::Image& image)
{
    m_Images[column] = image;
    repaint();
}

juce::Image WSliderListCtrl::CAdvHeaderCtrl::GetImage(int column) const
{
    const auto found = m_Images.find(column);
    // A column without an image gives a null image.
    return found == m_Images.end() ? juce::Image() : found->second;
}

WSliderListCtrl::WSliderListCtrl() : m_Table("WSliderListCtrl", this)
{
    addAndMakeVisible(m_Table);
    m_Table.getHeader().addListener(this);
    WatchScrollBars();
    m_BkBrush = m_Table.findColour(juce::ListBox::backgroundColourId);
}

WSliderListCtrl::~WSliderListCtrl()
{
    m_Table.getHeader().removeListener(this);
    if (auto* viewport = m_Table.getViewport()) {
        viewport->getVerticalScrollBar().removeListener(this);
        viewport->getHorizontalScrollBar().removeListener(this);
    }
    // The sliders go while the control is still whole, as their listener and tooltip function
    // point back to it.
    m_Sliders.clear();
}

void WSliderListCtrl::WatchScrollBars()
{
    if (auto* viewport = m_Table.getViewport()) {
        viewport->getVerticalScrollBar().addListener(this);
        viewport->getHorizontalScrollBar().addListener(this);
    }
}

// Swaps in a CAdvHeaderCtrl that takes over the names, ids and widths of the present columns. The
// table owns the header; m_pHeader only points to it.
bool WSliderListCtrl::InitHdr()
{
    // Keep the columns of the header in place.
    auto header = std::make_unique<CAdvHeaderCtrl>();
    auto& old = m_Table.getHeader();
    for (int i = 0; i < old.getNumColumns(false); ++i) {
        const int id = old.getColumnIdOfIndex(i, false);
        header->addColumn(old.getColumnName(id), id, old.getColumnWidth(id), 30, -1,
                          juce::TableHeaderComponent::defaultFlags);
    }
    // setHeader deletes the old header, so the listener is removed first and the reference is not
    // used after it.
    old.removeListener(this);
    m_pHeader = header.get();
    m_Table.setHeader(std::move(header));
    m_Table.getHeader().addListener(this);
    m_BkBrush = m_Table.findColour(juce::ListBox::backgroundColourId);
    // Sliders made earlier carry the previous background colour.
    for (auto& entry : m_Sliders)
        entry.second->slider->setColour(juce::Slider::backgroundColourId, m_BkBrush);
    ResizeSliders();
    return true;
}

int WSliderListCtrl::InsertColumn(int column, const juce::String& heading, int width)
{
    // The id is column + 1 because the table header does not accept 0 as an id. Ids must be
    // unique, so a column index can be used only once.
    m_Table.getHeader().addColumn(heading, column + 1, width, 30, -1, juce::TableHeaderComponent::defaultFlags, column);
    ResizeSliders();
    return column;
}

int WSliderListCtrl::InsertItem(int item, const juce::String& text)
{
    // An index out of range is moved to the nearest end: with 3 rows, 10 appends as row 3. The
    // caller gets the row really used.
    item = juce::jlimit(0, GetItemCount(), item);
    m_Rows.insert(m_Rows.begin() + item, std::vector<juce::String>{text});
    // The sliders of the rows below move down with their rows.
    std::map<int, std::unique_ptr<CSliderEntry>> moved;
    // Map keys cannot be changed in place, so the map is built anew. Inserting at 1 with sliders
    // on rows 0, 1 and 2 leaves them on 0, 2 and 3.
    for (auto& entry : m_Sliders) {
        if (entry.second->item >= item)
            ++entry.second->item;
        moved[entry.second->item] = std::move(entry.second);
    }
    m_Sliders = std::move(moved);
    m_Table.updateContent();
    ResizeSliders();
    return item;
}

bool WSliderListCtrl::SetItemText(int item, int subItem, const juce::String& text)
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return false;
    auto& row = m_Rows[size_t(item)];
    // Rows start with one text and grow on demand: setting sub-item 2 makes three, with an empty
    // one between. GetItemText reads a text beyond the row's end as empty.
    if (row.size() <= size_t(subItem))
        row.resize(size_t(subItem) + 1);
    row[size_t(subItem)] = text;
    m_Table.repaintRow(item);
    return true;
}

juce::String WSliderListCtrl::GetItemText(int item, int subItem) const
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return {};
    const auto& row = m_Rows[size_t(item)];
    return size_t(subItem) < row.size() ? row[size_t(subItem)] : juce::String();
}

void WSliderListCtrl::DeleteAllItems()
{
    m_Sliders.clear();
    m_Rows.clear();
    m_Table.updateContent();
}

// Gives the row a slider from 0 to rangeMax, standing at 0. A slider the row already has is
// replaced and deleted.
bool WSliderListCtrl::CreateSlider(int item, int subItem, int rangeMax)
{
    if (item < 0 || item >= GetItemCount())
        return false;
    auto entry = std::make_unique<CSliderEntry>();
    entry->item = item;
    entry->subItem = subItem;
    entry->slider = std::make_unique<WSliderCtrl>();
    entry->slider->setComponentID(juce::String(item + kSliderIDBase));
    entry->slider->setRange(0.0, double(rangeMax), 1.0);
    entry->slider->setValue(0.0, juce::dontSendNotification);
    entry->slider->setColour(juce::Slider::backgroundColourId, m_BkBrush);
    entry->slider->SetScrollListener(this);
    WSliderCtrl* slider = entry->slider.get();
    // The row is looked up when the tooltip is asked for, not stored, since InsertItem can move
    // the slider to another row.
    slider->onTooltip = [this, slider] {
        SliderListOwner* owner = Owner();
        return owner != nullptr ? owner->SliderListToolTip(this, ItemOfSlider(slider)) : juce::String();
    };
    // Added hidden; ResizeSliders shows it if its cell is in view.
    addChildComponent(entry->slider.get());
    m_Sliders[item] = std::move(entry);
    ResizeSliders();
    return true;
}

WSliderCtrl* WSliderListCtrl::GetSlider(int item) const
{
    const auto found = m_Sliders.find(item);
    return found == m_Sliders.end() ? nullptr : found->second->slider.get();
}

bool WSliderListCtrl::SetSliderPos(int item, int pos)
{
    WSliderCtrl* slider = GetSlider(item);
    if (slider == nullptr)
        return false;
    // Sets the value without notifying listeners; the slider itself limits it to its range.
    slider->setValue(double(pos), juce::dontSendNotification);
    return true;
}

bool WSliderListCtrl::GetSliderPos(int item, int* pos) const
{
    WSliderCtrl* slider = GetSlider(item);
    // On failure pos is left untouched.
    if (slider == nullptr || pos == nullptr)
        return false;
    *pos = slider->GetPos();
    return true;
}

bool WSliderListCtrl::GetSliderPos(const juce::Component* slider, int* pos) const
{
    const int item = ItemOfSlider(slider);
    return item >= 0 && GetSliderPos(item, pos);
}

bool WSliderListCtrl::OwnsSlider(const juce::Component* slider) const
{
    return ItemOfSlider(slider) >= 0;
}

int WSliderListCtrl::ItemOfSlider(const juce::Component* slider) const
{
    // Only compares addresses, so any component pointer may be passed, null included; -1 means it
    // is not one of the sliders.
    for (const auto& entry : m_Sliders)
        if (entry.second->slider.get() == slider)
            return entry.first;
    return -1;
}

int WSliderListCtrl::GetIndividualColumnWidth(int total, int columns) const
{
    if (columns <= 0)
        return 0;
    // Whole rows that fit below the header. At height 220, header 20 and row height 20 that is 10,
    // so from the 11th item on the scroll bar's width is taken off. A total of 300 less a bar of
    // 18 then gives 94 for each of 3 columns; a remainder is dropped.
    const int perPage =
        m_Table.getRowHeight() > 0 ? (m_Table.getHeight() - m_Table.getHeaderHeight()) / m_Table.getRowHeight() : 0;
    if (GetItemCount() > perPage)
        total -= m_Table.getVerticalScrollBar().getWidth() > 0 ? m_Table.getVerticalScrollBar().getWidth()
                                                               : m_Table.getLookAndFeel().getDefaultScrollbarWidth();
    return total / columns;
}

juce::Rectangle<int> WSliderListCtrl::GetSubItemRect(int item, int subItem) const
{
    auto& table = const_cast<juce::TableListBox&>(m_Table);
    // The cell comes relative to the table, and adding the table's position turns it into this
    // control's coordinates, in which the sliders are placed.
    return table.getCellPosition(subItem + 1, item, true) + m_Table.getPosition();
}

void WSliderListCtrl::ResizeSliders()
{
    // Probes one pixel below the header; the result is negative if no row is there.
    const int topRow = m_Table.getRowContainingPosition(1, m_Table.getHeaderHeight() + 1);
    const auto rowsArea = m_Table.getBounds().withTrimmedTop(m_Table.getHeaderHeight());
    for (auto& entry : m_Sliders) {
        WSliderCtrl* slider = entry.second->slider.get();
        const auto cell = GetSubItemRect(entry.second->item, entry.second->subItem);
        // The table does not clip the sliders, so one is shown only if its whole cell lies in the
        // row area. With rows from y 20 to 220, a cell from 210 to 230 hides its slider.
        const bool visible = topRow >= 0 && entry.second->item >= topRow && rowsArea.contains(cell);
        slider->setBounds(cell);
        slider->setVisible(visible);
    }
    m_Table.repaint();
}

void WSliderListCtrl::resized()
{
    m_Table.setBounds(getLocalBounds());
    ResizeSliders();
}

void WSliderListCtrl::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    g.fillAll(selected ? findColour(juce::TextEditor::highlightColourId) : m_BkBrush);
}

void WSliderListCtrl::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    g.setColour(m_Table.findColour(juce::ListBox::textColourId));
    g.drawText(GetItemText(row, columnId - 1), 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

WSliderListCtrl::SliderListOwner* WSliderListCtrl::Owner() const
{
    // An owner that was set wins over the nearest ancestor of that type.
    return m_pOwner != nullptr ? m_pOwner : findParentComponentOfClass<SliderListOwner>();
}

void WSliderListCtrl::SliderScroll(WSliderCtrl* slider, bool, int code, int position)
{
    // Already posted by the slider: it reaches the owner now.
    if (SliderListOwner* owner = Owner())
        owner->SliderListScroll(this, slider, code, position);
}

void WSliderListCtrl::scrollBarMoved(juce::ScrollBar*, double)
{
    // Both scroll bars lead here, as the sliders do not move with the table's content by
    // themselves.
    ResizeSliders();
}
