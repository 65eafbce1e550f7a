/*
 * Converts languages and platforms between their enum values and the short texts that stand for
 * them. Language lookups in both directions search one table, so a code is written down once;
 * platforms use plain comparisons. Unmatched input gives an empty string or the None value, not an
 * error.
 */
#include "SLanguageTypes.h"

#include <array>

namespace {

struct LanguageEntry {
    eLanguageType language;
    const char16_t* code;
    const char16_t* locale;
};

// The size must equal the number of rows: with fewer rows, the remaining entries would be
// zero-filled, match kLanguageNone and carry null text pointers.
constexpr std::array<LanguageEntry, 11> kLanguages{{
    {kLanguageEnglish, u"en", u"english"},
    {kLanguageGerman, u"de", u"german"},
    {kLanguageFrench, u"fr", u"french"},
    {kLanguageJapanese, u"jp", u"japanese"},
    {kLanguageChinese, u"zh", u"chinese"},
    {kLanguageItalian, u"it", u"italian"},
    {kLanguageSpanish, u"es", u"spanish"},
    {kLanguagePortugueseBrazil, u"pt-br", u"portuguese brazil"},
    {kLanguageDutch, u"nl", u"dutch"},
    {kLanguageUpperCase, u"up", u""},
    {kLanguagePigLatin, u"pig", u""},
}};

// The pointer refers to the constant table, so callers never free it. kLanguageNone has no row and
// gives nullptr.
const LanguageEntry* FindLanguage(eLanguageType language)
{
    for (const LanguageEntry& entry : kLanguages)
        if (entry.language == language)
            return &entry;
    return nullptr;
}

} // namespace

SString LanguageToString(eLanguageType language)
{
    const LanguageEntry* entry = FindLanguage(language);
    return entry ? SString(entry->code) : SString();
}

SString LanguageToLocale(eLanguageType language)
{
    const LanguageEntry* entry = FindLanguage(language);
    return entry ? SString(entry->locale) : SString();
}

eLanguageType StringToLanguage(const SString& code)
{
    if (code.IsEmpty())
        return kLanguageNone;
    for (const LanguageEntry& entry : kLanguages)
        if (code == entry.code)
            return entry.language;
    return kLanguageNone;
}

eLanguageType TranslateLanguage(eLanguageType language)
{
    return (language == kLanguageUpperCase || language == kLanguagePigLatin) ? kLanguageEnglish : language;
}

SString PlatformToString(ePlatformType platform)
{
    switch (platform) {
    case kPlatformCross:
        return SString(u"Cross");
    case kPlatformWin:
        return SString(u"Win");
    case kPlatformMac:
        return SString(u"Mac");
    // Also reached by kPlatformCrossOrWin and kPlatformCrossOrMac, which are search scopes and so
    // have no code of their own.
    default:
        return SString();
    }
}

ePlatformType StringToPlatform(const SString& code)
{
    if (code == u"Cross")
        return kPlatformCross;
    if (code == u"Win")
        return kPlatformWin;
    if (code == u"Mac")
        return kPlatformMac;
    return kPlatformNone;
}
