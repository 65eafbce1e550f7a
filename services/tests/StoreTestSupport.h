// Helpers of the store's tests: a home of its own with the HTTPS peer as the store's
// host, store pages written as the store writes them, a message reporter that
// records (and answers) what the store shows the user, a listener of the account's
// broadcasts, and a browser whose platform is a script of pages (for the page
// protocol without a network).
#pragma once

#include "OnlinePeer.h"
#include "SAccountMgr.h"
#include "SAsyncListener.h"
#include "SBroadcast.h"
#include "SLocation.h"
#include "SMessageListener.h"
#include "SModalDialog.h"
#include "SPurchaseBrowser.h"
#include "SPurchaseBrowserBase.h"
#include "SUserPrefs.h"
#include "UpdateTestSupport.h"
#include "WStoreCookieJar.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tf::test {

// A meta content as the store writes it: percent-encoded, a blank as "+".
inline std::string StoreEncoded(const std::string& text)
{
    return SPurchaseBrowserBase::EncodeFormValue(SString::FromUTF8(text));
}

// A store page carrying the meta elements (name, JSON text).
inline std::string StorePageHtml(const std::vector<std::pair<std::string, std::string>>& metas)
{
    std::string html = "<!DOCTYPE html>\n<html><head><title>Store</title>\n";
    for (const auto& [name, content] : metas)
        html += "<meta name=\"" + name + "\" content=\"" + StoreEncoded(content) + "\">\n";
    return html + "</head><body><p>Store</p></body></html>\n";
}

// Records what the store shows the user ("KEY first-argument") and answers its
// questions with `answer`.
class StoreMessageRecorder : public SMessageDialogBase {
public:
    bool ShowMessage(const char* key, EErrType, const SString& a, const SString&, const SString&) override
    {
        messages.push_back(std::string(key) + " " + a.ToUTF8());
        return answer;
    }
    bool ShowMessageOnce(const char* key, EErrorBitFlag, const SString& a, const SString& b) override
    {
        return ShowMessage(key, kErrTypeReport, a, b, SString());
    }
    long ConvertErrorCode(long code) override { return code; }

    std::vector<std::string> messages;
    bool answer = true;
};

// Counts the store's broadcasts as they are delivered.
class StoreBroadcastCounter : public SMessageListener {
public:
    int cart = 0;
    int login = 0;
    int prefs = 0;
    void Reset() { cart = login = prefs = 0; }

protected:
    bool OnCartChanged() override
    {
        ++cart;
        return true;
    }
    bool OnLoginChanged() override
    {
        ++login;
        return true;
    }
    bool OnStorePrefsChanged() override
    {
        ++prefs;
        return true;
    }
};

// A browser whose platform hands out scripted pages: each OpenURL takes the next page
// of the script (its "ov-resp" text, its other meta elements, whether it fails to
// navigate) and the loop's first turn reports it.
class ScriptedBrowser : public SPurchaseBrowserBase {
public:
    struct Page {
        std::string response;
        std::map<std::string, std::string> metas{}; // none unless a page names them
        bool navigationError = false;
    };

    explicit ScriptedBrowser(EBrowserType type = kBrowserNone) { m_eBrowserType = type; }

    // Reports one page as the platform does after a load.
    bool Deliver(const Page& page)
    {
        m_Current = page;
        return HandlePageLoad(SString::FromUTF8(page.response),
                              page.navigationError ? kBrowserNavigationError : kBrowserNoError);
    }
    // Runs the hidden loop over the next scripted page.
    SOnlineResult RunScripted(EBrowserType type, const Page& page)
    {
        m_Script.push_back(page);
        TagInstance(type);
        RunBrowserInternal(false, nullptr, SString(u"https://store.invalid/page"), SString());
        return GetResult();
    }
    // As the displayed window's loop: keeps the loop running until a page ends it.
    void StartDisplayedLoop()
    {
        m_bDisplayed = true;
        m_bLoopRunning = true;
        m_bKeepLooping = true;
    }
    bool IsLooping() const { return m_bKeepLooping; }
    void SetType(EBrowserType type) { m_eBrowserType = type; }

    std::vector<std::string> opened;

protected:
    bool InitBrowser(juce::Component*) override { return true; }
    bool Show() override { return false; }
    bool OpenURL(const SString& address, const SString&) override
    {
        opened.push_back(address.ToUTF8());
        return true;
    }
    ELoopContinue LoopSetup() override { return kLoopContinue; }
    ELoopContinue Loop() override
    {
        if (m_Script.empty())
            return kLoopStop;
        const Page page = m_Script.front();
        m_Script.pop_front();
        Deliver(page);
        return kLoopContinue;
    }
    void LoopTeardown(ELoopContinue, bool) override {}
    bool Close(ELoopContinue, bool) override { return true; }
    void PlatformCancel() override {}
    SString GetPageMetaTag(const SString& name, bool& found) override
    {
        const auto it = m_Current.metas.find(name.ToUTF8());
        found = it != m_Current.metas.end();
        return found ? SString::FromUTF8(it->second) : SString();
    }
    void DelayWhileHandlingEvents(double) override {}
    bool CheckCookiesAllowed() override { return true; }

private:
    Page m_Current;
    std::deque<Page> m_Script;
};

// A home, the settings and the account manager of the store's tests; the store's
// host is a loopback address that answers nothing until a test gives it the peer's.
class StoreTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Hosts = SLocation::GetHostNames();
        SAccountMgr::Destroy();
        SAccountMgr::Get()->SetMessageReporter(&m_Messages);
        // A window the store opens (the pending purchases' list, a login window) is
        // written down and closed.
        SModalDialog::SetResponder([this](juce::Component&, const juce::String& title) {
            m_Windows.push_back(title.toStdString());
            return 0;
        });
    }
    void TearDown() override
    {
        SModalDialog::SetResponder(nullptr);
        SPurchaseBrowserBase::DestroyListener();
        SAccountMgr::Destroy();
        WStoreCookieJar::Destroy();
        SBroadcast::Destroy();
        SLocation::SetHostNames(m_Hosts);
    }
    // The store's host name, "host:port".
    void SetStoreHost(const std::string& host)
    {
        SHostNames hosts = m_Hosts;
        hosts.production = SString::FromUTF8(host);
        SLocation::SetHostNames(hosts);
    }
    // Delivers the queued broadcasts.
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }

    UpdateTestHome m_Home;
    SHostNames m_Hosts;
    StoreMessageRecorder m_Messages;
    std::vector<std::string> m_Windows;
};

// The store's tests against the HTTPS peer: the store's host is the peer's, the
// message loop runs (asynchronous browsers need it).
class StorePeerTestBase : public StoreTestBase {
protected:
    void SetUp() override
    {
        StoreTestBase::SetUp();
        juce::MessageManager::getInstance();
        SetStoreHost("127.0.0.1:" + std::to_string(m_Peer.Port()));
    }
    // A fixture page of the store: the n-th answer of a page (0: every answer).
    void PutPage(const std::string& page, const std::string& html, int n = 0) const
    {
        m_Peer.Put("store/pages/" + page + (n > 0 ? "." + std::to_string(n) : std::string()), html);
    }
    void PutAccount(const std::string& email, const std::string& password, const std::string& name) const
    {
        m_Peer.Put("store/accounts", email + "\t" + password + "\t" + name + "\n");
    }
    // Runs the message loop and delivers broadcasts until the test holds or the time is up.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            SBroadcast::Get()->BroadcastAllWaiting();
        }
        return true;
    }
    std::string StoreUrl(const std::string& path) const { return m_Peer.Url(path); }

    OnlinePeer m_Peer;
};

} // namespace tf::test
