/*
 * Builds a help address by putting the application's lower-cased tag and a topic word into a
 * pattern from SLocation, then hands it to SInternet.
 */
#include "SHelp.h"

#include "SAppInfo.h"
#include "SInternet.h"
#include "SLocation.h"

std::unique_ptr<SHelp> SHelp::s_pInstance;

SHelp* SHelp::Get()
{
    // Destroy leaves the pointer null, so a later Get makes a new instance.
    if (!s_pInstance)
        s_pInstance.reset(new SHelp());
    return s_pInstance.get();
}

void SHelp::Destroy()
{
    s_pInstance.reset();
}

SString SHelp::GetHelpURL(int type)
{
    SString tag = SAppInfo::Get()->GetTag();
    tag.MakeLower();
    const SString topic(type == kBackstageHelp ? u"backstage" : u"apphelp");
    SString url;
    url.FormatNative(SLocation::GetURL(kUrlLocationQuery).c_str(), tag, topic);
    return url;
}

bool SHelp::ShowHelp(int type)
{
    SInternet().ShowURL(GetHelpURL(type));
    return true;
}
