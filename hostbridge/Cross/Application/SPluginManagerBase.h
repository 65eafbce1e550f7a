// SPluginManagerBase: the state of the current connection with a video
// editor's plug-in, shared by the plug-in manager and the host controllers:
// which host controller is active and which plug-in is connected, whether a
// connection runs, the texts and numbers of the Studio exchange, the wanted
// duration, the last error code, and whether the plug-in asked for the
// program's user interface.
//
// It is the process's SPluginManagerSubBase: the constructor registers it and
// the destructor clears the registration, so that the services reach it
// through SPluginManagerSubBase::GetExistingInstance.
//
// Threads: the interface thread. The plug-in type is atomic, because a Studio
// request on its pipe thread may set it.
#pragma once

#include "SPluginManagerSubBase.h"
#include "SProjectMessageListener.h"
#include "SString.h"

#include <atomic>

class SPluginManagerBase : public SProjectMessageListener, public SPluginManagerSubBase {
public:
    SPluginManagerBase();
    SPluginManagerBase(const SPluginManagerBase& other);
    SPluginManagerBase& operator=(const SPluginManagerBase& other);
    ~SPluginManagerBase() override;

    virtual ePluginControllerType GetControllerType() { return m_ControllerType; }
    virtual bool Init() = 0;
    virtual bool Render() = 0;
    virtual void GetRenderStatus(long renderId) = 0;
    virtual bool OpenProject() = 0;
    virtual void SetProjectDuration() = 0;
    virtual void SetRenderVector(double duration, long renderId, SString targetPath, SString projectData) = 0;
    virtual void FinalRelease(long renderId) = 0;

    ePlugInType GetPluginType() override { return m_PluginType.load(); }
    void SetPluginType(ePlugInType type) override { m_PluginType.store(type); }
    void SetRunningState(bool running) override { m_bRunning = running; }
    bool IsRunning() const override { return m_bRunning; }

    long GetActionType() const { return m_ActionType; }
    void SetActionType(long value) { m_ActionType = value; }
    long GetFlag() const { return m_Flag; }
    void SetFlag(long value) { m_Flag = value; }
    long GetUniqueID() const { return m_UniqueId; }
    void SetUniqueID(long value) { m_UniqueId = value; }
    double GetDuration() const { return m_Duration; }
    void SetDuration(double seconds) { m_Duration = seconds; }
    long GetErrorCode() const { return m_ErrorCode; }
    void SetErrorCode(long code) { m_ErrorCode = code; }
    bool GetIsUI() const { return m_bIsUI; }
    void SetIsUI(bool value) { m_bIsUI = value; }
    bool IsStartupError() const { return m_bStartupError; }
    void SetStartupError(bool value) { m_bStartupError = value; }

    SString GetDirPath() const { return m_DirPath; }
    void SetDirPath(SString text) { m_DirPath = std::move(text); }
    SString GetProjectData() const { return m_ProjectData; }
    void SetProjectData(SString text) { m_ProjectData = std::move(text); }
    SString GetRenderStatusData() const { return m_RenderStatusData; }
    void SetRenderStatusData(SString text) { m_RenderStatusData = std::move(text); }
    SString GetMarkerData() const { return m_MarkerData; }
    void SetMarkerData(SString text) { m_MarkerData = std::move(text); }
    SString GetProjectSendState() const { return m_ProjectSendState; }
    void SetProjectSendState(SString text) { m_ProjectSendState = std::move(text); }
    SString GetWorkingDir() const { return m_WorkingDir; }
    void SetWorkingDir(SString text) { m_WorkingDir = std::move(text); }
    SString GetProjectName() const { return m_ProjectName; }
    void SetProjectName(SString text) { m_ProjectName = std::move(text); }
    SString GetFilename() const { return m_Filename; }
    void SetFilename(SString text) { m_Filename = std::move(text); }

protected:
    // The controller type is recorded by the manager when it makes a connection.
    void SetControllerType(ePluginControllerType type) { m_ControllerType = type; }

private:
    std::atomic<ePlugInType> m_PluginType{kPlugInNone};
    ePluginControllerType m_ControllerType = kPluginControllerNone;
    long m_ActionType = 0;
    long m_Flag = 0;
    long m_UniqueId = 0;
    double m_Duration = 0;
    bool m_bRunning = false;
    SString m_DirPath;
    SString m_ProjectData;
    SString m_RenderStatusData;
    SString m_MarkerData;
    SString m_ProjectSendState{u"Wait"};
    SString m_WorkingDir;
    SString m_ProjectName;
    SString m_Filename;
    long m_ErrorCode = 0;
    bool m_bIsUI = false;
    bool m_bStartupError = false;
};
