/*
 * Places panels side by side with a draggable bar between neighbours, and owns both. In the layout
 * manager panel i is item 2i and the bar before it item 2i - 1, a numbering that BuildLayout,
 * resized and ApplySavedWidths share. After panels are added or taken out, the widths are read
 * back with RecordWidths, BuildLayout makes the bars and items anew, and resized places them; that
 * order matters, as each step uses the result of the one before. The destructor stores the
 * positions from which the constructor derives its widths.
 */
#include "SHorizontalWindowStrip.h"

#include "SMasterWindow.h"
#include "SWindowLayoutManager.h"
#include "SWindowPanel.h"

#include <algorithm>

namespace {

// Null without a main window; callers then go on without stored positions or use limits from 0 to
// 1 << 20 pixels.
SWindowLayoutManager* HorizontalStripLayout()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    return window ? &window->GetWindowLayout() : nullptr;
}

} // namespace

SHorizontalWindowStrip::SHorizontalWindowStrip(int x, int y, int width, int height, int panelCount, int stripIndex)
    : m_StripIndex(stripIndex), m_pLayout(std::make_unique<SStretchableLayoutManager2>())
{
    const int count = std::max(1, panelCount);
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    SWindowLayoutManager* layout = HorizontalStripLayout();
    auto position = [layout, stripIndex](int k) {
        return layout ? layout->GetWindowPosition(unsigned(k), unsigned(stripIndex)) : 0;
    };
    for (int i = 0; i < count; ++i) {
        SWindowPanel* panel = window ? window->CreatePanel(this, i, stripIndex, count) : nullptr;
        if (panel == nullptr)
            continue; // a place the window has no panel for
        m_Panels.emplace_back(panel);
        // Stored positions are left edges, so a width is the distance to the next edge less the
        // bar; the last panel runs to the strip's end. With edges 0 and 400 in a strip of 1000,
        // the panels get 400 less one bar, and 600.
        m_Widths.push_back(i + 1 < count ? position(i + 1) - position(i) - kBarWidth : width - position(i));
        ClampWidth(m_Panels.size() - 1);
    }
    if (!m_Panels.empty()) {
        // What the stored positions leave over (or take beyond the strip) is
        // the first panel's, within its limits.
        int used = kBarWidth * int(m_Panels.size() - 1);
        for (int w : m_Widths)
            used += w;
        m_Widths.front() += width - used;
        ClampWidth(0);
    }
    if (m_Panels.empty()) {
        // Every place was refused: the strip keeps one frame of its own.
        m_Panels.push_back(std::make_unique<SWindowPanel>(this, juce::String(), juce::Colours::black, false, 9));
        m_Widths.push_back(width);
    }
    // The items must exist before setBounds, because its change of size calls resized, which lays
    // them out.
    BuildLayout(x, y, width, height);
    setBounds(x, y, width, height);
}

SHorizontalWindowStrip::~SHorizontalWindowStrip()
{
    // Saving reads the panels' positions, so it comes before they are destroyed. The bars hold a
    // pointer to the layout manager and therefore go before it.
    SaveLayout();
    m_Bars.clear();
    m_Panels.clear();
    m_pLayout.reset();
}

void SHorizontalWindowStrip::ClampWidth(size_t index)
{
    int minWidth = 0;
    int maxWidth = 1 << 20;
    if (SWindowLayoutManager* layout = HorizontalStripLayout())
        layout->GetPanelMinMaxWidth(unsigned(index), unsigned(m_StripIndex), minWidth, maxWidth);
    // std::clamp is undefined when the lower bound exceeds the upper, so the upper is raised to
    // the minimum if needed; the minimum then wins.
    m_Widths[index] = std::clamp(m_Widths[index], minWidth, std::max(minWidth, maxWidth));
}

// Needs one entry in m_Widths for each panel, in the same order. Bars are made anew because their
// item numbers depend on the panel count.
void SHorizontalWindowStrip::BuildLayout(int /*x*/, int /*y*/, int /*width*/, int height)
{
    m_Bars.clear();
    m_pLayout->clearAllItems();
    SWindowLayoutManager* layout = HorizontalStripLayout();
    int running = 0;
    for (size_t i = 0; i < m_Panels.size(); ++i) {
        const int item = int(2 * i);
        if (i > 0) {
            // The bar takes the odd item before its panel: for the third panel, item 4, it is item
            // 3.
            auto bar = std::make_unique<SStretchableLayoutManager2::ResizerBar>(m_pLayout.get(), item - 1, true);
            bar->setBounds(running, 0, kBarWidth, height);
            addAndMakeVisible(*bar);
            // Equal minimum, maximum and preferred sizes keep the bar's width fixed.
            m_pLayout->setItemLayout(item - 1, kBarWidth, kBarWidth, kBarWidth);
            running += kBarWidth;
            m_Bars.push_back(std::move(bar));
        }
        SWindowPanel* panel = m_Panels[i].get();
        panel->SetStrip(this);
        panel->setBounds(running, 0, m_Widths[i], height);
        addAndMakeVisible(panel);
        int minWidth = 0;
        int maxWidth = 1 << 20;
        if (layout)
            layout->GetPanelMinMaxWidth(unsigned(i), unsigned(m_StripIndex), minWidth, maxWidth);
        m_pLayout->setItemLayout(item, minWidth, maxWidth, m_Widths[i]);
        running += m_Widths[i];
    }
    m_LaidOutCount = int(m_Panels.size());
}

void SHorizontalWindowStrip::resized()
{
    // A lone panel fills the whole strip, whatever its width limits.
    if (m_LaidOutCount == 1 && !m_Panels.empty()) {
        m_Panels.front()->setBounds(getLocalBounds());
        return;
    }
    // The order must match the item numbers given by BuildLayout: panel, bar, panel and so on.
    std::vector<juce::Component*> items;
    for (size_t i = 0; i < m_Panels.size(); ++i) {
        if (i > 0)
            items.push_back(m_Bars[i - 1].get());
        items.push_back(m_Panels[i].get());
    }
    if (items.empty())
        return;
    m_pLayout->layOutComponents(items.data(), int(items.size()), 0, 0, getWidth(), getHeight(), false, true);
    // JUCE stretches the last item over whatever space is left, past its
    // maximum; that space goes to the panel before it instead, so that what
    // is shown stays within the limits and is what the next run restores.
    const size_t last = m_Panels.size() - 1;
    int minWidth = 0;
    int maxWidth = 1 << 20;
    if (SWindowLayoutManager* layout = HorizontalStripLayout())
        layout->GetPanelMinMaxWidth(unsigned(last), unsigned(m_StripIndex), minWidth, maxWidth);
    if (m_Panels[last]->getWidth() > maxWidth) {
        // Moves the last bar so that the last panel gets exactly its maximum: in a strip of 1000
        // with a maximum of 300, the bar starts at 700 less its own width. This changes only the
        // manager's stored sizes, so a second layout pass is needed to move the components.
        m_pLayout->setItemPosition(int(2 * last - 1), getWidth() - maxWidth - kBarWidth);
        m_pLayout->layOutComponents(items.data(), int(items.size()), 0, 0, getWidth(), getHeight(), false, true);
    }
}

// Takes ownership of the panel, or has the main window create one when given null. An index out of
// range is brought to the nearest end; if no panel can be made, the strip stays as it was.
void SHorizontalWindowStrip::InsertPanel(int index, int /*ignored*/, SWindowPanel* panel)
{
    index = std::clamp(index, 0, int(m_Panels.size()));
    if (panel == nullptr) {
        SMasterWindow* window = SMasterWindow::GetMainWindow();
        panel = window ? window->CreatePanel(this, index, m_StripIndex, int(m_Panels.size()) + 1) : nullptr;
        if (panel == nullptr)
            return;
    }
    m_Panels.insert(m_Panels.begin() + index, std::unique_ptr<SWindowPanel>(panel));
    RecordWidths();
    BuildLayout(getX(), getY(), getWidth(), getHeight());
    resized();
}

// Inserts beside the reference but does not take the panel out of its old place. It must be
// detached first, or two owners would delete it. An unknown reference changes nothing.
void SHorizontalWindowStrip::MovePanel(SWindowPanel* reference, bool before, SWindowPanel* panel)
{
    for (size_t i = 0; i < m_Panels.size(); ++i)
        if (m_Panels[i].get() == reference) {
            InsertPanel(int(before ? i : i + 1), 0, panel);
            return;
        }
}

// The panel is deleted even when this strip does not hold it, so it must have no other owner.
void SHorizontalWindowStrip::RemovePanel(SWindowPanel* panel)
{
    if (panel == nullptr)
        return;
    DetachPanel(panel);
    delete panel;
}

// Afterwards the caller owns the panel and must delete it or insert it elsewhere.
void SHorizontalWindowStrip::DetachPanel(SWindowPanel* panel)
{
    if (panel == nullptr)
        return;
    TakeOutPanel(panel);
    BuildLayout(getX(), getY(), getWidth(), getHeight());
    resized();
}

SWindowPanel* SHorizontalWindowStrip::GetPanel(int index) const
{
    return index >= 0 && index < int(m_Panels.size()) ? m_Panels[size_t(index)].get() : nullptr;
}

void SHorizontalWindowStrip::TakeOutPanel(SWindowPanel* panel)
{
    const auto it = std::find_if(m_Panels.begin(), m_Panels.end(), [panel](const auto& p) { return p.get() == panel; });
    if (it == m_Panels.end())
        return;
    // The width is handed over while the panel is still in the list, since its index and its
    // neighbours are needed.
    HandOverWidth(size_t(it - m_Panels.begin()));
    removeChildComponent(panel);
    // Without release, erase would delete the panel the caller is about to receive.
    it->release();
    m_Panels.erase(it);
    RecordWidths();
}

void SHorizontalWindowStrip::HandOverWidth(size_t index)
{
    const int width = m_Panels[index]->getWidth();
    if (index > 0) {
        m_Panels.front()->setSize(m_Panels.front()->getWidth() + width, m_Panels.front()->getHeight());
    } else if (m_Panels.size() > 1) {
        // When the first panel goes, the others share its width in whole pixels: 301 over two
        // gives 150 each, and the odd pixel is left to the next layout pass. When another panel
        // goes, the first takes it all.
        const int share = width / int(m_Panels.size() - 1);
        for (size_t i = 1; i < m_Panels.size(); ++i)
            m_Panels[i]->setSize(m_Panels[i]->getWidth() + share, m_Panels[i]->getHeight());
    }
}

void SHorizontalWindowStrip::RecordWidths()
{
    m_Widths.clear();
    for (const auto& panel : m_Panels)
        m_Widths.push_back(panel->getWidth());
}

void SHorizontalWindowStrip::ApplySavedWidths()
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    if (window == nullptr || (m_Panels.size() != 2 && m_Panels.size() != 3))
        return;
    SWindowLayoutManager& layout = window->GetWindowLayout();
    if (m_Panels.size() == 2) {
        // Of two panels the right one takes the stored middle width while a document is open, and
        // the stored right width otherwise.
        const int w = window->HasCurrentDocument() ? layout.GetUpperMiddleWidth() : layout.GetUpperRightWidth();
        m_pLayout->setItemPosition(1, getWidth() - kBarWidth - w);
    } else {
        // The first panel gets what the other two and both bars leave. At 1000 pixels with right
        // 300 and middle 200, the first bar starts at 500 less two bar widths and the second at
        // 700 less one, leaving exactly 300 on the right.
        const int p = getWidth() - 2 * kBarWidth - layout.GetUpperRightWidth() - layout.GetUpperMiddleWidth();
        m_pLayout->setItemPosition(1, p);
        m_pLayout->setItemPosition(3, p + layout.GetUpperMiddleWidth() + kBarWidth);
    }
    resized();
}

void SHorizontalWindowStrip::SaveLayout()
{
    SWindowLayoutManager* layout = HorizontalStripLayout();
    if (layout == nullptr)
        return;
    layout->SaveNumberWindowsInStrip(unsigned(m_StripIndex), unsigned(m_Panels.size()));
    // A negative position would become a huge number as unsigned, so it is stored as 0.
    for (size_t i = 0; i < m_Panels.size(); ++i)
        layout->SaveWindowPosition(unsigned(i), unsigned(m_StripIndex), unsigned(std::max(0, m_Panels[i]->getX())));
}
