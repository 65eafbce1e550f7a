/*
 * Answers text lookups for one source file and binds to that file's package on the first request.
 * GetString trims the key, lets LoadStringPak bind, asks the package, then the fallback pack, and
 * settles for the key itself; after that it fills fields and replaces control codes. The binding
 * is kept with the generation of the document it was made from, and a different generation makes
 * the next load start afresh.
 */
#include "SStringPak.h"

#include "SAppInfo.h"
#include "SStringFields.h"
#include "SStringPackage.h"
#include "SText.h"

namespace {

const SString kPakStringByIDQuery(u"Language[ @type=\"|LangScope|\" ]/String[ @ID=\"%s\"]");
const char16_t* const kPakTrimUnits = u" \t\r\n";

} // namespace

SStringPak::SStringPak(const SString& key, const SStringPak* fallback) : m_Key(key), m_pFallback(fallback) {}

SStringPak::SStringPak(const SStringPak& other)
    : m_Binding(other.m_Binding), m_Key(other.m_Key), m_Language(other.m_Language), m_bLoaded(other.m_bLoaded),
      m_pFallback(other.m_pFallback), m_Generation(other.m_Generation)
{
}

SStringPak& SStringPak::operator=(const SStringPak& other)
{
    if (this != &other) {
        m_Binding = other.m_Binding;
        m_Key = other.m_Key;
        m_Language = other.m_Language;
        m_bLoaded = other.m_bLoaded;
        m_pFallback = other.m_pFallback;
        m_Generation = other.m_Generation;
    }
    return *this;
}

SStringPak::~SStringPak() = default;

// Key and fallback are kept, so the same pack can find its package again in the next document.
void SStringPak::Unload() const
{
    // A fresh binding: nothing of the old document's queries is kept.
    m_Binding = REVOBase();
    m_bLoaded = false;
    m_Language = kLanguageNone;
}

SString SStringPak::BuildStringQuery(const SString& query) const
{
    if (m_Language == kLanguageNone)
        return SString();
    SString result(query);
    result.ReplaceAll(SString(u"|LangScope|"), LanguageToString(m_Language));
    return result;
}

bool SStringPak::LoadStringPak(const SString& key, const SStringPak* fallback) const
{
    // An empty key means "keep the present one", which is how GetString calls this.
    if (!key.IsEmpty())
        m_Key = key;
    SText* text = SText::Get();
    // A binding made before the database was closed or reopened points into a
    // document that is gone.
    if (m_bLoaded && m_Generation != text->GetDocumentGeneration())
        Unload();
    if (m_bLoaded)
        return m_Binding.IsValid();
    if (!text->IsDatabaseOpen())
        return false;
    // Set before the search, so that a missing package is searched for and reported once per
    // document and not on each lookup. Later calls then get false from the invalid binding.
    m_bLoaded = true;
    m_Generation = text->GetDocumentGeneration();
    m_Language = text->GetLanguage();
    std::unique_ptr<SStringPackage> package = text->GetPackageByFile(m_Key);
    if (package && package->IsValid()) {
        m_Binding.Initialize(text, package->GetDefaultNode());
        if (fallback)
            m_pFallback = fallback;
        return m_Binding.IsValid();
    }
    text->ReportMissingPackage(m_Key);
    return false;
}

SString SStringPak::GetString(const SString& key, const SString& first, const SString& second) const
{
    SString trimmed(key);
    trimmed.Trim(kPakTrimUnits);
    if (trimmed.IsEmpty() || m_Key.IsEmpty())
        return SString();
    // False has two meanings here. Without an open database the pack is still not loaded, and the
    // key goes back untrimmed; with a missing package it counts as loaded, and the lookup goes on
    // to the fallback.
    if (!LoadStringPak(SString(), nullptr) && !m_bLoaded)
        return key; // no string database open
    SString text;
    const SString query = BuildStringQuery(kPakStringByIDQuery);
    if (!query.IsEmpty())
        text = m_Binding.GetValueString(query, trimmed);
    if (text.IsEmpty() && m_pFallback)
        text = m_pFallback->GetString(trimmed, SString::s_BlankString, SString::s_BlankString);
    if (text.IsEmpty())
        return trimmed;
    // An empty first value leaves all fields as they stand, even when the second has text.
    if (!first.IsEmpty())
        text = SStringFields::Fill(text, first, second);
    // Runs after the filling, so a control code inside a filled value is replaced too.
    return ReplaceControlCodes(text);
}

SString SStringPak::GetString(const char* key, const SString& first, const SString& second) const
{
    if (!key)
        return SString();
    SString converted;
    converted.AssignCString(key);
    return GetString(converted, first, second);
}

juce::String SStringPak::GetJuceString(const SString& key, const SString& first, const SString& second) const
{
    return GetString(key, first, second).GetJuceString();
}

juce::String SStringPak::GetJuceString(const char* key, const SString& first, const SString& second) const
{
    return GetString(key, first, second).GetJuceString();
}

SString SStringPak::ReplaceControlCodes(const SString& text)
{
    if (!text.IsFound(SString(u"#")))
        return text;
    SString out(text);
    const SAppInfo* info = SAppInfo::Get();
    if (out.IsFound(SString(u"#VERSION#")))
        out.ReplaceAll(SString(u"#VERSION#"), info->GetVersionString());
    if (out.IsFound(SString(u"#PRODUCT#")))
        out.ReplaceAll(SString(u"#PRODUCT#"), info->GetName());
    if (out.IsFound(SString(u"#PLATFORM#")))
        out.ReplaceAll(SString(u"#PLATFORM#"), info->GetPlatform());
    return out;
}
