// SStringPackage: one Package element of the string database, read and edited.
//
// A package holds the texts of one or more source files (its File children) in
// every translated language (one Language child per language, holding String
// elements keyed by "ID"). The English strings also carry the "hash" that
// identifies a string across languages and the "context" note for
// translators. This object is a view: it is bound to a document it does not
// own (normally the SText singleton) and to the Package element; copies share
// the binding. The language set here is the one that calls with language 0
// use. IDs, hashes and names go into the queries as XPath literals, so no
// value can change what a query selects.
//
// Failures are results (false, empty text, 0); nothing throws. One thread at a
// time, together with the document it is bound to.
#pragma once

#include "REVOBase.h"
#include "SLanguageTypes.h"

#include <utility>
#include <vector>

class SStringPackage : public REVOBase {
public:
    explicit SStringPackage(REVODatabase* database = nullptr, xercesc::DOMNode* package = nullptr,
                            eLanguageType language = kLanguageNone);
    SStringPackage(const SStringPackage& other);
    SStringPackage& operator=(const SStringPackage& other);
    ~SStringPackage() override;

    SString GetName() const;
    bool SetName(const SString& name);
    SString GetGroup() const;
    bool SetGroup(const SString& group);
    // A platform code outside the table reads as 0; 0, 4 and 5 write an empty text.
    ePlatformType GetPlatform() const;
    bool SetPlatform(ePlatformType platform);
    uint32_t GetPackageFiles(std::vector<SString>& files) const;
    bool SetPackageFiles(const std::vector<SString>& files);
    // The "type" codes of the Language children, in document order.
    uint32_t GetLanguages(std::vector<SString>& codes) const;
    eLanguageType GetLanguage() const { return m_Language; }
    void SetLanguage(eLanguageType language) { m_Language = language; }

    // Language 0 in any of these means the package's own language.
    bool LanguageExists(eLanguageType language) const;
    bool CreateLanguage(eLanguageType language);
    bool RemoveLanguage(eLanguageType language);
    uint32_t GetNumStrings(eLanguageType language) const;
    // Adds the IDs in document order; the number added.
    uint32_t GetStringIDs(std::vector<SString>& ids, eLanguageType language) const;
    // Every (ID, text) of a language in document order, read in one query.
    uint32_t GetStrings(std::vector<std::pair<SString, SString>>& strings, eLanguageType language) const;

    SString GetString(const SString& id, eLanguageType language) const;
    // The string at a 0-based position; true when its ID is not empty.
    bool GetString(uint32_t index, SString& id, SString& text, eLanguageType language) const;
    bool StringExists(const SString& id, eLanguageType language) const;
    bool SetString(const SString& id, const SString& text, eLanguageType language);
    bool RemoveString(const SString& id, eLanguageType language);
    bool RemoveStringGlobal(const SString& id);
    bool ChangeStringID(const SString& oldID, const SString& newID);
    bool MoveStringGlobal(const SString& id, const SString& targetPackageName);

    // Context and hash live on the English string, whatever language is asked.
    SString GetContext(const SString& id) const;
    bool SetContext(const SString& id, const SString& context);
    // Computed from the package name and the ID and stored on first demand.
    SString GetHash(const SString& id);
    // The English text of the string with that hash; empty when none.
    SString GetEnglishStringByHash(const SString& hash) const;
    // Sets the translation of the string with that hash (never English).
    bool HashSetString(const SString& hash, const SString& text, eLanguageType language);

    // Copies attributes, files and one language (or every language) into the
    // target package, for the XML export; the test languages are derived from
    // English, and endMarkers appends "*" to every text.
    bool SerializeLanguage(eLanguageType language, SStringPackage& target, bool endMarkers) const;
    bool SerializeAllLanguages(SStringPackage& target, bool endMarkers) const;

    // The text as shown in a test language ("up" in capitals, "pig" with moved
    // first consonants); unchanged for every real language.
    static SString ProcessStringForLanguage(const SString& text, eLanguageType language);

private:
    SString BuildStringQuery(const SString& query, eLanguageType language) const;
    bool CopyHeaderTo(SStringPackage& target) const;
    bool CopyLanguageTo(eLanguageType stored, eLanguageType shown, SStringPackage& target, bool endMarkers) const;
    std::vector<xercesc::DOMNode*> SelectAll(const SString& query) const;

    eLanguageType m_Language = kLanguageNone;
};
