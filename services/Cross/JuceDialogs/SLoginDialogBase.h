// SLoginDialogBase: the logic of the store's login window. The window edits a login
// name, a password and the remember-password choice; OK logs in through a hidden
// store browser (and, when asked, fetches the owned music and the pending installs),
// Cancel closes. The edited values reach the account manager on OK and on Cancel.
//
// The platform half (SLoginDialog) shows the fields and buttons and runs the window
// modally. User-interface thread only; a window object lives for one Show.
#pragma once

#include "SString.h"

class SLoginDialogBase {
public:
    enum EDialogOp : int { kDialogKeepOpen = 0, kDialogClose = 1 };
    // What OK does next.
    enum ENextOp : long { kNextLogin = 0, kNextClose = 1, kNextRetry = 2 };

    SLoginDialogBase(const SString& username, const SString& password, bool rememberPassword);
    virtual ~SLoginDialogBase() = default;
    SLoginDialogBase(const SLoginDialogBase&) = delete;
    SLoginDialogBase& operator=(const SLoginDialogBase&) = delete;

    // Runs the window; true when the last login request ended logged in.
    bool Show(bool closeAfterLogin, bool fetchAfterLogin);

    const SString& GetUsername() const { return m_username; }
    const SString& GetPassword() const { return m_password; }
    bool GetRememberPassword() const { return m_bRememberPassword; }
    void SetRememberPassword(bool remember) { m_bRememberPassword = remember; }
    long GetResult() const { return m_result; }
    // Purchased items were found waiting; the caller offers them once the window closed.
    bool IsPendingFound() const { return m_bPendingFound; }

    static constexpr long kNoResult = 255;

protected:
    virtual bool ShowWindow() = 0;
    virtual void SetStatusText(const SString& text) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void SetOkayText(const SString& text) = 0;
    virtual void SetCancelText(const SString& text) = 0;
    virtual void SetOkayEnable(bool enable) = 0;
    virtual void SetCancelEnable(bool enable) = 0;
    virtual void DisableUserPassFields() = 0;

    EDialogOp OnOkay();
    EDialogOp OnCancel();
    EDialogOp OnForgotLogin();

    bool m_bCloseAfterLogin = false;
    bool m_bFetchAfterLogin = false;
    bool m_bPendingFound = false;
    long m_eNextOp = kNextLogin;
    SString m_username;
    SString m_password;
    bool m_bRememberPassword = false;
    long m_result = kNoResult;

private:
    void PushValues() const;
    EDialogOp LoginInternal();
};
