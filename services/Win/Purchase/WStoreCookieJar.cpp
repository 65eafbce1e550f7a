/*
 * Keeps the store's cookies in a libcurl share handle, which transfers join through Attach, and
 * mirrors them in a text file. A helper handle on the same share reads and changes them through
 * libcurl's cookie list, one tab-separated line per cookie, which ParseLine and FormatLine
 * convert. The file is read on first use and again when its path changes; EnsureLoaded sees to
 * this before the public operations touch the jar. m_FileText remembers the text last loaded or
 * saved, so that SaveIfChanged can tell whether a write is needed.
 */
#include "WStoreCookieJar.h"

#include "SLocation.h"
#include "SSafeFileWriter.h"

#include <curl/curl.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>

std::unique_ptr<WStoreCookieJar> WStoreCookieJar::s_pInstance;

namespace {

constexpr const char* kStoreCookieHttpOnlyMark = "#HttpOnly_";

std::string StoreCookieLower(std::string text)
{
    // Folds only A to Z, independent of the locale; other bytes stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool StoreCookieExpired(const WStoreCookieJar::SCookie& cookie)
{
    // An expiry of 0 marks a session cookie, which never counts as expired here.
    return cookie.expires != 0 && cookie.expires < static_cast<int64_t>(std::time(nullptr));
}

} // namespace

WStoreCookieJar& WStoreCookieJar::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new WStoreCookieJar());
    return *s_pInstance;
}

void WStoreCookieJar::Destroy()
{
    s_pInstance.reset();
}

WStoreCookieJar::WStoreCookieJar()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLSH* share = curl_share_init();
    CURL* helper = curl_easy_init();
    // Both handles are kept or neither is. After a failure the members stay null, and Attach,
    // EnsureLoaded and what builds on them report failure or find no cookies.
    if (share == nullptr || helper == nullptr ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK ||
        curl_easy_setopt(helper, CURLOPT_SHARE, share) != CURLE_OK) {
        if (helper)
            curl_easy_cleanup(helper);
        if (share)
            curl_share_cleanup(share);
        return;
    }
    // An empty file name switches the cookie engine on without reading anything.
    curl_easy_setopt(helper, CURLOPT_COOKIEFILE, "");
    m_pShare = share;
    m_pHelper = helper;
}

WStoreCookieJar::~WStoreCookieJar()
{
    // The helper must go first: libcurl refuses to clean up a share that an easy handle still
    // uses.
    if (m_pHelper)
        curl_easy_cleanup(static_cast<CURL*>(m_pHelper));
    // Refused (and left) while a transfer still uses the share; the process then keeps it.
    if (m_pShare)
        curl_share_cleanup(static_cast<CURLSH*>(m_pShare));
}

std::string WStoreCookieJar::JarPath()
{
    // Without a valid folder the path is empty. The jar then works in memory only, and Save
    // returns false.
    const SFileSpec folder = SLocation::Get()->GetFolder(kFolderCommonData);
    if (!folder.IsValid() || folder.GetPath().IsEmpty())
        return std::string();
    std::string path = folder.GetPath().ToUTF8();
    if (path.back() != '/')
        path.push_back('/');
    return path + SString(kFileName).ToUTF8();
}

bool WStoreCookieJar::Attach(void* easyHandle)
{
    if (!m_pShare || !EnsureLoaded())
        return false;
    CURL* easy = static_cast<CURL*>(easyHandle);
    if (curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(m_pShare)) != CURLE_OK)
        return false;
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    return true;
}

bool WStoreCookieJar::EnsureLoaded()
{
    if (!m_pShare)
        return false;
    const std::string path = JarPath();
    // When the common data folder moves, the cookies in memory are replaced by those of the new
    // file.
    if (!m_bLoaded || path != m_LoadedPath)
        Load(path);
    return true;
}

void WStoreCookieJar::Reload()
{
    if (m_pShare)
        Load(JarPath());
}

void WStoreCookieJar::Load(const std::string& path)
{
    Clear();
    // Path and flag must be set before FileText is called below: it goes through GetCookies to
    // EnsureLoaded, which would otherwise call Load again without end.
    m_LoadedPath = path;
    m_bLoaded = true;
    m_FileText.assign(kFileHeader);
    m_FileText += '\n';
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    std::vector<SCookie> cookies;
    for (std::string line; std::getline(in, line);) {
        // The file is read as binary, so a line ending in CR LF keeps its CR, which would become
        // part of the cookie's value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        SCookie cookie;
        // Malformed and expired lines are skipped without failing the load. A file that cannot be
        // opened gives no lines and thus an empty jar.
        if (ParseLine(line, cookie) && !StoreCookieExpired(cookie))
            cookies.push_back(std::move(cookie));
    }
    Put(cookies);
    // Taken from the jar, not from the file as read, so both sides of the later comparison have
    // the same form. Lines skipped above do not count as a change.
    m_FileText = FileText();
}

void WStoreCookieJar::Clear()
{
    // "ALL" makes libcurl erase every cookie it holds, and through the share that covers the
    // attached transfers too.
    if (m_pHelper)
        curl_easy_setopt(static_cast<CURL*>(m_pHelper), CURLOPT_COOKIELIST, "ALL");
}

void WStoreCookieJar::Put(const std::vector<SCookie>& cookies)
{
    for (const SCookie& cookie : cookies) {
        const std::string line = FormatLine(cookie);
        // libcurl parses the line during the call, so the local string may go afterwards. Put adds
        // to what is there; callers that want a replacement call Clear first.
        curl_easy_setopt(static_cast<CURL*>(m_pHelper), CURLOPT_COOKIELIST, line.c_str());
    }
}

std::vector<WStoreCookieJar::SCookie> WStoreCookieJar::GetCookies()
{
    std::vector<SCookie> cookies;
    if (!EnsureLoaded())
        return cookies;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(static_cast<CURL*>(m_pHelper), CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return cookies;
    for (curl_slist* item = list; item != nullptr; item = item->next) {
        SCookie cookie;
        if (item->data != nullptr && ParseLine(item->data, cookie) && !StoreCookieExpired(cookie))
            cookies.push_back(std::move(cookie));
    }
    // The list belongs to the caller and must be freed; the cookies already hold copies of its
    // text.
    curl_slist_free_all(list);
    return cookies;
}

std::string WStoreCookieJar::FileText()
{
    std::string text(kFileHeader);
    text += '\n';
    for (const SCookie& cookie : GetCookies())
        text += FormatLine(cookie) + "\n";
    return text;
}

bool WStoreCookieJar::Save()
{
    if (!EnsureLoaded() || m_LoadedPath.empty())
        return false;
    const std::string text = FileText();
    std::error_code error;
    // The error is not examined, because a missing folder makes the write below fail anyway.
    std::filesystem::create_directories(std::filesystem::path(m_LoadedPath).parent_path(), error);
    SSafeFileWriter::Options options;
    // Only the file's owner may read or write it, since it holds login cookies.
    options.mode = 0600;
    if (SSafeFileWriter::WriteWhole(m_LoadedPath, text.data(), text.size(), options) != 0)
        return false;
    // Updated only after a successful write, so that after a failure SaveIfChanged still sees a
    // difference and tries again.
    m_FileText = text;
    return true;
}

bool WStoreCookieJar::SaveIfChanged()
{
    if (!EnsureLoaded())
        return false;
    // Unchanged text returns true without touching the file.
    return FileText() == m_FileText || Save();
}

bool WStoreCookieJar::HasCookie(const std::string& name, const std::string& host)
{
    for (const SCookie& cookie : GetCookies())
        if (cookie.name == name && DomainMatches(cookie, host))
            return true;
    return false;
}

bool WStoreCookieJar::RemoveCookie(const std::string& name, const std::string& host)
{
    std::vector<SCookie> kept;
    bool removed = false;
    for (SCookie& cookie : GetCookies()) {
        if (cookie.name == name && DomainMatches(cookie, host))
            removed = true;
        else
            kept.push_back(std::move(cookie));
    }
    if (!removed)
        return false;
    // The jar is rebuilt from the cookies kept. The result says that a cookie was removed from
    // memory, whether or not the save succeeded.
    Clear();
    Put(kept);
    Save();
    return true;
}

bool WStoreCookieJar::ReplaceHostCookies(const std::string& host, const std::vector<SCookie>& cookies)
{
    if (!EnsureLoaded())
        return false;
    std::vector<SCookie> kept;
    // Drops whatever would match the host, including cookies of a parent domain that cover
    // subdomains. An empty list of new cookies thus just clears the host.
    for (SCookie& cookie : GetCookies())
        if (!DomainMatches(cookie, host))
            kept.push_back(std::move(cookie));
    kept.insert(kept.end(), cookies.begin(), cookies.end());
    Clear();
    Put(kept);
    return Save();
}

bool WStoreCookieJar::ParseLine(const std::string& line, SCookie& cookie)
{
    std::string text = line;
    cookie = SCookie();
    // Must be tested before the comment check, because this mark starts with '#' as well and such
    // cookies would be lost as comments.
    if (text.rfind(kStoreCookieHttpOnlyMark, 0) == 0) {
        cookie.httpOnly = true;
        text.erase(0, std::char_traits<char>::length(kStoreCookieHttpOnlyMark));
    } else if (text.empty() || text[0] == '#') {
        return false;
    }
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        // Empty fields are kept, so positions stay fixed: domain, subdomain flag, path, secure
        // flag, expiry, name, value. A tab inside the value gives eight fields, and the line is
        // refused.
        fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    // The value may be empty, and then the last tab may be missing.
    if (fields.size() == 6)
        fields.emplace_back();
    if (fields.size() != 7 || fields[0].empty() || fields[5].empty())
        return false;
    const auto flag = [](const std::string& f, bool& out) {
        if (f == "TRUE")
            out = true;
        else if (f == "FALSE")
            out = false;
        else
            return false;
        return true;
    };
    if (!flag(fields[1], cookie.includeSubdomains) || !flag(fields[3], cookie.secure))
        return false;
    const std::string& expires = fields[4];
    const auto parsed = std::from_chars(expires.data(), expires.data() + expires.size(), cookie.expires);
    // The whole field must be a number that fits: "12x", an empty field and an overflowing value
    // are all refused.
    if (parsed.ec != std::errc() || parsed.ptr != expires.data() + expires.size())
        return false;
    cookie.domain = fields[0];
    cookie.path = fields[2];
    cookie.name = fields[5];
    cookie.value = fields[6];
    return true;
}

std::string WStoreCookieJar::FormatLine(const SCookie& cookie)
{
    std::string line = cookie.httpOnly ? kStoreCookieHttpOnlyMark : "";
    line += cookie.domain + "\t" + (cookie.includeSubdomains ? "TRUE" : "FALSE") + "\t" + cookie.path + "\t" +
            (cookie.secure ? "TRUE" : "FALSE") + "\t" + std::to_string(cookie.expires) + "\t" + cookie.name + "\t" +
            cookie.value;
    return line;
}

// A leading dot is ignored, and an equal host matches whatever the flag says. With the flag set,
// "shop.example" also covers "pay.shop.example", but not "myshop.example", because the character
// before the matching end must be a dot.
bool WStoreCookieJar::DomainMatches(const SCookie& cookie, const std::string& host)
{
    std::string domain = StoreCookieLower(cookie.domain);
    const std::string name = StoreCookieLower(host);
    if (!domain.empty() && domain[0] == '.')
        domain.erase(0, 1);
    if (domain == name)
        return true;
    return cookie.includeSubdomains && name.size() > domain.size() &&
           name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
           name[name.size() - domain.size() - 1] == '.';
}
