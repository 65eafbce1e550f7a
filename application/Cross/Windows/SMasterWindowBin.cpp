// The main window's bin panel (panel 1, the "Bin" tab) and the Final Cut Pro
// X import panel (panel 6, made only under that host's platform tag): made
// with the window after the store panel, set up by Init.
#include "SAppInfo.h"
#include "SBinComponent.h"
#include "SFCPXComponent.h"
#include "SLogFile.h"
#include "SMasterWindow.h"
#include "SStoreComponent.h"

void SMasterWindow::CreateBinPanels()
{
    SLogFile::Get()->Log("Main window create bin window");
    SetPanel(kPanelBin, std::make_unique<SBinComponent>());
    if (SAppInfo::Get()->GetPlatformTag() != SString(u"MAC"))
        return;
    SStoreComponent* store = GetStorePanel();
    STempestoController* search = store != nullptr ? &store->GetTempesto() : nullptr;
    SetPanel(kPanelFcpxImport, std::make_unique<SFCPXComponent>(search, [search](const STime& length) {
                 if (search != nullptr)
                     search->SetLength(length);
             }));
}

void SMasterWindow::InitBinPanel()
{
    SLogFile::Get()->Log("Main window init bin window");
    if (SBinComponent* bin = GetBinPanel())
        bin->Init();
}

SBinComponent* SMasterWindow::GetBinPanel() const
{
    return dynamic_cast<SBinComponent*>(GetPanel(kPanelBin));
}
