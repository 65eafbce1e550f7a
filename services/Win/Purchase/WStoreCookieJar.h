// WStoreCookieJar: the cookies of the store's pages, one jar for the process.
//
// The store recognises a logged-in user by its session cookie ("PHPSESSID"), so the
// hidden page loads and, later, the store window must send the cookies the store set
// in any earlier load. Every page load attaches its transfer to this jar (one libcurl
// cookie store shared by all transfers), and the jar is written to a file after each
// load and each change: "Store Cookies.txt" in the common data folder, in the
// cookies.txt text format ("# Netscape HTTP Cookie File", one tab-separated line per
// cookie) that libcurl and WebKitGTK both read. The file is private to the user
// (0600) and saved atomically; session cookies are kept in it, expired ones dropped.
//
// The jar reads its file on first use and again whenever the common data folder
// changes (a test's own home) or Reload is called (another program wrote the file).
// A line of the file that is not a cookie is skipped.
//
// User-interface thread only; Get creates the jar on first use, Destroy drops it.
#pragma once

#include "SString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WStoreCookieJar {
public:
    static constexpr const char16_t* kFileName = u"Store Cookies.txt";
    static constexpr const char* kFileHeader = "# Netscape HTTP Cookie File";

    // One cookie as the cookies.txt format holds it.
    struct SCookie {
        std::string domain; // without the "#HttpOnly_" mark, a leading "." kept
        bool includeSubdomains = false;
        std::string path;
        bool secure = false;
        int64_t expires = 0; // seconds since 1970; 0 for a session cookie
        std::string name;
        std::string value;
        bool httpOnly = false;
    };

    static WStoreCookieJar& Get();
    static void Destroy();
    ~WStoreCookieJar();
    WStoreCookieJar(const WStoreCookieJar&) = delete;
    WStoreCookieJar& operator=(const WStoreCookieJar&) = delete;

    // The jar's file in the current common data folder.
    static std::string JarPath();

    // Makes a transfer (a libcurl easy handle) send and receive through the jar.
    // False when the jar could not be set up; the transfer then runs without cookies.
    bool Attach(void* easyHandle);
    // Writes the cookies to the file. False when the file could not be written.
    bool Save();
    // Save, when the cookies differ from those the file was last read or written with.
    bool SaveIfChanged();
    // Forgets the cookies held and reads the file again.
    void Reload();

    // The cookies now held (expired ones left out).
    std::vector<SCookie> GetCookies();
    // Whether a cookie of that name is held for the host (its own or one of a domain
    // the host belongs to).
    bool HasCookie(const std::string& name, const std::string& host);
    // Drops every cookie of that name for the host and saves the jar; true when one
    // was held.
    bool RemoveCookie(const std::string& name, const std::string& host);

    // Puts the cookies in place of every cookie held for the host (a browser's cookies
    // for the store after it ran) and saves the jar; false when it could not be saved.
    bool ReplaceHostCookies(const std::string& host, const std::vector<SCookie>& cookies);

    // One cookies.txt line and back; false for a line that is not a cookie.
    static bool ParseLine(const std::string& line, SCookie& cookie);
    static std::string FormatLine(const SCookie& cookie);
    // Whether a cookie's domain applies to the host (names without case).
    static bool DomainMatches(const SCookie& cookie, const std::string& host);

private:
    WStoreCookieJar();
    // Reads the file when the jar is not loaded or its file has changed place.
    bool EnsureLoaded();
    void Load(const std::string& path);
    void Clear();
    void Put(const std::vector<SCookie>& cookies);
    // The file's text for the cookies now held.
    std::string FileText();

    void* m_pShare = nullptr;  // CURLSH*
    void* m_pHelper = nullptr; // CURL* attached to the share, to read and change the cookies
    std::string m_LoadedPath;
    // The text the file holds as far as this jar knows (read or written last).
    std::string m_FileText;
    bool m_bLoaded = false;

    static std::unique_ptr<WStoreCookieJar> s_pInstance;
};
