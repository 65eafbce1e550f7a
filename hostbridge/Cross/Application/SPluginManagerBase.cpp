/*
 * Keeps the plug-in connection's state in one registered object and copies that state member by
 * member. The copy constructor builds its bases from the source and then runs the assignment
 * operator, so the list of copied members stands in a single place and a new member has to be
 * added there.
 */
#include "SPluginManagerBase.h"

SPluginManagerBase::SPluginManagerBase()
{
    s_pSubBaseInstance = this;
}

SPluginManagerBase::SPluginManagerBase(const SPluginManagerBase& other)
    : SProjectMessageListener(other), SPluginManagerSubBase(other)
{
    *this = other;
}

SPluginManagerBase& SPluginManagerBase::operator=(const SPluginManagerBase& other)
{
    if (this == &other)
        return *this;
    SProjectMessageListener::operator=(other);
    SPluginManagerSubBase::operator=(other);
    // An atomic cannot be assigned from another atomic, so the value passes through a load and a
    // store.
    m_PluginType.store(other.m_PluginType.load());
    m_ControllerType = other.m_ControllerType;
    m_ActionType = other.m_ActionType;
    m_Flag = other.m_Flag;
    m_UniqueId = other.m_UniqueId;
    m_Duration = other.m_Duration;
    m_bRunning = other.m_bRunning;
    m_DirPath = other.m_DirPath;
    m_ProjectData = other.m_ProjectData;
    m_RenderStatusData = other.m_RenderStatusData;
    m_MarkerData = other.m_MarkerData;
    m_ProjectSendState = other.m_ProjectSendState;
    m_WorkingDir = other.m_WorkingDir;
    m_ProjectName = other.m_ProjectName;
    m_Filename = other.m_Filename;
    m_ErrorCode = other.m_ErrorCode;
    m_bIsUI = other.m_bIsUI;
    m_bStartupError = other.m_bStartupError;
    return *this;
}

SPluginManagerBase::~SPluginManagerBase()
{
    // Destroying an object that is not the registered one leaves the registration of the other in
    // place.
    if (s_pSubBaseInstance == this)
        s_pSubBaseInstance = nullptr;
}
