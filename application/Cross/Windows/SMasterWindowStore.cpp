// The main window's store panel and its Store & Bin tabs, with the status
// bar laid over the tab bar.
#include "SMasterWindow.h"

#include "SLogFile.h"
#include "SStatusBarComponent.h"
#include "SStoreBinTabComponent.h"
#include "SStoreComponent.h"
#include "SStorePreviewComponent.h"

SStoreComponent* SMasterWindow::GetStorePanel() const
{
    return dynamic_cast<SStoreComponent*>(GetPanel(kPanelStore));
}

void SMasterWindow::ShowBinTab()
{
    if (m_pStoreBinTabs != nullptr && m_pStoreBinTabs->GetTabs() != nullptr)
        m_pStoreBinTabs->GetTabs()->setCurrentTabIndex(SStoreBinTabComponent::kTabBin);
}
