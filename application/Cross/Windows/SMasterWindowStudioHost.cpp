// The main window's send to the Studio host.
#include "SMasterWindow.h"

#include "SApplicationController.h"
#include "SJuceTimelineView.h"
#include "SPluginManager.h"

bool SMasterWindow::SendToStudioHost()
{
    // The document sent is the active one, whichever tab ("Clip Preview" included) is selected.
    SApplicationController* application = SApplicationController::Get();
    SProjectController* active = application != nullptr ? application->GetActiveProject() : nullptr;
    SJuceTimelineView* sent = nullptr;
    for (int i = 0; i < GetNumDocuments() && active != nullptr; ++i)
        if (static_cast<SProjectController*>(&GetDocument(i)->GetProjectController()) == active)
            sent = GetDocument(i);
    if (!SPluginManager::Get()->OnSendProjectToAvidStudio(1))
        return false;
    if (sent != nullptr) {
        const int index = IndexOfDocument(sent);
        if (index >= 0)
            CloseDocument(index, false);
    }
    return true;
}
