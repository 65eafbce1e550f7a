// SText: the string database, the one XML file that holds every text the
// system shows, in every translated language.
//
// A process-wide singleton (Get, Destroy) that is itself the parsed document.
// The main program opens "TenorfieldPro.kxl" beside the program once at
// start-up; code that shows text asks GetStringPak for the pack of its own
// source file and reads texts from it by key. The package of a source file is
// the first Package (in document order) with a File whose file name, without
// folders and extension, equals the source file's name, case ignored.
// From the sixth request for one file name on, the pack is loaded once and
// handed out as copies.
//
// Besides that, the authoring side: packages by name, file and hash, lists of
// packages, groups and languages, and the translator files and XML exports
// (STextTranslatorFiles.cpp). Authoring changes the document in memory only;
// nothing here saves the string database itself.
//
// Threads: the database is opened, read and changed on the UI thread (the
// document and its query evaluator are shared by every pack, without a lock).
// The pack hand-out and its caches are guarded, so fetching a pack never races
// with another fetch. Failures are results; nothing throws.
#pragma once

#include "REVODatabase.h"
#include "SLanguageTypes.h"
#include "SStringPackage.h"
#include "SStringPak.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class SText : public REVODatabase {
public:
    static SText* Get();
    static void Destroy();

    ~SText() override;
    SText(const SText&) = delete;
    SText& operator=(const SText&) = delete;

    // Null opens the program's own file name with the extension "kxl" beside it.
    bool Open(const SFileSpec* file = nullptr) override;
    // Opens fileName (the program's name when empty) with the extension "kxl"
    // beside the program and sets the language (English for 0) whatever the
    // file's root says.
    bool OpenApplicationStringDatabase(eLanguageType language, SString fileName);

    eLanguageType GetLanguage() const { return m_Language; }
    void SetLanguage(eLanguageType language) { m_Language = language; }
    ePlatformType GetPlatformScope() const { return m_PlatformScope; }
    void SetPlatformScope(ePlatformType platform) { m_PlatformScope = platform; }
    SString GetGroupScope() const { return m_GroupScope; }
    void SetGroupScope(SString group) { m_GroupScope = std::move(group); }

    // The pack of a source file ("Cross\Movie\SMovie", "Cross/Movie/SMovie.cpp");
    // null for a path without a file name.
    std::unique_ptr<SStringPak> GetStringPak(const SString& sourcePath);
    // The path as 8-bit (Latin-1) text.
    std::unique_ptr<SStringPak> GetStringPak(const char* sourcePath);
    // The pack of "Common Strings" that every handed-out pack falls back to.
    // It outlives each SText object (packs kept by long-lived objects point at
    // it) and reloads itself from whichever database object is current.
    SStringPak* GetCommonStringPak() { return s_pCommonStringPak.get(); }
    // Every string of the current language of the package of that name, ID to
    // text; true when the map is not empty afterwards.
    bool GetStringPak(const SString& packageName, std::map<SString, SString>& strings);
    bool GetStringPak(const char* packageName, std::map<SString, SString>& strings);

    std::unique_ptr<SStringPackage> GetPackageByName(const SString& name);
    std::unique_ptr<SStringPackage> GetPackageByFile(const SString& file);
    std::unique_ptr<SStringPackage> GetPackageByHash(const SString& hash);
    bool ExistsPackageByName(const SString& name);
    bool ExistsPackageByFile(const SString& file);
    std::unique_ptr<SStringPackage> CreatePackage();
    bool DeletePackage(SStringPackage& package);
    // The packages of the platform scope, group scope and current language.
    uint32_t GetPackages(std::vector<SStringPackage>& packages);
    // The packages that hold every blank-separated word (case ignored) in a
    // File text or in the texts of a language.
    uint32_t GetPackages(SString words, std::vector<SStringPackage>& packages);
    uint32_t GetGroups(std::set<SString>& groups);
    // The language codes of all packages, and always "up" and "pig".
    uint32_t GetLanguages(std::set<SString>& codes);

    // Translator files (text lists of the untranslated English strings, read
    // back by hash) and XML exports of a selection of packages.
    static constexpr uint32_t kExportFailed = 0xFFFFFFFFu;
    uint32_t ExportTranslatorFile(ePlatformType platform, eLanguageType language, const std::vector<SString>& groups,
                                  const SFileSpec& output);
    // set counts the translations stored, unusable the lines that could not be
    // used (no such hash, a malformed line, or fields and control codes that
    // differ from the English text).
    bool ImportTranslatorFile(const SFileSpec& input, uint32_t& set, uint32_t& unusable);
    // The number of packages written; 0 when none is selected, kExportFailed
    // when the file could not be made or saved.
    uint32_t ExportXMLFile(ePlatformType platform, eLanguageType language, const std::vector<SString>& groups,
                           const SFileSpec& output);
    void ExportUsingEOLMarkers(bool on) { m_bExportEndMarkers = on; }
    // Texts held more than once in the selection, with their counts.
    uint32_t GetDuplicateStrings(ePlatformType platform, eLanguageType language, const std::vector<SString>& groups,
                                 std::map<SString, long>& duplicates);

    // Shown when a pack finds no package for its file. The default shows an
    // alert while a JUCE message loop runs and logs the text in any case.
    using WarningHandler = std::function<void(const SString& message)>;
    static void SetWarningHandler(WarningHandler handler);

    // The source-file name the packages are matched by: the last path component
    // ("/" or "\" separated) without its extension, in capitals.
    static SString PackageFileKey(const SString& path);
    // The last path component ("/" or "\" separated), as written.
    static SString SourceFileName(const SString& path);
    // Changes with every open and close, so that packs notice a new document.
    uint32_t GetDocumentGeneration() const { return m_Generation; }

protected:
    SText();
    void ResetCache() override;

private:
    friend class SStringPak;

    void ReportMissingPackage(const SString& key) const;
    void ForgetDocument();
    void BuildFileIndex();
    std::vector<xercesc::DOMNode*> SelectAll(const SString& query);
    uint32_t SelectPackages(const SString& query, eLanguageType language, std::vector<SStringPackage>& packages);
    static SString GetPackageQueryString(ePlatformType platform, std::vector<SString> groups, eLanguageType language);
    static uint32_t GetNumWordsInString(const SString& text);
    uint32_t ReadTranslatorLines(const SFileSpec& input, std::vector<SString>& lines) const;

    static std::unique_ptr<SStringPak> s_pCommonStringPak;
    static std::unique_ptr<SText> s_pInstance;
    static WarningHandler s_WarningHandler;
    // The last document generation given out by any SText object, so that a
    // pack bound to a document of an object that is gone never matches.
    static uint32_t s_LastGeneration;

    bool m_bExportEndMarkers = false;
    std::map<SString, SStringPak> m_PackCache;
    std::map<SString, long> m_RequestCounts;
    ePlatformType m_PlatformScope = kPlatformNone;
    eLanguageType m_Language = kLanguageNone;
    SString m_GroupScope;

    std::mutex m_HandOutLock;
    uint32_t m_Generation = 0;
    // File key to the first Package listing it, rebuilt when the document changed.
    std::map<SString, xercesc::DOMNode*> m_FileIndex;
    int32_t m_FileIndexModifiedCount = -1;
    uint32_t m_FileIndexGeneration = 0;
};
