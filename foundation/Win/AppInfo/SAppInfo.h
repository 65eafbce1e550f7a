// SAppInfo: the process-wide application record (see SAppInfoBase) with the
// version resource of the running program (WFileVersion), its icons and main
// window.
//
// Created by the first Get (the application shell's start-up calls it before
// anything reads it), without locking; destroyed by Destroy at shutdown. The icon
// and window handles are not owned.
#pragma once

#include "SAppInfoBase.h"
#include "WFileVersion.h"

#include <memory>

class SAppInfo : public SAppInfoBase {
public:
    static SAppInfo* Get();
    static void Destroy();

    SAppInfo(const SAppInfo&) = delete;
    SAppInfo& operator=(const SAppInfo&) = delete;

    // The product version of the running program, "%u.%u.%u.%u".
    SString GetVersionString() const override;
    // Its first two numbers, "%u.%u".
    virtual SString GetShortVersionString() const;

    void* GetIcon() const { return m_pIcon; }
    void SetIcon(void* icon) { m_pIcon = icon; }
    void* GetLargeIcon() const { return m_pLargeIcon; }
    void SetLargeIcon(void* icon) { m_pLargeIcon = icon; }
    void* GetAppHandle() const { return m_pAppWindow; }
    void SetAppHandle(void* window) { m_pAppWindow = window; }

    const WFileVersion& GetFileVersion() const { return m_Version; }

protected:
    // Reads the version resource of the given program file.
    explicit SAppInfo(const SString& programPath);

private:
    static std::unique_ptr<SAppInfo> s_pInstance;

    WFileVersion m_Version;
    void* m_pIcon = nullptr;
    void* m_pLargeIcon = nullptr;
    void* m_pAppWindow = nullptr;
};
