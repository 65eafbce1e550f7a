// SPluginManagerSubBase: the interface through which the services and the
// interface components reach the host plug-in manager, which only the host
// plug-in bridge creates.
//
// The deriving manager stores itself in s_pSubBaseInstance; GetExistingInstance
// returns it and never creates one. The defaults report no active plug-in.
// Threads: the interface thread; the pointer is plain.
#pragma once

#include <cstdint>

// The host of the current plug-in connection.
enum ePlugInType : int32_t {
    kPlugInNone = 0,
    kPlugInFinalCutPro = 1,
    kPlugInStudio = 2,
    kPlugInPremierePro = 3,
    kPlugInPremiereElements = 4,
    kPlugInAfterEffects = 5,
    kPlugInFinalCutProX = 6,
    kPlugInVegas = 7
};

// Which connection to make.
enum ePluginControllerType : int32_t {
    kPluginControllerNone = 0,
    kPluginControllerStudio = 1,
    kPluginControllerAdobe = 2,
    kPluginControllerNoController = 3,
    kPluginControllerVegas = 4
};

class SPluginManagerSubBase {
public:
    SPluginManagerSubBase(const SPluginManagerSubBase& other) = default;
    SPluginManagerSubBase& operator=(const SPluginManagerSubBase& other) = default;

    static SPluginManagerSubBase* GetExistingInstance() { return s_pSubBaseInstance; }

    virtual void CreateCommunication(ePluginControllerType type) = 0;
    virtual void CloseConnection(ePluginControllerType type) = 0;
    virtual ePlugInType GetPluginType() = 0;
    virtual void SetPluginType(ePlugInType type) = 0;
    virtual void SetRunningState(bool running) = 0;
    virtual bool IsRunning() const = 0;
    virtual void SetUsingTimeline(bool usingTimeline) { m_bUsingTimeline = usingTimeline; }
    virtual bool IsUsingTimeline() { return m_bUsingTimeline; }
    virtual ePlugInType ActivePlugin() { return kPlugInNone; }
    virtual bool IsPluginActive() { return false; }
    virtual bool IsPluginActiveForZV() { return false; }
    virtual bool ExportPluginToTempesto() { return false; }

    static SPluginManagerSubBase* s_pSubBaseInstance;

protected:
    SPluginManagerSubBase() = default;
    virtual ~SPluginManagerSubBase() = default;

private:
    bool m_bUsingTimeline = false;
};
