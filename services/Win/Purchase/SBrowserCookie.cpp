/*
 * Ties the login cookie to the host of the store's secure site and passes both to the shared
 * cookie jar.
 */
#include "SBrowserCookie.h"

#include "SLocation.h"
#include "SPurchaseBrowserBase.h"
#include "WStoreCookieJar.h"
#include "WStorePageLoader.h"

std::string SBrowserCookie::StoreHost()
{
    std::string scheme;
    std::string host;
    long port = 0;
    WStorePageLoader::SplitURL(SLocation::GetURL(kUrlSecureSite).ToUTF8(), scheme, host, port);
    // The result of the split is not tested: callers treat an empty host as no cookie and leave
    // the jar alone.
    return host;
}

void SBrowserCookie::DeleteLoginCookie()
{
    const std::string host = StoreHost();
    if (!host.empty())
        WStoreCookieJar::Get().RemoveCookie(SString(SPurchaseBrowserBase::kCookieName).ToUTF8(), host);
}

bool SBrowserCookie::IsCookiePresent()
{
    const std::string host = StoreHost();
    return !host.empty() && WStoreCookieJar::Get().HasCookie(SString(SPurchaseBrowserBase::kCookieName).ToUTF8(), host);
}
