// The languages and platforms of the string database, and their short codes.
//
// The codes are what the string database stores ("en", "de", ... on Language
// elements; "Cross", "Win", "Mac" on Package elements). Two test languages,
// "up" and "pig", exist in no file: they read and are stored as English
// (TranslateLanguage) and are derived from it when strings are exported.
// All functions are pure and may be called from any thread.
#pragma once

#include "SString.h"

#include <cstdint>

enum eLanguageType : int32_t {
    kLanguageNone = 0,
    kLanguageEnglish = 1,
    kLanguageGerman = 2,
    kLanguageFrench = 3,
    kLanguageJapanese = 4,
    kLanguageChinese = 5,
    kLanguageItalian = 6,
    kLanguageSpanish = 7,
    kLanguagePortugueseBrazil = 8,
    kLanguageDutch = 9,
    kLanguageUpperCase = 10, // test language: English in capitals
    kLanguagePigLatin = 11   // test language: English words with their first consonant moved to the end
};

enum ePlatformType : int32_t {
    kPlatformNone = 0,
    kPlatformCross = 1,
    kPlatformWin = 2,
    kPlatformMac = 3,
    kPlatformCrossOrWin = 4, // query scope only
    kPlatformCrossOrMac = 5  // query scope only
};

// The code of a language ("en", "pt-br", "up"); empty for 0 and unknown values.
SString LanguageToString(eLanguageType language);
// The lower-case English name ("english", "portuguese brazil") of languages 1-9.
SString LanguageToLocale(eLanguageType language);
// The language whose code equals the text exactly (no case folding); 0 for none.
eLanguageType StringToLanguage(const SString& code);
// The test languages give English; every other value is returned unchanged.
eLanguageType TranslateLanguage(eLanguageType language);
// "Cross", "Win" or "Mac" for 1-3; empty for any other value.
SString PlatformToString(ePlatformType platform);
// 1, 2 or 3 for "Cross", "Win" or "Mac" exactly; otherwise 0.
ePlatformType StringToPlatform(const SString& code);
