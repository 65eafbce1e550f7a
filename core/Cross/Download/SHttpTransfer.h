// SHttpTransfer: one HTTP or HTTPS GET over libcurl that the downloaders read from
// in blocks, as they would read a file: Open returns once the final response's
// status line and headers have arrived, Read hands out the body piece by piece.
//
// Only http and https addresses are accepted; a redirect is followed only to an
// https address (at most five), so that nothing leaves https once a transfer has
// been sent on.
// Certificates and host names are checked, against the system's certificate store
// or, when one is set, a certificate file of the caller's (a test server's own
// certificate); IsSecureURL tells the addresses that a transfer of signed data
// takes. No cache is used in between (the request
// asks for a fresh copy), and the body is taken as sent (no content decoding). The
// system's proxy settings come from the usual environment variables. A transfer
// that makes no progress for kStallSeconds fails.
//
// A body that ends before its Content-Length, or a connection that breaks, is an
// error with a message, never the end of the body. One object serves one transfer,
// on the thread that calls it (which it blocks while it waits). On a worker
// (juce::Thread) that is told to exit, the transfer fails at its next poll of the
// network, whether it waits for the headers or for the body.
#pragma once

#include "SString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SHttpTransfer {
public:
    static constexpr long kConnectSeconds = 30;
    static constexpr long kStallSeconds = 60;
    static constexpr long kMaxRedirects = 5;
    // The longest error text kept.
    static constexpr uint32_t kMaxErrorLength = 1024;

    // Called about every kWaitPollMs while Open or a read waits for the network (a
    // progress box pumps the message loop in it); false cancels the wait.
    using WaitFunc = std::function<bool()>;
    static constexpr int kWaitPollMs = 20;

    SHttpTransfer();
    SHttpTransfer(const SHttpTransfer&) = delete;
    SHttpTransfer& operator=(const SHttpTransfer&) = delete;
    ~SHttpTransfer();

    // Whether the text is an address with the scheme http or https.
    static bool IsSupportedURL(const SString& url);
    // Whether the text is an address with the scheme https and a host.
    static bool IsSecureURL(const SString& url);

    // The certificates that servers are checked against, in PEM form, for every
    // later transfer of the process; an empty path returns to the system's store.
    // Tests hand their loopback server's certificate over here; the program sets it
    // only from the debug options of a testing set-up. Not for concurrent use with
    // Open.
    static void SetCertificateAuthorityFile(const SString& path);
    static SString GetCertificateAuthorityFile();

    // Puts the rules every transfer of the system keeps (http and https only,
    // redirects to https only, at most kMaxRedirects of them; certificates and host
    // names checked against the authority above; the connect and stall time-outs;
    // no signals) on a libcurl easy handle (CURL*) of another transfer, such as
    // the store's page loads, so that no transfer of the program is laxer.
    static void ApplyTransferRules(void* easyHandle);

    // Sends the request and waits for the final response's headers. False when the
    // address is not supported (no error text), on a network error (GetError) or
    // when wait cancelled (WasCancelled).
    bool Open(const SString& url, const SString& userAgent, const WaitFunc& wait = {});
    bool WasCancelled() const { return m_bCancelled; }
    // The final response's status code; 0 before Open succeeded.
    long GetStatus() const { return m_Status; }
    // The body's declared length in bytes; -1 when the response gave none.
    int64_t GetContentLength() const { return m_ContentLength; }

    enum : int32_t { kReadError = -1, kReadCancelled = -2 };
    // Copies up to `size` body bytes into `buffer`: the count, 0 at the end of a
    // complete body, kReadError (GetError) or kReadCancelled (by wait).
    int32_t Read(uint8_t* buffer, size_t size, const WaitFunc& wait = {});
    // The body bytes received so far.
    uint64_t GetBytesReceived() const { return m_Received; }

    const SString& GetError() const { return m_Error; }
    void Close();

private:
    // The scheme of an address in lower case; empty when it does not parse or has no host.
    static std::string SchemeOf(const SString& url);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    // Runs the transfer once, then waits up to pollMs for the network unless the
    // headers (forHeaders) or body bytes are there. False on a failure of the
    // library itself.
    bool Step(bool forHeaders, int pollMs);
    void SetError(const SString& text);
    void SetErrorFromResult(int result);

    void* m_pEasy = nullptr;
    void* m_pMulti = nullptr;
    void* m_pHeaders = nullptr;
    std::vector<char> m_ErrorBuffer;
    // Received body bytes not yet read; m_BodyStart is the first unread one.
    std::vector<uint8_t> m_Body;
    size_t m_BodyStart = 0;
    uint64_t m_Received = 0;
    bool m_HeadersDone = false;
    bool m_LocationSeen = false;
    bool m_Done = false;
    bool m_bCancelled = false;
    int m_Result = 0;
    long m_Status = 0;
    int64_t m_ContentLength = -1;
    SString m_Error;
};
