// SAsyncListener: the process's one slot for an asynchronous store browser, and the
// receiver of its completion (broadcast message 37).
//
// An asynchronous browser is made on the heap by SPurchaseBrowserBase's
// asynchronous starts and owned by this slot from then on. Its completion deletes
// it, frees the slot and then acts on what it found (AsyncCallback): the start-up
// chain goes from the cart check (type 1) to a login (type 2) when the store does
// not know the user, and to the pending-installs check (type 4) once logged in; when
// the chain ends, the login and cart states are broadcast (35, 34).
//
// CancelInstances cancels and deletes the held browser at once, so that the slot is
// free for the next start. A browser that is deleted some other way leaves the slot
// through ForgetBrowser (its destructor calls it).
//
// Made by SPurchaseBrowserBase::GetListener; user-interface thread only.
#pragma once

#include "SMessageListener.h"
#include "SPurchaseBrowserBase.h"

#include <memory>

class SPurchaseBrowser;

class SAsyncListener : public SMessageListener {
public:
    SAsyncListener() = default;
    ~SAsyncListener() override;
    SAsyncListener(const SAsyncListener&) = delete;
    SAsyncListener& operator=(const SAsyncListener&) = delete;

    // Takes ownership; false (and the browser stays the caller's) while one is held.
    bool AddBrowser(std::unique_ptr<SPurchaseBrowser> browser);
    // Deletes the browser and forgets it when it is the held one.
    void AbortRemoveBrowser(SPurchaseBrowser* browser);
    // Forgets the browser, without deleting it, when it is the held one.
    void ForgetBrowser(SPurchaseBrowser* browser);
    bool AsyncRunning() const { return m_pAsyncBrowser != nullptr; }
    bool CanStartNewAsync() const { return m_pAsyncBrowser == nullptr; }
    // A browser of a start-up kind (1, 2, 4) is held.
    bool StartupCheckRunning() const;
    // Cancels and deletes the held browser.
    void CancelInstances();
    SPurchaseBrowser* GetAsyncBrowser() const { return m_pAsyncBrowser.get(); }

    static bool IsStartupType(EBrowserType type);

protected:
    bool OnAsyncBrowserCompleted(SPurchaseBrowser* browser) override;

private:
    void AsyncCallback(const SPurchaseBrowserBase::SSaveFields& fields);

    std::unique_ptr<SPurchaseBrowser> m_pAsyncBrowser;
};
