/*
 * Keeps track of the connected video editor and routes the program's requests to that editor's
 * controller. CreateCommunication records the controller type and opens the connection; the Studio
 * controller follows later, in Init or OpenProject, while the other two are made at once. Two
 * values steer the calls: the controller type says which connection is open, the plug-in type
 * which host is served, and either can be set while the controller pointer is still null, so calls
 * check the pointer too. Render requests pass through a locked queue.
 */
#include "SPluginManager.h"

#include "ExtMusicGenWire.h"
#include "SAdobePluginController.h"
#include "SApplicationController.h"
#include "SLocation.h"
#include "SMessageDialog.h"
#include "SSonyVegasPluginController.h"
#include "STempestoDlg.h"
#include "WAvidStudioPluginController.h"
#include "WHostDialog.h"

#include <algorithm>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

SPluginManager* SPluginManager::Get()
{
    // Creation takes no lock, so the first call has to come before other threads ask for the
    // instance.
    if (s_pInstance == nullptr)
        s_pInstance = new SPluginManager();
    return s_pInstance;
}

void SPluginManager::Destroy()
{
    // The Studio exchange's thread reaches the manager: it ends first.
    WAvidStudioPluginController::StopCommunication();
    // Deleting null does nothing, so a call without an instance only stops the Studio exchange.
    delete s_pInstance;
    s_pInstance = nullptr;
}

void SPluginManager::NotifyTempesto()
{
    SApplicationController* application = SApplicationController::Get();
    if (application != nullptr && application->GetTempesto() != nullptr)
        application->GetTempesto()->NotifyPluginAvailability();
}

void SPluginManager::EndPluginState()
{
    // The type is reset before the window is told, so a window that asks the manager in response
    // already sees no plug-in. The window is told even when there is no manager.
    if (s_pInstance != nullptr)
        s_pInstance->SetPluginType(kPlugInNone);
    NotifyTempesto();
}

SString SPluginManager::DocumentsFolder()
{
    SString folder = SLocation::Get()->GetFolder(kFolderDocuments).GetPath();
    // The fallback also guarantees a non-empty string, which back() below requires. A home of
    // /Users/me yields /Users/me/, while the last resort / already ends in a slash and stays as it
    // is.
    if (folder.IsEmpty()) {
        const char* home = std::getenv("HOME");
        folder = SString::FromUTF8(home != nullptr && *home != '\0' ? home : "/");
    }
    if (folder.Str().back() != u'/')
        folder += u"/";
    return folder;
}

SPluginManager::SPluginManager() = default;

SPluginManager::~SPluginManager()
{
    // The controller ends its pipe client (joining its thread) before the state it reports to goes.
    m_pStudio.reset();
    m_pAdobe.reset();
    m_pVegas.reset();
    // Cleared only after the controllers are gone, so anything they call while ending still finds
    // the manager. The comparison matters because the constructor is public: destroying another
    // object must not clear the shared pointer.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

namespace {

// Waits for the host's pipe and asks for its init record; false (after
// telling the user when the pipe never came) when the connection must close.
template <typename Controller> bool PluginManagerConnect(Controller& controller)
{
    if (!controller.WaitToConnect(SPluginManager::kConnectWaitMs)) {
        SMessageDialog::Get()->ShowMessage(juce::String("Failed to connect to Plug-in!"), juce::String("OK"),
                                           juce::String());
        return false;
    }
    return controller.GetInitInfo();
}

} // namespace

void SPluginManager::CreateCommunication(ePluginControllerType type)
{
    SetControllerType(type);
    bool connected = true;
    if (type == kPluginControllerStudio) {
        // The Studio controller itself is made by Init or OpenProject, once the pipe is connected.
        SetPluginType(kPlugInStudio);
        // Set before the exchange starts; set afterwards, it could overwrite a state the exchange
        // had already reported.
        SetProjectSendState(u"Wait");
        WAvidStudioPluginController::CreateCommunication();
    } else if (type == kPluginControllerAdobe) {
        // An existing controller is kept and connected again, so pointers handed out by
        // GetAdobePluginController stay valid.
        if (m_pAdobe == nullptr)
            m_pAdobe = std::make_unique<SAdobePluginController>();
        connected = PluginManagerConnect(*m_pAdobe);
    } else if (type == kPluginControllerVegas) {
        if (m_pVegas == nullptr)
            m_pVegas = std::make_unique<SSonyVegasPluginController>();
        connected = PluginManagerConnect(*m_pVegas);
    }
    // The Studio branch never gets here with a failure: it starts its exchange without waiting,
    // and connected stays true.
    if (!connected)
        CloseConnection(GetControllerType());
}

void SPluginManager::CloseConnection(ePluginControllerType type)
{
    if (type == kPluginControllerStudio)
        m_pStudio.reset();
    else if (type == kPluginControllerAdobe)
        m_pAdobe.reset();
    else if (type == kPluginControllerVegas)
        m_pVegas.reset();
    // Cleared whatever type was passed, even when no controller existed. The plug-in type is left
    // alone here; EndPluginState resets that one.
    SetControllerType(kPluginControllerNone);
}

bool SPluginManager::IsPluginActive()
{
    // For Studio a controller is not enough, since it can exist while the exchange is not running;
    // for the other hosts its existence decides.
    if (GetControllerType() == kPluginControllerStudio && m_pStudio != nullptr)
        return IsRunning();
    return (GetControllerType() == kPluginControllerAdobe && m_pAdobe != nullptr) ||
           (GetControllerType() == kPluginControllerVegas && m_pVegas != nullptr);
}

bool SPluginManager::Init()
{
    if (GetPluginType() != kPlugInStudio)
        return true;
    // The outcome is carried by the action type, not the return value, which is true in both
    // cases.
    if (WAvidStudioPluginController::IsConnected()) {
        if (m_pStudio == nullptr)
            m_pStudio = std::make_unique<WAvidStudioPluginController>();
        SetActionType(kActionReplyOK);
    } else {
        SetActionType(kActionReplyErrorCode);
    }
    return true;
}

bool SPluginManager::Render()
{
    // The plug-in type becomes Studio in CreateCommunication, before the controller is made, so
    // both conditions are needed here and in the similar calls below.
    return GetPluginType() == kPlugInStudio && m_pStudio != nullptr && m_pStudio->Render();
}

void SPluginManager::GetRenderStatus(long renderId)
{
    if (GetPluginType() == kPlugInStudio && m_pStudio != nullptr)
        SetRenderStatusData(m_pStudio->GetRenderStatus(renderId));
}

void SPluginManager::SetProjectDuration()
{
    if (GetPluginType() == kPlugInStudio && m_pStudio != nullptr)
        m_pStudio->SetProjectDuration();
}

bool SPluginManager::OnSendProjectToAvidStudio(uint32_t source)
{
    if (GetPluginType() != kPlugInStudio || m_pStudio == nullptr)
        return false;
    // The returned text serves as both result and new state: empty means nothing was sent, and the
    // previous state, such as Wait, remains.
    SString sent = m_pStudio->SendProjectData(source);
    if (sent.IsEmpty())
        return false;
    SetProjectSendState(std::move(sent));
    BringPluginWindowToTop();
    return true;
}

bool SPluginManager::OnCancelToAvidStudio()
{
    if (GetPluginType() == kPlugInStudio && m_pStudio != nullptr) {
        m_pStudio->CancelToAvidStudio();
        BringPluginWindowToTop();
    }
    return true;
}

bool SPluginManager::OpenProject()
{
    switch (GetPluginType()) {
    case kPlugInStudio: {
        // Covers a request to open a project that arrives before Init has made the controller.
        // Without a connection the pointer stays null and the reply becomes an error.
        if (m_pStudio == nullptr && WAvidStudioPluginController::IsConnected())
            m_pStudio = std::make_unique<WAvidStudioPluginController>();
        const bool opened = m_pStudio != nullptr && m_pStudio->OpenProject();
        if (!opened)
            SetActionType(kActionReplyErrorCode);
        return opened;
    }
    // These three hosts share one controller. Its absence is not reported as a failure, unlike in
    // the Studio case.
    case kPlugInPremierePro:
    case kPlugInPremiereElements:
    case kPlugInAfterEffects:
        if (m_pAdobe != nullptr)
            m_pAdobe->OpenProject();
        return true;
    case kPlugInVegas:
        if (m_pVegas != nullptr)
            m_pVegas->OpenProject();
        return true;
    default:
        return true;
    }
}

void SPluginManager::SetRenderVector(double duration, long renderId, SString targetPath, SString projectData)
{
    // The current request is filled and copied into the queue under one lock, so a reader on
    // another thread cannot see half of it.
    std::lock_guard lock(m_QueueLock);
    m_Current.duration = duration;
    m_Current.renderId = int32_t(renderId);
    m_Current.targetPath = std::move(targetPath);
    m_Current.projectData = std::move(projectData);
    // Taken with the request: the flag of a later request must not change a record that waits.
    m_Current.isUI = GetIsUI();
    m_Queue.push_back(m_Current);
}

bool SPluginManager::TakeRenderRequest(SRenderRequest& request)
{
    std::lock_guard lock(m_QueueLock);
    if (m_Queue.empty())
        return false;
    // Requests leave in the order they came. The front is moved out before it is popped, which
    // spares copying the project text.
    request = std::move(m_Queue.front());
    m_Queue.pop_front();
    return true;
}

bool SPluginManager::IsRenderQueued(long renderId) const
{
    std::lock_guard lock(m_QueueLock);
    // The id is narrowed to 32 bits just as SetRenderVector stored it; comparing the full long
    // could miss a request that is waiting.
    return std::any_of(m_Queue.begin(), m_Queue.end(),
                       [renderId](const SRenderRequest& request) { return request.renderId == int32_t(renderId); });
}

size_t SPluginManager::GetRenderQueueSize() const
{
    std::lock_guard lock(m_QueueLock);
    return m_Queue.size();
}

SRenderRequest SPluginManager::GetCurrentRenderRequest() const
{
    std::lock_guard lock(m_QueueLock);
    // A copy of the request set last, which is not necessarily the one taken last, and it remains
    // after the queue has been emptied.
    return m_Current;
}

void SPluginManager::FinalRelease(long renderId)
{
    switch (GetPluginType()) {
    case kPlugInStudio:
        if (m_pStudio != nullptr)
            m_pStudio->FinalRelease(renderId);
        break;
    case kPlugInPremierePro:
    case kPlugInPremiereElements:
    case kPlugInAfterEffects:
        // The controller type is not reset, so IsPluginActive turns false through the null pointer
        // alone, and CreateCommunication makes a new controller next time.
        m_pAdobe.reset();
        break;
    case kPlugInVegas:
        m_pVegas.reset();
        break;
    default:
        break;
    }
}

void SPluginManager::BringPluginWindowToTop()
{
    WHostDialog::BringToFront({SString(u"Avid Studio"), SString(u"Pinnacle Studio")});
}

bool SPluginManager::OnSendToAdobe()
{
    // Only the controller is checked, not the plug-in type, so the music can be sent as long as
    // the controller exists.
    return m_pAdobe != nullptr && m_pAdobe->SendToAdobeTempesto();
}

bool SPluginManager::OnSendToVegas()
{
    return m_pVegas != nullptr && m_pVegas->SendToPluginFromTempesto();
}

bool SPluginManager::OnSendCancelToAdobe()
{
    if (m_pAdobe != nullptr) {
        // The host is told first, because CloseConnection destroys the controller that carries the
        // message.
        m_pAdobe->SendDisconnectToPlugin(true);
        CloseConnection(GetControllerType());
    }
    return true;
}

bool SPluginManager::OnSendCancelToVegas()
{
    // As for Adobe, a cancel with no controller has nothing to do and still counts as handled.
    if (m_pVegas != nullptr) {
        m_pVegas->SendDisconnectToPlugin(true);
        CloseConnection(GetControllerType());
    }
    return true;
}
