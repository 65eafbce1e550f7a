// SStoreConnectBase: the welcome offer shown once during start-up when the stored
// credentials did not log the user in: log in to the store, create an account, or go
// on without logging in; it can be switched off for good ("Don't show again").
//
// Show fills the fields from the account manager, runs the window (ShowInternal, the
// platform half SStoreConnect) and hands the edited login name (and, with remember
// password on, the password) back to the account manager.
//
// User-interface thread only.
#pragma once

#include "SCrossPlatformDlg.h"
#include "SString.h"

class SStoreConnectBase : public SCrossPlatformDlg {
public:
    using SCrossPlatformDlg::SCrossPlatformDlg;
    using SCrossPlatformDlg::Show;

    // False when the window could not run; true once it closed.
    bool Show(juce::Component* parent) override;
    virtual void SetUsername(const SString& name) = 0;
    virtual void SetPassword(const SString& password) = 0;
    virtual SString GetUsername() = 0;
    virtual SString GetPassword() = 0;
    virtual bool GetDontShowAgain() = 0;

    // Whether the window is offered at start-up (the user has not switched it off).
    static bool ShouldShow();
    static bool GetDontShowStore();
    static void SetDontShowStore(bool dontShow);

protected:
    virtual bool ShowInternal() = 0;
    // A hidden store login; true when it logged in.
    static bool Login(const SString& name, const SString& password);
    // The store's account-creation page in the store window.
    void CreateAccount();
    void ForgotPassword();
};
