/*
 * Runs one store page load as a libcurl transfer that moves on in steps. Start checks the address,
 * notes its host and port and prepares the handles; repeated calls of Perform then drive the
 * transfer and either pass a redirect on through FollowRedirect or close the load in Finish.
 * OnBody gathers the page in between. Release brings the object back to its empty state, so
 * results must be read before the next Start or Cancel.
 */
#include "WStorePageLoader.h"

#include "SAppInfo.h"
#include "SHttpTransfer.h"
#include "WStoreCookieJar.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

CURL* StorePageEasy(void* handle)
{
    return static_cast<CURL*>(handle);
}

CURLM* StorePageMulti(void* handle)
{
    return static_cast<CURLM*>(handle);
}

} // namespace

WStorePageLoader::WStorePageLoader() : m_ErrorBuffer(CURL_ERROR_SIZE + 1, '\0') {}

WStorePageLoader::~WStorePageLoader()
{
    Release();
}

// Lets libcurl parse the address, so that the check of a redirect reads it as the transfer would.
// An https address with the host written Shop.Example and no port gives "shop.example" and 443.
// The outputs are empty on failure.
bool WStorePageLoader::SplitURL(const std::string& url, std::string& scheme, std::string& host, long& port)
{
    scheme.clear();
    host.clear();
    port = 0;
    // c_str() would end at a NUL byte, and the part behind it would go unchecked.
    if (url.empty() || url.find('\0') != std::string::npos)
        return false;
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    bool ok = false;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* schemePart = nullptr;
        char* hostPart = nullptr;
        char* portPart = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &schemePart, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &hostPart, 0) == CURLUE_OK && hostPart[0] != '\0' &&
            curl_url_get(parsed, CURLUPART_PORT, &portPart, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            scheme = schemePart;
            host = hostPart;
            for (char& c : host)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            port = std::strtol(portPart, nullptr, 10);
            ok = true;
        }
        curl_free(schemePart);
        curl_free(hostPart);
        curl_free(portPart);
    }
    curl_url_cleanup(parsed);
    return ok;
}

bool WStorePageLoader::Start(const SString& url, const std::string& formBody)
{
    Release();
    m_RequestedURL = url;
    std::string scheme;
    std::string host;
    long port = 0;
    if (!SHttpTransfer::IsSecureURL(url) || !SplitURL(url.ToUTF8(), scheme, host, port)) {
        m_ErrorText = u"The address is not a secure web address.";
        return false;
    }
    m_pEasy = curl_easy_init();
    m_pMulti = curl_multi_init();
    if (!m_pEasy || !m_pMulti) {
        // Release empties m_ErrorText, so the text is set after it; it also frees whichever handle
        // was created.
        Release();
        m_ErrorText = u"The network library could not be started.";
        return false;
    }
    m_Host = host;
    m_Port = port;
    CURL* easy = StorePageEasy(m_pEasy);
    const std::string address = url.ToUTF8();
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    SHttpTransfer::ApplyTransferRules(easy);
    // Each redirect is checked before it is followed (FollowRedirect).
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, kPageTimeoutSeconds);
    const std::string agent = SAppInfo::Get()->GetName().ToUTF8() + "/" + SAppInfo::Get()->GetVersionString().ToUTF8();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // libcurl keeps the pointer, not a copy, so the list lives in the object until Release.
    m_pHeaders = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!formBody.empty()) {
        // The library sends it as "application/x-www-form-urlencoded".
        m_PostBody = formBody;
        // The body is not copied by the library either: m_PostBody must stay unchanged while the
        // transfer may send it. The explicit size lets it hold NUL bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_PostBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_PostBody.data());
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_ErrorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WStorePageLoader::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    WStoreCookieJar::Get().Attach(easy);
    if (curl_multi_add_handle(StorePageMulti(m_pMulti), easy) != CURLM_OK) {
        Release();
        m_ErrorText = u"The network library could not be started.";
        return false;
    }
    return true;
}

// Takes one step, and a second one after waiting when the load is not done yet. Without a started
// load it returns false at once.
bool WStorePageLoader::Perform(int waitMs)
{
    if (m_bDone)
        return true;
    if (!m_pEasy)
        return false;
    CURLM* multi = StorePageMulti(m_pMulti);
    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    const auto collect = [&] {
        int left = 0;
        // When FollowRedirect returns true it has queued the next request or finished the load
        // itself; other ends are finished here. The result is passed by value because Finish
        // removes the handle, and the message does not outlive that.
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && !(message->data.result == CURLE_OK && FollowRedirect()))
                Finish(message->data.result);
    };
    if (code == CURLM_OK)
        collect();
    if (!m_bDone && code == CURLM_OK && waitMs > 0) {
        code = curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        if (code == CURLM_OK) {
            code = curl_multi_perform(multi, &running);
            if (code == CURLM_OK)
                collect();
        }
    }
    if (!m_bDone && code != CURLM_OK) {
        // Set before Finish, which keeps a text already there. A multi error has no transfer
        // result of its own, so CURLE_FAILED_INIT is recorded for it.
        m_ErrorText = SString::FromUTF8Lenient(curl_multi_strerror(code));
        Finish(CURLE_FAILED_INIT);
    }
    return m_bDone;
}

bool WStorePageLoader::FollowRedirect()
{
    CURL* easy = StorePageEasy(m_pEasy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    char* target = nullptr;
    // Copied, since the string belongs to the handle that is set up anew below. An answer without
    // a target gives an empty string, which SplitURL rejects, so the load fails.
    const std::string next =
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr ? target : "";
    std::string scheme;
    std::string host;
    long port = 0;
    // A load begun on port 443 is thus not passed on to port 8443 of the same host, nor to plain
    // http.
    const bool allowed = SplitURL(next, scheme, host, port) && scheme == "https" && host == m_Host && port == m_Port;
    if (!allowed || m_Redirects >= SHttpTransfer::kMaxRedirects) {
        m_ErrorText = allowed ? u"The store's page was redirected too many times."
                              : u"The store's page was redirected to another address, which was refused.";
        // The redirect's own body is no page.
        m_Body.clear();
        Finish(allowed ? CURLE_TOO_MANY_REDIRECTS : CURLE_UNSUPPORTED_PROTOCOL);
        return true;
    }
    ++m_Redirects;
    CURLM* multi = StorePageMulti(m_pMulti);
    curl_multi_remove_handle(multi, easy);
    curl_easy_setopt(easy, CURLOPT_URL, next.c_str());
    // Only a 307 or 308 repeats the form; the others turn the request into a GET.
    if (!m_PostBody.empty() && status != 307 && status != 308) {
        // After a 303 the form is gone for good: a later 307 finds no body and repeats the GET.
        m_PostBody.clear();
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    m_Body.clear();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        m_ErrorText = u"The network library could not be started.";
        Finish(CURLE_FAILED_INIT);
    }
    return true;
}

// Ends the load, well or badly, and records what the getters return. The error text comes from the
// most exact source: one set by the caller, then the size limit, then the library's message, then
// its general text.
void WStorePageLoader::Finish(int result)
{
    m_bDone = true;
    m_Result = result;
    CURL* easy = StorePageEasy(m_pEasy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    m_Status = status;
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
        m_FinalURL = effective;
    if (result != CURLE_OK && m_ErrorText.IsEmpty()) {
        if (m_bTooLarge)
            m_ErrorText = u"The page is too large.";
        else if (m_ErrorBuffer[0] != '\0')
            m_ErrorText = SString::FromUTF8Lenient(m_ErrorBuffer.data());
        else
            m_ErrorText = SString::FromUTF8Lenient(curl_easy_strerror(static_cast<CURLcode>(result)));
    }
    // The transfer is over: let go of the connection now, and keep what the store set.
    curl_multi_remove_handle(StorePageMulti(m_pMulti), easy);
    WStoreCookieJar::Get().SaveIfChanged();
}

void WStorePageLoader::Cancel()
{
    Release();
}

// The order matters: the easy handle leaves the multi handle and is freed before the header list
// and form body it points to. Finish has already removed a done transfer. m_RequestedURL stays.
void WStorePageLoader::Release()
{
    if (m_pMulti && m_pEasy && !m_bDone)
        curl_multi_remove_handle(StorePageMulti(m_pMulti), StorePageEasy(m_pEasy));
    if (m_pEasy)
        curl_easy_cleanup(StorePageEasy(m_pEasy));
    if (m_pMulti)
        curl_multi_cleanup(StorePageMulti(m_pMulti));
    curl_slist_free_all(static_cast<curl_slist*>(m_pHeaders));
    m_pEasy = m_pMulti = m_pHeaders = nullptr;
    m_PostBody.clear();
    m_Body.clear();
    m_FinalURL.clear();
    m_Host.clear();
    m_Port = 0;
    m_Redirects = 0;
    m_ErrorText = SString();
    m_Status = 0;
    m_Result = 0;
    m_bDone = false;
    m_bTooLarge = false;
    std::fill(m_ErrorBuffer.begin(), m_ErrorBuffer.end(), '\0');
}

bool WStorePageLoader::TimedOut() const
{
    return m_bDone && m_Result == CURLE_OPERATION_TIMEDOUT;
}

bool WStorePageLoader::CouldNotConnect() const
{
    switch (m_Result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return m_bDone;
    default:
        return false;
    }
}

size_t WStorePageLoader::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* loader = static_cast<WStorePageLoader*>(self);
    const size_t bytes = size * count;
    // The limit is 33554432 bytes: with 33554000 held, a piece of 432 still fits and one of 433 is
    // refused whole. Returning less than was offered makes libcurl abort the transfer.
    if (loader->m_Body.size() + bytes > kMaxPageBytes) {
        loader->m_bTooLarge = true;
        return 0;
    }
    loader->m_Body.append(data, bytes);
    return bytes;
}
