// The main window's bin panel (panel 1, the "Bin" tab) and the Final Cut Pro
// X import panel (panel 6, made only under that host's platform tag): made
// with the window after the store panel, set up by Init.
#include "SAppInfo.h"
#include "SBinComponent.h"
#include "SFCPXComponent.h"
#include "SFileChooser.h"
#include "SLogFile.h"
#include "SMasterWindow.h"
#include "SSoundFileMgr.h"
#include "SStoreComponent.h"

namespace {
// The chooser through which the sound-file manager lets the user pick audio
// files to import; it lives as long as the program.
SFileChooser& MasterWindowBinChooser()
{
    static SFileChooser s_MasterWindowBinChooser;
    return s_MasterWindowBinChooser;
}
} // namespace

void SMasterWindow::CreateBinPanels()
{
    SLogFile::Get()->Log("Main window create bin window");
    SetPanel(kPanelBin, std::make_unique<SBinComponent>());
    // "Add File" and "Import Audio..." ask through the manager.
    if (SSoundFileMgr* files = SSoundFileMgr::Get())
        files->SetFileChooser(&MasterWindowBinChooser());
}

void SMasterWindow::CreateFcpxPanel()
{
    if (SAppInfo::Get()->GetPlatformTag() != SString(u"MAC"))
        return;
    // The markers chosen set the length of the cue the store panel auditions,
    // through the panel's own length rules.
    SStoreComponent* store = GetStorePanel();
    STempestoController* search = store != nullptr ? &store->GetTempesto() : nullptr;
    SetPanel(kPanelFcpxImport, std::make_unique<SFCPXComponent>(search, [store](const STime& length) {
                 if (store != nullptr)
                     store->ApplyLength(length);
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
