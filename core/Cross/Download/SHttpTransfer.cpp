/*
 * Drives one libcurl easy handle through a multi handle, so that a blocking caller can be
 * interrupted between short polls. Open sets up the handles and repeats Step until OnHeader has
 * seen the end of the final response's headers. Read hands out the bytes that OnBody queued in
 * m_Body and runs Step when the queue is empty. Both callbacks run inside Step on the caller's
 * thread, so the members need no lock; the certificate path, shared by the whole process, has one.
 */
#include "SHttpTransfer.h"

#include <curl/curl.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// The longest single poll when the caller gives no wait function; it bounds how late a thread's
// request to exit is noticed.
constexpr int kPollMs = 100;
// Read bytes are dropped from the front of the buffer once this many have piled up.
constexpr size_t kCompactAt = 1 << 20;

// libcurl's global set-up has to come before its other calls; call_once also holds back a second
// thread until the first has finished it.
void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only the data is folded to lower case, so the prefix must be given in lower case. The size is
// passed because libcurl does not end header lines with a null.
bool StartsWithNoCase(const char* data, size_t size, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (size < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = data[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i])
            return false;
    }
    return true;
}

CURL* Easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

CURLM* Multi(void* handle)
{
    return static_cast<CURLM*>(handle);
}

// The certificate file set for every transfer; empty for the system's store.
std::string& HttpTransferAuthority()
{
    static std::string path;
    return path;
}

// Hold this for as long as the reference from HttpTransferAuthority is in use, as another thread
// may replace the text.
std::mutex& HttpTransferAuthorityLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// libcurl writes up to CURL_ERROR_SIZE bytes through a raw pointer to this buffer, so it must not
// be resized while a handle exists.
SHttpTransfer::SHttpTransfer() : m_ErrorBuffer(CURL_ERROR_SIZE + 1, '\0') {}

SHttpTransfer::~SHttpTransfer()
{
    Close();
}

std::string SHttpTransfer::SchemeOf(const SString& url)
{
    InitLibrary();
    CURLU* parsed = curl_url();
    if (!parsed)
        return std::string();
    std::string result;
    const std::string text = url.ToUTF8();
    // An embedded null would end the text early at c_str, and only its front part would be
    // checked. The flags of 0 make a scheme compulsory, so a bare host name gives an empty result.
    if (!text.empty() && text.find('\0') == std::string::npos &&
        curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host[0] != '\0') {
            // The library gives the scheme in lower case.
            result = scheme;
        }
        // Either pointer is still null when its lookup failed or was not reached; curl_free
        // accepts null.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return result;
}

bool SHttpTransfer::IsSupportedURL(const SString& url)
{
    const std::string scheme = SchemeOf(url);
    return scheme == "http" || scheme == "https";
}

bool SHttpTransfer::IsSecureURL(const SString& url)
{
    return SchemeOf(url) == "https";
}

void SHttpTransfer::SetCertificateAuthorityFile(const SString& path)
{
    const std::lock_guard<std::mutex> guard(HttpTransferAuthorityLock());
    HttpTransferAuthority() = path.ToUTF8();
}

SString SHttpTransfer::GetCertificateAuthorityFile()
{
    const std::lock_guard<std::mutex> guard(HttpTransferAuthorityLock());
    return SString::FromUTF8(HttpTransferAuthority());
}

void SHttpTransfer::ApplyTransferRules(void* easyHandle)
{
    InitLibrary();
    CURL* easy = Easy(easyHandle);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leads from https to plain http (nor from http to http).
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 is the one that makes libcurl match the certificate against the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        const std::lock_guard<std::mutex> guard(HttpTransferAuthorityLock());
        // The library copies the text.
        if (!HttpTransferAuthority().empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, HttpTransferAuthority().c_str());
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // These two work as a pair: a transfer averaging less than 1 byte per second for 60 seconds
    // fails.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
}

// True means that a response came, whatever its status: a 404 also returns true, and the caller
// has to look at GetStatus. After a failure the handles stay until Close, the next Open or the
// destructor frees them.
bool SHttpTransfer::Open(const SString& url, const SString& userAgent, const WaitFunc& wait)
{
    Close();
    m_Error = SString();
    if (!IsSupportedURL(url))
        return false;
    m_pEasy = curl_easy_init();
    m_pMulti = curl_multi_init();
    if (!m_pEasy || !m_pMulti) {
        SetError(u"The network library could not be started.");
        return false;
    }
    CURL* easy = Easy(m_pEasy);
    const std::string address = url.ToUTF8();
    const std::string agent = userAgent.ToUTF8();
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // libcurl keeps only a pointer to this list, so it must live as long as the easy handle. The
    // address and agent texts are copied by libcurl, so locals are enough for them.
    m_pHeaders = headers;
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    if (!agent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    ApplyTransferRules(easy);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_ErrorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SHttpTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &SHttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    if (curl_multi_add_handle(Multi(m_pMulti), easy) != CURLM_OK) {
        SetError(u"The network library could not be started.");
        return false;
    }
    // m_Done ends the loop as well, for a transfer that fails before any final headers. wait is
    // not asked once the headers are there, so a late cancel cannot discard a response that has
    // arrived.
    while (!m_HeadersDone && !m_Done) {
        if (!Step(true, wait ? kWaitPollMs : kPollMs))
            return false;
        if (wait && !m_HeadersDone && !m_Done && !wait()) {
            m_bCancelled = true;
            SetError(u"The transfer was cancelled.");
            return false;
        }
    }
    // A failure after the headers belongs to the body: Read reports it.
    if (!m_HeadersDone && m_Result != CURLE_OK) {
        SetErrorFromResult(m_Result);
        return false;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    m_Status = status;
    m_ContentLength = length;
    return true;
}

// Queued bytes go out before an end or an error is reported, so a broken transfer still delivers
// what came first. Pass a size above 0, because a count of 0 means the end of the body.
int32_t SHttpTransfer::Read(uint8_t* buffer, size_t size, const WaitFunc& wait)
{
    if (!m_pEasy)
        return kReadError;
    auto lastWait = std::chrono::steady_clock::now();
    for (;;) {
        const size_t available = m_Body.size() - m_BodyStart;
        if (available > 0) {
            // The cap keeps the count within int32_t, whose negative values are the error codes.
            const size_t count = std::min({available, size, static_cast<size_t>(INT32_MAX)});
            std::memcpy(buffer, m_Body.data() + m_BodyStart, count);
            m_BodyStart += count;
            // An emptied queue is reset at no cost; otherwise the unread rest is moved only now
            // and then, not on every read. With 3 MiB queued and reads of 64 KiB, the sixteenth
            // brings m_BodyStart to 1048576 and moves the remaining 2 MiB to the front.
            if (m_BodyStart == m_Body.size()) {
                m_Body.clear();
                m_BodyStart = 0;
            } else if (m_BodyStart >= kCompactAt) {
                m_Body.erase(m_Body.begin(), m_Body.begin() + static_cast<ptrdiff_t>(m_BodyStart));
                m_BodyStart = 0;
            }
            return static_cast<int32_t>(count);
        }
        if (m_Done) {
            if (m_Result != CURLE_OK) {
                SetErrorFromResult(m_Result);
                return kReadError;
            }
            // Checked besides libcurl's own result: 1000 bytes declared and 600 received is an
            // error even with CURLE_OK. A length of -1 skips the check.
            if (m_ContentLength >= 0 && m_Received != static_cast<uint64_t>(m_ContentLength)) {
                SetError(u"The connection closed before the whole file arrived.");
                return kReadError;
            }
            return 0;
        }
        if (!Step(false, wait ? kWaitPollMs : kPollMs))
            return kReadError;
        const auto now = std::chrono::steady_clock::now();
        // A poll returns early when the network stirs, so the time is measured instead of counting
        // steps. wait is asked only if the step brought no bytes.
        if (wait && m_Body.size() == m_BodyStart && now - lastWait >= std::chrono::milliseconds(kWaitPollMs)) {
            lastWait = now;
            if (!wait())
                return kReadCancelled;
        }
    }
}

// The exit check is false on threads that are not a juce::Thread; there only wait can interrupt
// the transfer.
bool SHttpTransfer::Step(bool forHeaders, int pollMs)
{
    // A worker told to stop does not wait for the network any longer.
    if (juce::Thread::currentThreadShouldExit()) {
        SetError(u"The transfer was stopped.");
        return false;
    }
    int running = 0;
    // OnHeader and OnBody are called from in here, so m_HeadersDone and m_Body may differ
    // afterwards. The returned code covers the library only, not the fate of the transfer.
    CURLMcode code = curl_multi_perform(Multi(m_pMulti), &running);
    if (code != CURLM_OK) {
        SetError(SString(curl_multi_strerror(code)));
        return false;
    }
    int left = 0;
    // The transfer's own outcome, such as a refused connection, arrives as a message and is kept
    // in m_Result for Open or Read to report.
    while (CURLMsg* message = curl_multi_info_read(Multi(m_pMulti), &left)) {
        if (message->msg == CURLMSG_DONE) {
            m_Done = true;
            m_Result = message->data.result;
        }
    }
    // Wait for the network only while there is nothing for the caller yet.
    const bool ready = forHeaders ? m_HeadersDone : m_Body.size() > m_BodyStart;
    if (!m_Done && !ready) {
        // Sleeps even while there is no socket to watch yet, which keeps the loops in Open and
        // Read from spinning.
        code = curl_multi_poll(Multi(m_pMulti), nullptr, 0, pollMs, nullptr);
        if (code != CURLM_OK) {
            SetError(SString(curl_multi_strerror(code)));
            return false;
        }
    }
    return true;
}

// Returning anything but the full byte count would make libcurl abort the transfer. m_Received
// counts the total and does not shrink when Read takes bytes.
size_t SHttpTransfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<SHttpTransfer*>(self);
    const size_t bytes = size * count;
    transfer->m_Body.insert(transfer->m_Body.end(), data, data + bytes);
    transfer->m_Received += bytes;
    return bytes;
}

// libcurl passes one header line per call, for each response in a redirect chain. A status line
// starts a new response and a blank line ends its headers. For a 301 with a Location followed by a
// 200, the first blank line leaves m_HeadersDone false and the second sets it; a 304 without a
// Location counts as final.
size_t SHttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<SHttpTransfer*>(self);
    const size_t bytes = size * count;
    if (StartsWithNoCase(data, bytes, "http/")) {
        transfer->m_LocationSeen = false;
    } else if (StartsWithNoCase(data, bytes, "location:")) {
        transfer->m_LocationSeen = true;
    } else if ((bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n')) {
        long status = 0;
        curl_easy_getinfo(Easy(transfer->m_pEasy), CURLINFO_RESPONSE_CODE, &status);
        // Interim answers and redirects that will be followed are not the response.
        const bool redirect = status >= 300 && status < 400 && transfer->m_LocationSeen;
        if (status >= 200 && !redirect)
            transfer->m_HeadersDone = true;
    }
    return bytes;
}

void SHttpTransfer::SetError(const SString& text)
{
    const std::u16string_view view = text.View();
    m_Error = SString(view.substr(0, std::min<size_t>(view.size(), kMaxErrorLength)));
}

void SHttpTransfer::SetErrorFromResult(int result)
{
    // The buffer holds the detailed message if libcurl wrote one; otherwise, or when decoding
    // leaves nothing, its general text for the code is used.
    const char* detail = m_ErrorBuffer.data();
    SString text = SString::FromUTF8(detail[0] != '\0' ? detail : curl_easy_strerror(static_cast<CURLcode>(result)));
    if (text.IsEmpty())
        text = SString::FromLatin1(curl_easy_strerror(static_cast<CURLcode>(result)));
    SetError(text);
}

// The easy handle must leave the multi handle before either is cleaned up, and the header list
// goes after the handle that points to it. Calling this again does no harm. m_Error is kept, so
// the message can still be read afterwards.
void SHttpTransfer::Close()
{
    if (m_pMulti && m_pEasy)
        curl_multi_remove_handle(Multi(m_pMulti), Easy(m_pEasy));
    if (m_pEasy)
        curl_easy_cleanup(Easy(m_pEasy));
    if (m_pMulti)
        curl_multi_cleanup(Multi(m_pMulti));
    curl_slist_free_all(static_cast<curl_slist*>(m_pHeaders));
    m_pEasy = m_pMulti = m_pHeaders = nullptr;
    m_Body.clear();
    m_BodyStart = 0;
    m_Received = 0;
    m_HeadersDone = m_LocationSeen = m_Done = m_bCancelled = false;
    m_Result = 0;
    m_Status = 0;
    m_ContentLength = -1;
    std::fill(m_ErrorBuffer.begin(), m_ErrorBuffer.end(), '\0');
}
