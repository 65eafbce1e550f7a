// SRunModeInfo: the switches that long operations receive to know whether they
// may show blocking user interface. A plain copyable value.
#pragma once

class SRunModeInfo {
public:
    SRunModeInfo() = default;
    virtual ~SRunModeInfo() = default;
    SRunModeInfo(const SRunModeInfo&) = default;
    SRunModeInfo& operator=(const SRunModeInfo&) = default;

    // Errors go to the host plug-in instead of being shown.
    bool GetReportErrorToPlugin() const { return m_bReportErrorToPlugin; }
    void SetReportErrorToPlugin(bool on) { m_bReportErrorToPlugin = on; }
    // Modal messages and other blocking user interface are suppressed.
    bool GetSuspendBlockingUI() const { return m_bSuspendBlockingUI; }
    void SetSuspendBlockingUI(bool on) { m_bSuspendBlockingUI = on; }

private:
    bool m_bReportErrorToPlugin = false;
    bool m_bSuspendBlockingUI = false;
};
