#include "SUserPrefs.h"

#include "WSecretStore.h"

namespace {
const char16_t* const kPasswordKey = u"online_login_password";
}

std::unique_ptr<SUserPrefs> SUserPrefs::s_pInstance;

SUserPrefs::SUserPrefs() : SPrefs(kPrefDomainCurrentUser) {}

SUserPrefs* SUserPrefs::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SUserPrefs());
    return s_pInstance.get();
}

void SUserPrefs::Destroy()
{
    s_pInstance.reset();
}

#define TF_PREFS_DEFINE_USER(kind, stem, key, def) TF_PREFS_DEFINE(SUserPrefs, kind, stem, key, def)
TF_USERPREFS_KEYS(TF_PREFS_DEFINE_USER)
#undef TF_PREFS_DEFINE_USER

void SUserPrefs::Purge()
{
#define TF_PREFS_RESET(kind, stem, key, def) Reset##stem();
    TF_USERPREFS_KEYS(TF_PREFS_RESET)
#undef TF_PREFS_RESET
    ResetOnlineLoginPassword();
}

SString SUserPrefs::GetOnlineLoginPassword() const
{
    SString password;
    if (GetKeyPath().IsEmpty() || !WSecretStore::Lookup(GetKeyPath(), SString(kPasswordKey), password))
        return SString();
    return password;
}

bool SUserPrefs::SetOnlineLoginPassword(const SString& password)
{
    if (Key() == nullptr)
        return false;
    // A password that an older version kept in the clear does not stay behind.
    SetStringValue(SString(kPasswordKey), SString());
    if (password.IsEmpty())
        return WSecretStore::Clear(GetKeyPath(), SString(kPasswordKey));
    return WSecretStore::Store(GetKeyPath(), SString(kPasswordKey), password);
}

void SUserPrefs::ResetOnlineLoginPassword()
{
    SetOnlineLoginPassword(SString());
}
