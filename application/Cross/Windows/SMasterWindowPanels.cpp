// The main window's panels, made in the order its construction announces them in the debug log (a start that
// hangs shows where), and the store panel's keyboard focus at the end of Init.
#include "SMasterWindow.h"

#include "SLogFile.h"
#include "SMarkersComponent.h"
#include "SPrefsDialog.h"
#include "SStatusBarComponent.h"
#include "SStoreBinTabComponent.h"
#include "SStoreComponent.h"
#include "SStorePreviewComponent.h"
#include "SStorePreviewTimelineTabComponent.h"
#include "SUpdateDialog.h"
#include "SVUMeterComponent.h"
#include "SVideoComponent.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Each line goes to the log before the step it names, so the last line of a log that stops short
// names the step that did not finish.
void PanelsLog(const char* text)
{
    SLogFile::Get()->Log(text);
}

// The addresses as "%#x" writes them, one after the other: "0x..." each, "0" for none.
void PanelsLogAddresses(std::initializer_list<const void*> addresses)
{
    std::string line;
    for (const void* address : addresses) {
        char text[32];
        // The # flag puts 0x before any value but zero, so a null pointer comes out as a bare 0.
        // Sixteen hex digits, the prefix and the end mark take 19 characters, well inside the 32.
        std::snprintf(text, sizeof(text), "%#llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
        if (!line.empty())
            line += ' ';
        line += text;
    }
    PanelsLog(line.c_str());
}

} // namespace

// Runs in two parts: 0 makes the dialogs and the status bar and returns, any other value makes the
// panels and then the tabs around them. Part 0 has to come first, because the Store & Bin tabs
// take the status bar made there; without it they get null and lay no bar over the tabs.
void SMasterWindow::CreatePanels(int part)
{
    if (part == 0) {
        PanelsLog("Main window create update dilaog");
        m_pUpdateDialog = std::make_unique<SUpdateDialog>();
        PanelsLog("Main window create prefs dialog");
        m_pPrefsDialog = std::make_unique<SPrefsDialog>();
        PanelsLog("Main window create status bar");
        m_pStatusBar = std::make_unique<SStatusBarComponent>();
        return;
    }

    PanelsLog("Main window create store window");
    SetPanel(kPanelStore, std::make_unique<SStoreComponent>());
    CreateBinPanels();
    PanelsLog("Main window create inspector window");
    CreateInspector();
    PanelsLog("Main window create markers window");
    SetPanel(kPanelMarkers, std::make_unique<SMarkersComponent>());
    PanelsLog("Main window create video window");
    SetPanel(kPanelVideo, std::make_unique<SVideoComponent>(this));
    PanelsLog("Main window create fcpx window");
    CreateFcpxPanel();
    PanelsLog("Main window create preview window");
    SetPanel(kPanelStorePreview, std::make_unique<SStorePreviewComponent>());
    PanelsLog("Main window create vu meter window");
    SetPanel(kPanelVUMeter, std::make_unique<SVUMeterComponent>());
    // Read back through GetPanel rather than from the new objects, so a slot that stayed empty
    // shows in the log as 0.
    PanelsLogAddresses({m_pStatusBar.get(), GetPanel(kPanelStore), GetPanel(kPanelBin), GetPanel(kPanelInspector),
                        GetPanel(kPanelMarkers)});
    PanelsLogAddresses(
        {GetPanel(kPanelVideo), GetPanel(kPanelFcpxImport), GetPanel(kPanelStorePreview), GetPanel(kPanelVUMeter)});

    PanelsLog("Main window create store bin tab");
    // The tabs only borrow the store and bin panels: they are added as contents the tabs do not
    // delete, and the panel list keeps them. Both slots must be filled by now, since the pointers
    // are read once, here.
    m_pStoreBinTabs =
        std::make_unique<SStoreBinTabComponent>(GetPanel(kPanelStore), GetPanel(kPanelBin), m_pStatusBar.get());
    PanelsLog("Main window create store preview tab");
    m_pPreviewTabs = std::make_unique<SStorePreviewTimelineTabComponent>(GetPanel(kPanelStorePreview));
    PanelsLogAddresses({m_pStoreBinTabs.get(), m_pPreviewTabs.get()});
}

// Second stage, for panels that CreatePanels has already made. A missing store panel is skipped,
// not treated as an error.
void SMasterWindow::InitPanels()
{
    PanelsLog("Main window init store window");
    if (SStoreComponent* store = GetStorePanel())
        store->Initialize();
    InitBinPanel();
    PanelsLog("Main window init markers window");
    PanelsLog("Main window init inspector window");
    PanelsLog("Main window init store preview window");
    PanelsLog("Main window init vu meter window");
    PanelsLog("Main window set store to focus ");
    // Comes last, so that no earlier step of this method can take the focus away from the store
    // again.
    if (SStoreComponent* store = GetStorePanel())
        store->grabKeyboardFocus();
}
