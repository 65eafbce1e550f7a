// The main window's sends to the video editors' plug-ins and the cancel of a
// plug-in operation.
#include "SMasterWindow.h"

#include "SAdobePluginController.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SBroadcastMessage.h"
#include "SJuceTimelineView.h"
#include "SPluginManager.h"
#include "SSonyVegasPluginController.h"

namespace {

// The document tab whose project a send exports: the active project's when
// it holds music (the send exports it), none otherwise (the music-search
// window's project is sent).
SJuceTimelineView* MasterHostSentDocument(const SMasterWindow& window)
{
    SApplicationController* application = SApplicationController::Get();
    if (application == nullptr || !SAdobePluginControllerBase::TimelineProject())
        return nullptr;
    for (int index = 0; index < window.GetNumDocuments(); ++index) {
        SJuceTimelineView* view = window.GetDocument(index);
        if (static_cast<SProjectController*>(&view->GetProjectController()) == application->GetActiveProject())
            return view;
    }
    return nullptr;
}

} // namespace

bool SMasterWindow::SendToAdobeHost()
{
    SPluginManager* manager = SPluginManager::Get();
    SAdobePluginController* adobe = manager->GetAdobePluginController();
    if (adobe == nullptr)
        return false;
    SJuceTimelineView* sent = MasterHostSentDocument(*this);
    if (!adobe->SendToAdobe())
        return false;
    manager->CloseConnection(kPluginControllerAdobe);
    // The question may keep it; the music is with the host either way.
    if (const int index = IndexOfDocument(sent); sent != nullptr && index >= 0)
        CloseDocument(index, false);
    return true;
}

bool SMasterWindow::SendToVegasHost()
{
    SPluginManager* manager = SPluginManager::Get();
    SSonyVegasPluginController* vegas = manager->GetSonyVegasPluginController();
    if (vegas == nullptr)
        return false;
    SJuceTimelineView* sent = MasterHostSentDocument(*this);
    if (!vegas->SendToPlugin())
        return false;
    manager->CloseConnection(kPluginControllerVegas);
    if (const int index = IndexOfDocument(sent); sent != nullptr && index >= 0)
        CloseDocument(index, false);
    return true;
}

void SMasterWindow::BroadcastPluginHostStates()
{
    if (!SPluginManager::IsInstance())
        return;
    SPluginManager* manager = SPluginManager::Get();
    if (manager->GetAdobePluginController() != nullptr)
        SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToAdobe, nullptr, nullptr);
    if (manager->GetSonyVegasPluginController() != nullptr)
        SBroadcast::Get()->BroadcastGlobal(kMsgSendCancelToVegas, nullptr, nullptr);
}
