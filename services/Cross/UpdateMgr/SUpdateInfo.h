// SUpdateInfo: one record ("Update" element) of an update list, the format shared by
// the list the maker's server publishes, the lists inside update packs and the
// local update stores; and the word tables of the list's enumerations.
//
// The document's root is "Updates"; its "Update" children are the records, in
// document order. A record's attributes say whom it is for (version, platform,
// product, product bounds, language, tag) and what follows a success (restart,
// rebuild or merge of the library database); its "File" child names the target
// (name, location, type, mode, sub-folder), "Source" where the data comes from,
// "Message" elements what the user is shown, per language. The update manager's
// selection and installers read records only through this class.
//
// Words are compared exactly and case-sensitively; a word that matches nothing
// gives 0. Booleans are written "True" and "False" and only "True" is true — with
// one exception kept from the format's history: "copy" on a move is true for
// "true" in any case. A "date" is read as ISO 8601 ("YYYY-MM-DD", optionally with a
// time), never by the user's locale, so a list decides the same for every user.
//
// The accessor holds its document (not owned), the record's element and the
// alternate document; every getter reads the XML and every setter writes it at
// once. Copies are shallow. One thread at a time, with its document.
#pragma once

#include "REVOBase.h"
#include "SDateTime.h"
#include "SFileSpec.h"
#include "SLibraryXMLDefs.h"
#include "SString.h"

#include <cstdint>
#include <memory>
#include <vector>

class REVODatabase;
class SStringPak;

enum eUpdateStatus : int32_t {
    kUpdateStatusNone = 0, // not yet judged
    kUpdateStatusReady = 1,
    kUpdateStatusUnused = 2,
    kUpdateStatusSuccess = 3,
    kUpdateStatusFailed = 4,
    kUpdateStatusDiscarded = 5 // not applicable or not needed; dropped from lists when read
};

enum eUpdateType : int32_t {
    kUpdateTypeNone = 0,
    kUpdateTypeReplace = 1,
    kUpdateTypeAdd = 2,
    kUpdateTypeUpdate = 3,
    kUpdateTypeMove = 4,
    kUpdateTypeRemove = 5,
    kUpdateTypeInstall = 6
};

enum eUpdateFileType : int32_t {
    kUpdateFileNone = 0,
    kUpdateFileXML = 1,
    kUpdateFileHTTP = 2,
    kUpdateFileBIN = 4,
    kUpdateFileSEQ = 5, // project
    kUpdateFileWAV = 6,
    kUpdateFileOGG = 7,
    kUpdateFileOVUP = 8, // update pack
    kUpdateFileOVDB = 9, // library database
    kUpdateFileOVDL = 10 // store download descriptor
};

enum eUpdateLocation : int32_t {
    kUpdateLocationNone = 0,
    kUpdateLocationFind = 1,
    kUpdateLocationInstallDir = 2,
    kUpdateLocationLibraries = 3,
    kUpdateLocationSoundFiles = 4,
    kUpdateLocationDocumentation = 5,
    kUpdateLocationNews = 6,
    kUpdateLocationProjects = 7,
    kUpdateLocationBlocking = 8,
    kUpdateLocationExporters = 9,
    kUpdateLocationUpdatePackages = 10,
    kUpdateLocationHitFiles = 11,
    kUpdateLocationPreviews = 12
};

enum eUpdatePlatform : int32_t { kUpdatePlatformAny = 0, kUpdatePlatformMac = 1, kUpdatePlatformWin = 2 };

enum eUpdateProduct : int32_t {
    kUpdateProductAny = 0,
    kUpdateProductTNR = 1,
    kUpdateProductBV = 2,
    kUpdateProductHJ = 3
};

// The picture of a record in the update list dialog.
enum eUpdateIcon : int32_t {
    kUpdateIconNews = 0,
    kUpdateIconFile = 1,
    kUpdateIconLibrary = 2,
    kUpdateIconPack = 3,
    kUpdateIconSound = 4
};

class SUpdateInfo : public REVOBase {
public:
    SUpdateInfo(REVODatabase* database = nullptr, xercesc::DOMNode* node = nullptr, REVODatabase* alternate = nullptr);
    SUpdateInfo(const SUpdateInfo& other) = default;
    SUpdateInfo& operator=(const SUpdateInfo& other) = default;
    ~SUpdateInfo() override = default;

    // ---- Words
    static SString BooleanToString(bool value);
    // Exactly "True" is true.
    static bool StringToBoolean(const SString& text);
    // 0 and 2 are written as the empty text.
    static SString UpdateStatusToString(eUpdateStatus status);
    static eUpdateStatus StringToUpdateStatus(const SString& text);
    // Move (4) has no word here (the empty text), although "Move" reads as 4.
    static SString UpdateTypeToString(eUpdateType type);
    static eUpdateType StringToUpdateType(const SString& text);
    static SString FileTypeToString(eUpdateFileType type);
    static eUpdateFileType StringToFileType(const SString& text);
    static SString LocationToString(eUpdateLocation location);
    // The empty text (an absent attribute) is News.
    static eUpdateLocation StringToLocation(const SString& text);
    static eUpdatePlatform StringToUpdatePlatform(const SString& text);
    static eUpdateProduct StringToUpdateProduct(const SString& text);

    // ---- The record's attributes
    eUpdateStatus GetUpdateStatus() const;
    // True when stored (the record has an element).
    bool SetUpdateStatus(eUpdateStatus status);
    long GetVersion() const;
    // Invalid when absent or not an ISO date.
    SDateTime GetDate() const;
    eUpdatePlatform GetTargetPlatform() const;
    eUpdateProduct GetTargetProduct() const;
    SString GetTargetLanguage() const;
    SString GetTargetProductTag() const;
    double GetTargetProductVersionGT() const;
    // 999.0 when absent or 0.
    double GetTargetProductVersionLT() const;
    bool UpdateRequiresRestart() const;
    bool UpdateRequiresDBRebuild() const;
    bool UpdateRequiresDBMerge() const;
    bool UpdateRequiresDisplay() const;
    bool HasFileUpdate() const;
    bool HasInstruction() const;
    bool HasMessageUpdate() const;

    // ---- "File"
    // Its text; when empty, the file name of the source.
    SString GetFile() const;
    eUpdateLocation GetFileLocation() const;
    eUpdateFileType GetFileType() const;
    eUpdateType GetFileUpdateType() const;
    SString GetSubFolder() const;

    // ---- "Source"
    SFileSpec GetUpdateFile() const;
    bool IsUpdateFileLocal() const;
    bool IsUpdateFileCompressed() const;
    bool IsUpdateFileEncrypted() const;
    eFormatType GetFormat() const;
    // Sets "format" of an existing "Source"; false when there is none.
    bool SetFormat(eFormatType format);
    eFormatType GetAutoOwnFormat() const;
    SString GetLibID() const;
    SString GetCueID() const;
    // The SHA-256 digest the data file must have ("sha256", hexadecimal); empty when
    // the record names none.
    SString GetUpdateFileSHA256() const;

    // ---- Move records
    SString GetSource() const;
    bool ShouldCopy() const;

    // ---- Other children (setters create a missing child)
    SString GetInstruction() const;
    bool SetInstruction(const SString& instruction);
    SString GetTaskText() const;
    long GetUpdateFileVersion() const;
    SFileSpec GetLocalPath() const;
    bool SetLocalPath(const SFileSpec& folder);
    SFileSpec GetCleanupPath() const;
    bool SetCleanupPath(const SFileSpec& folder);
    SFileSpec GetCleanupFile() const;
    bool SetCleanupFile(const SFileSpec& file);
    // The store link of the purchased item the record installs ("item"); empty for
    // records of no purchase.
    SString GetItemLink() const;
    bool SetItemLink(const SString& link);
    // How often the record failed ("failures"); 0 when absent.
    long GetFailures() const;
    bool SetFailures(long failures);

    // ---- What the user sees, in the interface's current language
    // The message for that language; "UPDATEINFO_NO_INFO" when there is none.
    SString GetMessageW() const;
    // Its title; else the record's name; else the text of "File"; else
    // "UPDATEINFO_DEFAULT_MESSAGE".
    SString GetMessageTitle() const;
    eUpdateIcon GetIcon() const;

    // The language code of the interface ("en", ...).
    static SString CurrentLanguageCode();

private:
    // The package of this class's texts; null without a string database.
    static std::unique_ptr<SStringPak> Strings();
};
