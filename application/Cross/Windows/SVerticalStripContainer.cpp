/*
 * Builds and lays out three stacked pieces below a menu bar: an upper strip, a splitter bar and a
 * lower strip. A single layout manager holds their heights as items 0, 1 and 2, and resized()
 * passes the components in that same order. The constructor turns the saved boundary into the
 * layout's preferred heights, and the destructor writes the current boundary back.
 */
#include "SVerticalStripContainer.h"

#include "SControlBar.h"
#include "SHorizontalWindowStrip.h"
#include "SMainMenuModel.h"
#include "SMasterWindow.h"
#include "SWindowLayoutManager.h"

#include <algorithm>

SVerticalStripContainer::SVerticalStripContainer(int width, int height)
    : m_pLayout(std::make_unique<juce::StretchableLayoutManager>())
{
    SMasterWindow* window = SMasterWindow::GetMainWindow();
    SWindowLayoutManager* layout = window ? &window->GetWindowLayout() : nullptr;
    int upperMin = 330, upperMax = 3000, lowerMin = 200, lowerMax = 3000;
    // Without a main window the defaults stand in: a boundary of 0, raised by the clamp further
    // down, the height passed in, and one window per strip.
    int position = layout ? layout->GetHorizontalStripPosition(1) : 0;
    const int savedHeight = layout ? layout->GetMasterWindowHeight() : height;
    const int upperCount = layout ? layout->GetNumberWindowsInStrip(0) : 1;
    const int lowerCount = layout ? layout->GetNumberWindowsInStrip(1) : 1;
    if (layout) {
        layout->GetPanelMinMaxHeight(0, upperMin, upperMax);
        layout->GetPanelMinMaxHeight(1, lowerMin, lowerMax);
    }
    // A stored boundary outside the strips' limits is held within them.
    // Positions count from the top of the strips, below the menu bar.
    position = std::clamp(position, upperMin + 44, std::max(upperMin + 44, savedHeight - lowerMin));
    // The strips share the height below the menu bar.
    const int lowerHeight = std::max(lowerMin, savedHeight - kMenuBarHeight - position);

    if (window != nullptr)
        m_MenuBar.setModel(window->GetMenuModel());
    addAndMakeVisible(m_MenuBar);

    // Preferred heights are in pixels. With a saved boundary of 0, a saved height of 900 and the
    // default limits, the boundary becomes 374, the upper strip 330 and the lower 900 - 20 - 374 =
    // 506; 20 + 330 + 44 + 506 gives 900 again.
    m_pLayout->setItemLayout(0, upperMin, upperMax, position - 44);
    m_pLayout->setItemLayout(1, 44, 44, 44);
    m_pLayout->setItemLayout(2, lowerMin, lowerMax, lowerHeight);

    m_pUpper = std::make_unique<SHorizontalWindowStrip>(0, kMenuBarHeight, width, position - 44, upperCount, 0);
    addAndMakeVisible(*m_pUpper);
    m_pControlBar = std::make_unique<SControlBar>(m_pLayout.get(), 1);
    addAndMakeVisible(*m_pControlBar);
    m_pLower = std::make_unique<SHorizontalWindowStrip>(0, position, width, lowerHeight, lowerCount, 1);
    addAndMakeVisible(*m_pLower);
    // Comes last because the size change calls resized(), which hands all three components to the
    // layout.
    setBounds(0, 0, width, height);
}

SVerticalStripContainer::~SVerticalStripContainer()
{
    SetStatusBar(nullptr);
    m_MenuBar.setModel(nullptr);
    if (SMasterWindow* window = SMasterWindow::GetMainWindow()) {
        SWindowLayoutManager& layout = window->GetWindowLayout();
        // Must run before the layout is released below. Item 2 starts after the upper strip and
        // the bar, so 330 + 44 is saved as 374, the same measure the constructor reads.
        layout.SaveNumberHorizontalStrips(2);
        layout.SaveHorizontalStripPosition(0, unsigned(std::max(0, m_pLayout->getItemCurrentPosition(0))));
        layout.SaveHorizontalStripPosition(1, unsigned(std::max(0, m_pLayout->getItemCurrentPosition(2))));
    }
    m_pLayout.reset();
    m_pLower.reset();
    m_pControlBar.reset();
    m_pUpper.reset();
}

SHorizontalWindowStrip* SVerticalStripContainer::GetStrip(int number) const
{
    return number == 0 ? m_pUpper.get() : number == 1 ? m_pLower.get() : nullptr;
}

void SVerticalStripContainer::resized()
{
    m_MenuBar.setBounds(0, 0, getWidth(), kMenuBarHeight);
    juce::Component* items[] = {m_pUpper.get(), m_pControlBar.get(), m_pLower.get()};
    m_pLayout->layOutComponents(items, 3, 0, kMenuBarHeight, getWidth(), getHeight() - kMenuBarHeight, true, true);
    if (m_pStatusBar != nullptr && m_pControlBar != nullptr) {
        const auto bar = m_pControlBar->getBounds();
        m_pStatusBar->setBounds(bar.getRight() - m_pStatusBar->getWidth(),
                                bar.getCentreY() - m_pStatusBar->getHeight() / 2, m_pStatusBar->getWidth(),
                                m_pStatusBar->getHeight());
        m_pStatusBar->toFront(false);
    }
}

void SVerticalStripContainer::SetStatusBar(juce::Component* statusBar)
{
    if (m_pStatusBar != nullptr)
        removeChildComponent(m_pStatusBar.getComponent());
    m_pStatusBar = statusBar;
    if (statusBar != nullptr) {
        addAndMakeVisible(statusBar);
        // Adding a child does not place it, so the layout runs again to put it over the control
        // bar.
        resized();
    }
}
