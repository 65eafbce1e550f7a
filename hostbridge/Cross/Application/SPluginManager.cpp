#include "SPluginManager.h"

#include "SAdobePluginController.h"
#include "SApplicationController.h"
#include "SMessageDialog.h"
#include "STempestoDlg.h"
#include "WHostDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

SPluginManager* SPluginManager::Get()
{
    if (s_pInstance == nullptr)
        s_pInstance = new SPluginManager();
    return s_pInstance;
}

void SPluginManager::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

void SPluginManager::NotifyTempesto()
{
    SApplicationController* application = SApplicationController::Get();
    if (application != nullptr && application->GetTempesto() != nullptr)
        application->GetTempesto()->NotifyPluginAvailability();
}

SPluginManager::SPluginManager() = default;

SPluginManager::~SPluginManager()
{
    // The controller ends its pipe client (joining its thread) before the state it reports to goes.
    m_pAdobe.reset();
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void SPluginManager::CreateCommunication(ePluginControllerType type)
{
    SetControllerType(type);
    if (type != kPluginControllerAdobe)
        return;
    if (m_pAdobe == nullptr)
        m_pAdobe = std::make_unique<SAdobePluginController>();
    if (!m_pAdobe->WaitToConnect(kConnectWaitMs)) {
        SMessageDialog::Get()->ShowMessage(juce::String("Failed to connect to Plug-in!"), juce::String("OK"),
                                           juce::String());
        CloseConnection(GetControllerType());
        return;
    }
    if (!m_pAdobe->GetInitInfo())
        CloseConnection(GetControllerType());
}

void SPluginManager::CloseConnection(ePluginControllerType type)
{
    if (type == kPluginControllerAdobe)
        m_pAdobe.reset();
    SetControllerType(kPluginControllerNone);
}

bool SPluginManager::IsPluginActive()
{
    return GetControllerType() == kPluginControllerAdobe && m_pAdobe != nullptr;
}

bool SPluginManager::OpenProject()
{
    switch (GetPluginType()) {
    case kPlugInPremierePro:
    case kPlugInPremiereElements:
    case kPlugInAfterEffects:
        if (m_pAdobe != nullptr)
            m_pAdobe->OpenProject();
        return true;
    default:
        return true;
    }
}

void SPluginManager::SetRenderVector(double duration, long renderId, SString targetPath, SString projectData)
{
    std::lock_guard lock(m_QueueLock);
    m_Current.duration = duration;
    m_Current.renderId = int32_t(renderId);
    m_Current.targetPath = std::move(targetPath);
    m_Current.projectData = std::move(projectData);
    m_Queue.push_back(m_Current);
}

bool SPluginManager::TakeRenderRequest(SRenderRequest& request)
{
    std::lock_guard lock(m_QueueLock);
    if (m_Queue.empty())
        return false;
    request = std::move(m_Queue.front());
    m_Queue.pop_front();
    return true;
}

size_t SPluginManager::GetRenderQueueSize() const
{
    std::lock_guard lock(m_QueueLock);
    return m_Queue.size();
}

SRenderRequest SPluginManager::GetCurrentRenderRequest() const
{
    std::lock_guard lock(m_QueueLock);
    return m_Current;
}

void SPluginManager::FinalRelease(long)
{
    switch (GetPluginType()) {
    case kPlugInPremierePro:
    case kPlugInPremiereElements:
    case kPlugInAfterEffects:
        m_pAdobe.reset();
        break;
    default:
        break;
    }
}

void SPluginManager::BringPluginWindowToTop()
{
    WHostDialog::BringToFront({SString(u"Avid Studio"), SString(u"Pinnacle Studio")});
}

bool SPluginManager::OnSendCancelToAdobe()
{
    if (m_pAdobe != nullptr) {
        m_pAdobe->SendDisconnectToPlugin(true);
        CloseConnection(GetControllerType());
    }
    return true;
}
