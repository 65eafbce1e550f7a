// The main window's store panel and its Store & Bin tabs: made with the
// window, set up by Init, and the status bar laid over the tab bar.
#include "SMasterWindow.h"

#include "SLogFile.h"
#include "SStatusBarComponent.h"
#include "SStoreBinTabComponent.h"
#include "SStoreComponent.h"
#include "SStorePreviewComponent.h"

void SMasterWindow::CreateStorePanels()
{
    SLogFile::Get()->Log("Main window create store window");
    SetPanel(kPanelStore, std::make_unique<SStoreComponent>());
    SetPanel(kPanelStorePreview, std::make_unique<SStorePreviewComponent>());
}

void SMasterWindow::CreateStoreBinTabs()
{
    SLogFile::Get()->Log("Main window create store bin tab");
    m_pStoreBinTabs =
        std::make_unique<SStoreBinTabComponent>(GetPanel(kPanelStore), GetPanel(kPanelBin), m_pStatusBar.get());
}

void SMasterWindow::InitStorePanels()
{
    SLogFile::Get()->Log("Main window init store window");
    if (SStoreComponent* store = GetStorePanel())
        store->Initialize();
}

SStoreComponent* SMasterWindow::GetStorePanel() const
{
    return dynamic_cast<SStoreComponent*>(GetPanel(kPanelStore));
}

void SMasterWindow::ShowBinTab()
{
    if (m_pStoreBinTabs != nullptr && m_pStoreBinTabs->GetTabs() != nullptr)
        m_pStoreBinTabs->GetTabs()->setCurrentTabIndex(SStoreBinTabComponent::kTabBin);
}
