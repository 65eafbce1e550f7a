/*
 * Turns result codes and string keys into message texts and keeps the don't-show-again bits in one
 * user setting. Both ShowError overloads convert the code, drop a cancellation, find a key through
 * GetErrorKey and end in the virtual ShowMessage, which a subclass implements. The flag functions
 * hold no state: they load the whole setting and test or change bits in it. One group works on the
 * raw value, the other on the range-checked value from ReadOnceFlags, so the two can disagree
 * about the same setting.
 */
#include "SMessageDialogBase.h"

#include "SBitFlags.h"
#include "SErrorCodes.h"
#include "SStringFields.h"
#include "SText.h"
#include "SUserPrefs.h"

namespace {
// 8192 is 1 shifted left by 13, so values made of messages 1 to 13 stay below it. A higher message
// number needs a higher limit, or its stored bit makes ReadOnceFlags return 0.
constexpr int32_t kOnceFlagsLimit = 8192;

// Bits of the once-per-run messages 8 and 9.
constexpr uint32_t kOncePerRunMask = (1u << (kTellPreviewNeedsInternet - 1)) | (1u << (kTellPreviewOpenFailure - 1));

// Keeps flag - 1 within the 32 bits of the value. Flag 0, the default of a message without a check
// box, is rejected here.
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
    // Without a string package the key itself becomes the text, so the message still says
    // something.
    return m_pStrings != nullptr ? m_pStrings->GetString(key) : SString(key);
}

SString SMessageDialogBase::GetText(const SString& key) const
{
    if (key.IsEmpty())
        return SString();
    return m_pStrings != nullptr ? m_pStrings->GetString(key) : key;
}

SString SMessageDialogBase::ComposeText(const char* key, const SString& a, const SString& b,
                                        const SString& suffix) const
{
    SString text = GetText(key);
    // The suffix has to be appended before filling, because its own fields take values too:
    // ShowError by code passes the error tag as suffix and the code with its context as a.
    text += suffix;
    return SStringFields::Fill(text, a, b);
}

SString SMessageDialogBase::GetErrorKey(long code)
{
    switch (code) {
    case kNoMovieDataErr:
        return SString(u"ERR_NO_MOVIE_DATA_FOUND");
    case kInvalidMediaErr:
        return SString(u"ERR_INVALID_MEDIA");
    case kCantOpenHandlerErr:
        return SString(u"ERR_OPENING_HANDLER");
    case kBadCompressionErr:
        return SString(u"ERR_INVALID_COMPRESSION_TYPE");
    case kBadSoundFileErr:
        return SString(u"ERR_SOUND_FILE_BAD");
    case kResourceMissingErr:
        return SString(u"ERR_APP_RESOURCE_MISSING");
    case kMemoryFullErr:
        return SString(u"ERR_MEMORY_FULL_ERR");
    case kFileOpenForWriteErr:
        return SString(u"ERR_FILE_OPENED_FOR_WRITE");
    case kFileExistsErr:
        return SString(u"ERR_FILE_EXISTS");
    case kFileBusyErr:
        return SString(u"ERR_FILE_BUSY");
    case kVolumeLockedErr:
        return SString(u"ERR_VOLUME_LOCKED");
    case kFileLockedErr:
        return SString(u"ERR_FILE_LOCKED");
    case kFileNotFoundErr:
        return SString(u"ERR_FILE_NOT_FOUND");
    case kEndOfFileErr:
        return SString(u"ERR_END_OF_FILE_UNEXPECTED");
    case kIOErr:
        return SString(u"ERR_IO_ERROR");
    case kVolumeNotFoundErr:
        return SString(u"ERR_VOLUME_NOT_FOUND");
    case kDiskFullErr:
        return SString(u"ERR_DISK_FULL");
    case kWriteErr:
        return SString(u"ERR_CANT_WRITE_TO_FILE");
    case kWritePermissionErr:
        return SString(u"ERR_NO_WRITE_PERMISSION");
    case kNotAnAudioFileErr:
    case kCantFindHandlerErr: // no reader of sound or media can open the file
        return SString(u"ERR_NOT_AN_AUDIO_FILE");
    case kQuickTimeNotInstalledErr:
        return SString(u"ERR_QUICKTIME_NOT_INSTALLED");
    case kQuickTimeNeedsUpdatingErr:
        return SString(u"ERR_QUICKTIME_NEEDS_UPDATING");
    case kQuickTimeInstalledIncorrectlyErr:
        return SString(u"ERR_QUICKTIME_INSTALLED_INCORRECTLY");
    case kActiveMovieCantOpenFileErr:
        return SString(u"ERR_ACTIVEMOVIE_CANT_OPEN_FILE");
    case kActiveMovieCantSaveErr:
        return SString(u"ERR_ACTIVEMOVIE_CANT_SAVE");
    case kActiveMovieCantCombineAudioErr:
        return SString(u"ERR_ACTIVEMOVIE_CANT_COMBINE_AUDIO");
    case kCantOpenOnlineHelpErr:
        return SString(u"ERR_CANT_OPEN_ONLINE_HELP");
    case kSystemTooOldErr:
        return SString(u"ERR_SYSTEM_TOO_OLD");
    case kMissingPurchaseComponentsErr:
        return SString(u"ERR_MISSING_PURCHASE_COMPS");
    case kExportFailedErr:
        return SString(u"ERR_EXPORT_FAILED");
    case kProtectedMediaTypeErr:
        return SString(u"ERR_APPLE_PROTECTED_TYPE");
    case kCantOpenFileErr:
        return SString(u"ERR_CANT_OPEN_FILE");
    case kTagOnly1Err:
    case kTagOnly2Err:
    case kTagOnly3Err:
        // With the empty key ComposeText yields just the filled suffix, so ShowError by code shows
        // the tag alone.
        return SString();
    default:
        return SString(u"ERR_GENERIC");
    }
}

bool SMessageDialogBase::ShowError(long code, const SString& context)
{
    const long c = ConvertErrorCode(code);
    // Tested after the conversion, so a code that ConvertErrorCode maps to a cancellation stays
    // silent as well.
    if (c == kUserCanceledErr)
        return true;
    const SString first = SString::Formatted(u"%ld %s", c, context);
    // The key's temporary string lives until the end of this statement, which keeps the GetCString
    // pointer valid during the call but not after it.
    ShowMessage(GetErrorKey(c).GetCString(), kErrTypeReport, first, SString::s_BlankString, GetText("TEXT_ERROR_TAG"));
    return true;
}

bool SMessageDialogBase::ShowError(const char* key, long code, const SString& context)
{
    const long c = ConvertErrorCode(code);
    if (c == kUserCanceledErr)
        return true;
    // The number shown is the one the caller passed, while the text is looked up by the converted
    // code.
    const SString codeText = SString::Formatted(u"%ld", code);
    const SString first = SStringFields::Fill(GetText(GetErrorKey(c)), codeText, SString::s_BlankString);
    ShowMessage(key, kErrTypeReport, first, context);
    return true;
}

bool SMessageDialogBase::ShowMessageDebug(const SString& text, EErrType type, const SString& r1, const SString& r2)
{
    // Both values are packed into one string, since the message's first field is taken by the
    // text: 3 and 7 give "r1=3, r2=7".
    const SString values = SStringFields::Fill(SString(u"r1=%s, r2=%s"), r1, r2);
    return ShowMessage("SM_DEBUG", type, text, values);
}

bool SMessageDialogBase::IsDontShowSet(EErrorBitFlag flag)
{
    if (!IsValidFlag(flag))
        return false;
    // Reads the raw setting without the range check. For a stored 8196 (8192 + 4) message 3 counts
    // as set here, but not in IsOnceFlagSet.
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

void SMessageDialogBase::ClearOncePerRunFlags()
{
    SUserPrefs* prefs = SUserPrefs::Get();
    SBitFlags flags(static_cast<uint32_t>(prefs->GetTellUserOnceFlags()));
    // The mask is 128 + 256 = 384, so a stored 388 becomes 4 and the other messages keep their
    // bits.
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
    // The range test must come first: flag 0 would otherwise turn into bit number 4294967295.
    return IsValidFlag(flag) && SBitFlags(static_cast<uint32_t>(ReadOnceFlags())).IsBitSet(uint32_t(flag - 1));
}

void SMessageDialogBase::StoreDontShow(EErrorBitFlag flag)
{
    if (!IsValidFlag(flag))
        return;
    // Starting from the checked value replaces an out-of-range setting: with -1 stored, silencing
    // message 3 writes 4, and no other bit survives.
    SBitFlags flags(static_cast<uint32_t>(ReadOnceFlags()));
    flags.SetBit(static_cast<uint32_t>(flag - 1), true);
    SUserPrefs::Get()->SetTellUserOnceFlags(static_cast<int32_t>(flags.GetFlags()));
}
