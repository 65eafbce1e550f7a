#include "SMessageDialogBase.h"

#include "SBitFlags.h"
#include "SStringFields.h"
#include "SText.h"
#include "SUserPrefs.h"

namespace {
constexpr int32_t kOnceFlagsLimit = 8192;

// Bits of the once-per-run messages 8 and 9.
constexpr uint32_t kOncePerRunMask = (1u << (kTellPreviewNeedsInternet - 1)) | (1u << (kTellPreviewOpenFailure - 1));

bool IsValidFlag(EErrorBitFlag flag)
{
    return flag >= 1 && flag <= 32;
}
} // namespace

SMessageDialogBase::SMessageDialogBase() : m_pStrings(SText::Get()->GetStringPak("Cross\\Dialogs\\SMessageDialog")) {}

SMessageDialogBase::~SMessageDialogBase() = default;

SString SMessageDialogBase::GetText(const char* key) const
{
    if (key == nullptr || *key == 0)
        return SString();
    return m_pStrings != nullptr ? m_pStrings->GetString(key) : SString(key);
}

SString SMessageDialogBase::GetText(const SString& key) const
{
    if (key.IsEmpty())
        return SString();
    return m_pStrings != nullptr ? m_pStrings->GetString(key) : key;
}

SString SMessageDialogBase::GetErrorKey(long code)
{
    switch (code) {
    case -2048:
        return SString(u"ERR_NO_MOVIE_DATA_FOUND");
    case -2008:
        return SString(u"ERR_INVALID_MEDIA");
    case -2004:
        return SString(u"ERR_OPENING_HANDLER");
    case -223:
        return SString(u"ERR_INVALID_COMPRESSION_TYPE");
    case -208:
        return SString(u"ERR_SOUND_FILE_BAD");
    case -192:
        return SString(u"ERR_APP_RESOURCE_MISSING");
    case -108:
        return SString(u"ERR_MEMORY_FULL_ERR");
    case -49:
        return SString(u"ERR_FILE_OPENED_FOR_WRITE");
    case -48:
        return SString(u"ERR_FILE_EXISTS");
    case -47:
        return SString(u"ERR_FILE_BUSY");
    case -46:
        return SString(u"ERR_VOLUME_LOCKED");
    case -45:
        return SString(u"ERR_FILE_LOCKED");
    case -43:
        return SString(u"ERR_FILE_NOT_FOUND");
    case -39:
        return SString(u"ERR_END_OF_FILE_UNEXPECTED");
    case -36:
        return SString(u"ERR_IO_ERROR");
    case -35:
        return SString(u"ERR_VOLUME_NOT_FOUND");
    case -34:
        return SString(u"ERR_DISK_FULL");
    case -20:
        return SString(u"ERR_CANT_WRITE_TO_FILE");
    case 200:
        return SString(u"ERR_NOT_AN_AUDIO_FILE");
    case 201:
        return SString(u"ERR_QUICKTIME_NOT_INSTALLED");
    case 202:
        return SString(u"ERR_QUICKTIME_NEEDS_UPDATING");
    case 203:
        return SString(u"ERR_QUICKTIME_INSTALLED_INCORRECTLY");
    case 204:
        return SString(u"ERR_ACTIVEMOVIE_CANT_OPEN_FILE");
    case 205:
        return SString(u"ERR_ACTIVEMOVIE_CANT_SAVE");
    case 206:
        return SString(u"ERR_ACTIVEMOVIE_CANT_COMBINE_AUDIO");
    case 207:
        return SString(u"ERR_CANT_OPEN_ONLINE_HELP");
    case 209:
        return SString(u"ERR_SYSTEM_TOO_OLD");
    case 210:
        return SString(u"ERR_MISSING_PURCHASE_COMPS");
    case 211:
        return SString(u"ERR_EXPORT_FAILED");
    case 212:
        return SString(u"ERR_APPLE_PROTECTED_TYPE");
    case 213:
        return SString(u"ERR_CANT_OPEN_FILE");
    case 300:
    case 301:
    case 302:
        return SString();
    default:
        return SString(u"ERR_GENERIC");
    }
}

bool SMessageDialogBase::ShowError(long code, const SString& context)
{
    const long c = ConvertErrorCode(code);
    if (c == -128)
        return true;
    const SString first = SString::Formatted(u"%ld %s", c, context);
    ShowMessage(GetErrorKey(c).GetCString(), kErrTypeReport, first, SString::s_BlankString, GetText("TEXT_ERROR_TAG"));
    return true;
}

bool SMessageDialogBase::ShowError(const char* key, long code, const SString& context)
{
    const long c = ConvertErrorCode(code);
    if (c == -128)
        return true;
    const SString codeText = SString::Formatted(u"%ld", code);
    const SString first = SStringFields::Fill(GetText(GetErrorKey(c)), codeText, SString::s_BlankString);
    ShowMessage(key, kErrTypeReport, first, context);
    return true;
}

bool SMessageDialogBase::ShowMessageDebug(const SString& text, EErrType type, const SString& r1, const SString& r2)
{
    const SString values = SStringFields::Fill(SString(u"r1=%s, r2=%s"), r1, r2);
    return ShowMessage("SM_DEBUG", type, text, values);
}

bool SMessageDialogBase::IsDontShowSet(EErrorBitFlag flag)
{
    if (!IsValidFlag(flag))
        return false;
    const SBitFlags flags(static_cast<uint32_t>(SUserPrefs::Get()->GetTellUserOnceFlags()));
    return flags.IsBitSet(static_cast<uint32_t>(flag - 1));
}

void SMessageDialogBase::SetDontShow(EErrorBitFlag flag, bool dontShow)
{
    if (!IsValidFlag(flag))
        return;
    SUserPrefs* prefs = SUserPrefs::Get();
    SBitFlags flags(static_cast<uint32_t>(prefs->GetTellUserOnceFlags()));
    if (flags.SetBit(static_cast<uint32_t>(flag - 1), dontShow))
        prefs->SetTellUserOnceFlags(static_cast<int32_t>(flags.GetFlags()));
}

void SMessageDialogBase::ClearOncePerRunFlags() const
{
    SUserPrefs* prefs = SUserPrefs::Get();
    SBitFlags flags(static_cast<uint32_t>(prefs->GetTellUserOnceFlags()));
    if (flags.ClearFlag(kOncePerRunMask))
        prefs->SetTellUserOnceFlags(static_cast<int32_t>(flags.GetFlags()));
}

int32_t SMessageDialogBase::ReadOnceFlags()
{
    const int32_t value = SUserPrefs::Get()->GetTellUserOnceFlags();
    return (value < 0 || value >= kOnceFlagsLimit) ? 0 : value;
}

bool SMessageDialogBase::IsOnceFlagSet(EErrorBitFlag flag)
{
    return IsValidFlag(flag) && SBitFlags(static_cast<uint32_t>(ReadOnceFlags())).IsBitSet(uint32_t(flag - 1));
}

void SMessageDialogBase::StoreDontShow(EErrorBitFlag flag)
{
    if (!IsValidFlag(flag))
        return;
    SBitFlags flags(static_cast<uint32_t>(ReadOnceFlags()));
    flags.SetBit(static_cast<uint32_t>(flag - 1), true);
    SUserPrefs::Get()->SetTellUserOnceFlags(static_cast<int32_t>(flags.GetFlags()));
}
