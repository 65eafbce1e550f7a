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

// Sends through the host's controller; once the host has the music, the
// connection closes and so does the document sent (the question about its
// changes may keep it). A failed send closes nothing.
template <typename Controller, typename Base>
bool MasterHostSend(SMasterWindow& window, Controller* controller, bool (Base::*send)(), ePluginControllerType type)
{
    if (controller == nullptr)
        return false;
    SJuceTimelineView* sent = MasterHostSentDocument(window);
    if (!(controller->*send)())
        return false;
    SPluginManager::Get()->CloseConnection(type);
    if (const int index = window.IndexOfDocument(sent); sent != nullptr && index >= 0)
        window.CloseDocument(index, false);
    return true;
}

} // namespace

bool SMasterWindow::SendToAdobeHost()
{
    return MasterHostSend(*this, SPluginManager::Get()->GetAdobePluginController(),
                          &SAdobePluginControllerBase::SendToAdobe, kPluginControllerAdobe);
}

bool SMasterWindow::SendToVegasHost()
{
    return MasterHostSend(*this, SPluginManager::Get()->GetSonyVegasPluginController(),
                          &SSonyVegasPluginControllerBase::SendToPlugin, kPluginControllerVegas);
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
    if (manager->GetPinnacleController() != nullptr)
        SBroadcast::Get()->BroadcastGlobal(kMsgCancelToAvidStudio, nullptr, nullptr);
}
