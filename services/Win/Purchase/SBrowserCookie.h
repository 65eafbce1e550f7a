// SBrowserCookie: the store's login cookie ("PHPSESSID") for the store's secure
// site, in the store's cookie jar (WStoreCookieJar), which the store's pages share.
//
// Static operations only; user-interface thread.
#pragma once

#include <string>

class SBrowserCookie {
public:
    // Drops the login cookie, so that the store no longer knows this program's user.
    static void DeleteLoginCookie();
    // Whether the jar holds the login cookie for the store's site (its value is not read).
    static bool IsCookiePresent();
    // The host of the store's secure site, in lower case; empty when it does not parse.
    static std::string StoreHost();
};
