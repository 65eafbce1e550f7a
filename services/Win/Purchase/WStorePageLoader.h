// WStorePageLoader: one load of one store page over libcurl's multi interface, so
// that the caller keeps its message loop going while the page arrives: a GET, or a
// POST of a form body ("application/x-www-form-urlencoded"), with the store's
// cookies (WStoreCookieJar), no cache. The transfer keeps the rules of every
// transfer of the program (SHttpTransfer::ApplyTransferRules: http and https only,
// certificates and host names checked, connect and stall time-outs) and a time-out
// of its own for the whole page. A page larger than kMaxPageBytes is refused.
//
// Redirects are followed here, not by the library, and only to an https address on
// the host and port the load began with (at most SHttpTransfer::kMaxRedirects):
// a form, and the password in it, is never sent to another host nor over plain
// http. A redirect elsewhere fails the load, with nothing sent to its address. A
// 307 or 308 sends the form again (to the same host); the others go on with a GET.
//
// Start begins the load; Perform moves it on (waiting at most the given time for
// the network) until it is done; Cancel drops it. After the load the final address
// (after redirects), the HTTP status, the body and, for a failed transfer, the
// library's result and text are at hand. The jar is saved when the load changed its
// cookies.
//
// One object serves one load at a time; user-interface thread only.
#pragma once

#include "SString.h"

#include <cstddef>
#include <string>
#include <vector>

class WStorePageLoader {
public:
    static constexpr long kPageTimeoutSeconds = 120;
    static constexpr size_t kMaxPageBytes = 32 * 1024 * 1024;

    WStorePageLoader();
    ~WStorePageLoader();
    WStorePageLoader(const WStorePageLoader&) = delete;
    WStorePageLoader& operator=(const WStorePageLoader&) = delete;

    // Begins loading the address (a POST when the body is not empty), dropping a load
    // under way. False, with nothing sent, when the address is not https (every
    // store page is; the program has no pages of its own), and when the library fails.
    bool Start(const SString& url, const std::string& formBody);
    // Moves the load on, waiting at most waitMs for the network while nothing
    // happens. True once the load is done.
    bool Perform(int waitMs);
    void Cancel();
    bool IsLoading() const { return m_pEasy != nullptr && !m_bDone; }
    bool IsDone() const { return m_bDone; }

    // After the load: the transfer's result (0 when it completed, whatever the
    // status), the final response's status, its body and address.
    int GetTransferResult() const { return m_Result; }
    bool TransferFailed() const { return m_bDone && m_Result != 0; }
    // The library's result stood for a time-out.
    bool TimedOut() const;
    // The library's result stood for a failed connection (name, address, TLS).
    bool CouldNotConnect() const;
    long GetStatus() const { return m_Status; }
    const std::string& GetBody() const { return m_Body; }
    const std::string& GetFinalURL() const { return m_FinalURL; }
    const SString& GetErrorText() const { return m_ErrorText; }
    const SString& GetRequestedURL() const { return m_RequestedURL; }

    // The parts of an address (scheme and host in lower case, the port the scheme
    // implies when none is written). False when it does not parse or has no host.
    static bool SplitURL(const std::string& url, std::string& scheme, std::string& host, long& port);

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    void Finish(int result);
    // For a finished redirect answer: sends the request on to its address when that
    // may be followed (true), else fails the load; false for any other answer.
    bool FollowRedirect();
    void Release();

    void* m_pEasy = nullptr;
    void* m_pMulti = nullptr;
    void* m_pHeaders = nullptr;
    std::vector<char> m_ErrorBuffer;
    std::string m_PostBody;
    std::string m_Body;
    std::string m_FinalURL;
    // Where the load began: only this host and port are followed to.
    std::string m_Host;
    long m_Port = 0;
    int m_Redirects = 0;
    SString m_RequestedURL;
    SString m_ErrorText;
    long m_Status = 0;
    int m_Result = 0;
    bool m_bDone = false;
    bool m_bTooLarge = false;
};
