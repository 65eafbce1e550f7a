// SStringPak: the texts of one source file's package in one language, as the
// rest of the system reads them.
//
// Made by SText::GetStringPak for a source file (or copied out of its cache)
// and owned by the caller, usually for one function or one window. The pack
// looks its package up on the first GetString and keeps that binding; a pack
// of a file that no package lists warns once and answers from its fallback
// (the "Common Strings" pack owned by SText, which must outlive it) or with
// the key itself. A missing text never fails: the answer is then the key.
//
// Values are filled into a text's fields by SStringFields::Fill, never by a
// printf-style formatter, so a translation cannot make a lookup read or write
// memory. "#VERSION#", "#PRODUCT#" and "#PLATFORM#" become the application's
// version, name and platform.
//
// Copies share the binding: a copy of a loaded pack reads without loading
// again. The binding, language, loaded flag and fallback are mutable, so a const
// pack loads itself on first use. One thread at a time, and not while another
// thread changes the string database.
#pragma once

#include "REVOBase.h"
#include "SLanguageTypes.h"
#include "SString.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class SText;

class SStringPak {
public:
    explicit SStringPak(const SString& key = SString(), const SStringPak* fallback = nullptr);
    SStringPak(const SStringPak& other);
    SStringPak& operator=(const SStringPak& other);
    virtual ~SStringPak();

    // The text of a key (trimmed of blanks and line ends) with its fields filled
    // from the two values when the first is not empty. Unknown keys give the
    // trimmed key; with no string database open, the key as given.
    SString GetString(const SString& key, const SString& first = SString::s_BlankString,
                      const SString& second = SString::s_BlankString) const;
    // A null key gives an empty text; the key is 8-bit (Latin-1) text.
    SString GetString(const char* key, const SString& first = SString::s_BlankString,
                      const SString& second = SString::s_BlankString) const;
    juce::String GetJuceString(const SString& key, const SString& first = SString::s_BlankString,
                               const SString& second = SString::s_BlankString) const;
    juce::String GetJuceString(const char* key, const SString& first = SString::s_BlankString,
                               const SString& second = SString::s_BlankString) const;

    const SString& GetKey() const { return m_Key; }
    eLanguageType GetLanguage() const { return m_Language; }
    bool IsValid() const { return m_Binding.IsValid(); }

private:
    friend class SText;

    bool LoadStringPak(const SString& key, const SStringPak* fallback) const;
    bool IsPakLoaded() const { return m_bLoaded; }
    void SetLanguage(eLanguageType language) { m_Language = language; }
    // Forgets the binding, so that the next use looks the package up again.
    void Unload() const;
    SString BuildStringQuery(const SString& query) const;
    static SString ReplaceControlCodes(const SString& text);

    mutable REVOBase m_Binding;
    mutable SString m_Key;
    mutable eLanguageType m_Language = kLanguageNone;
    mutable bool m_bLoaded = false;
    mutable const SStringPak* m_pFallback = nullptr;
    // The SText document generation the binding belongs to.
    mutable uint32_t m_Generation = 0;
};
