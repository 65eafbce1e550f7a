#include "SAppPrefs.h"

std::unique_ptr<SAppPrefs> SAppPrefs::s_pInstance;

SAppPrefs::SAppPrefs() : SPrefs(kPrefDomainLocalMachine) {}

SAppPrefs* SAppPrefs::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SAppPrefs());
    return s_pInstance.get();
}

void SAppPrefs::Destroy()
{
    s_pInstance.reset();
}

#define TF_PREFS_DEFINE_APP(kind, stem, key, def) TF_PREFS_DEFINE(SAppPrefs, kind, stem, key, def)
TF_APPPREFS_KEYS(TF_PREFS_DEFINE_APP)
#undef TF_PREFS_DEFINE_APP

void SAppPrefs::Purge()
{
    // The edition flag comes from the installation and survives a purge.
#define TF_PREFS_RESET(kind, stem, key, def)                                                                           \
    if (SString(key) != SString(u"is_consumer_app"))                                                                   \
        Reset##stem();
    TF_APPPREFS_KEYS(TF_PREFS_RESET)
#undef TF_PREFS_RESET
}
