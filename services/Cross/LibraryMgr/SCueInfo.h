// SCueInfo: the value record of one library cue as the library database describes it (names, texts, tempo
// range, intensity, type) together with the user's own state of the cue (favourite, notes, ownership, licence
// code, storage location and path).
//
// The library database's cue queries fill it; everyone else passes it around by value. The user-owned fields
// are written back through the library manager: SetFavorite, SetUserNotes and SetLicenseCode change the record
// only when the database took the change, so a record never shows a state that was not stored.
//
// SCueLicenseSetter collects the licence codes the online store reports for owned cues and writes the changed
// ones in one transaction. SCueLibraryBase is the base of cue collections (the display records of the library
// manager derive from it).
//
// Threads: a plain value without locks.
#pragma once

#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "SFileSpec.h"
#include "SString.h"
#include "STime.h"

class SCueFile;
class SLibraryMgr;
class SLibSQLDatabase;
class SResult;
class SRunModeInfo;
class SStretchSettings;

// The picture that stands for a cue in the lists: odd kinds multi-layer, even single-layer.
enum eCueIcon : long {
    kCueIconNone = 0,
    kCueIconMLInCart = 1,
    kCueIconSLInCart = 2,
    kCueIconMLReady = 3,
    kCueIconSLReady = 4,
    kCueIconMLOwnedNotReady = 5,
    kCueIconSLOwnedNotReady = 6,
    kCueIconMLNotOwned = 7,
    kCueIconSLNotOwned = 8,
};

class SCueInfo {
public:
    enum eCueType { kTypeNotSet = -2, kTypeUnknown = -1, kTypeMusic = 0, kTypeSFX = 1 };

    SCueInfo() = default;
    SCueInfo(const SCueInfo&) = default;
    virtual ~SCueInfo() = default;
    SCueInfo& operator=(const SCueInfo&) = default;

    bool operator==(const SCueInfo& other) const { return m_ID == other.m_ID; }
    bool operator<(const SCueInfo& other) const { return m_ID < other.m_ID; }

    bool IsValid() const { return m_ID > 0; }
    long GetID() const { return m_ID; }
    const SString& GetName() const { return m_Name; }
    const SString& GetCompanyName() const { return m_Company; }
    const SString& GetGroupType() const { return m_GroupType; }
    const SString& GetLibraryName() const { return m_LibraryName; }
    const SString& GetPreviewURL() const { return m_PreviewURL; }
    const SString& GetLocationString() const { return m_LocationString; }
    const SString& GetUserNotes() const { return m_UserNotes; }
    const SString& GetLyrics() const { return m_Lyrics; }
    const SString& GetLicenseCode() const { return m_LicenseCode; }
    const SFileSpec& GetPath() const { return m_Path; }
    long GetIntensity() const { return m_Intensity; }
    long GetLocationID() const { return m_LocationID; }
    long GetLibraryID() const { return m_LibraryID; }
    float GetTempoLow() const { return m_TempoLow; }
    float GetTempoHigh() const { return m_TempoHigh; }
    eCueType GetType() const { return m_Type; }
    bool IsFavorite() const { return m_Favorite; }
    bool IsOnline() const { return m_Online; }
    bool IsOwned() const { return m_Owned; }
    bool IsMLM() const { return m_MLM; }
    bool IsPurchased() const { return m_Purchased; }
    // The record names a storage location (its file may still be missing).
    bool HasLocation() const { return m_LocationID > 0; }

    void SetGroupType(const SString& type) { m_GroupType = type; }
    void SetLocationString(const SString& text) { m_LocationString = text; }

    // Written to the library database through the library manager; the record changes only when the
    // database took the change. True on success (SetLicenseCode: also when the code is unchanged).
    bool SetFavorite(bool favorite);
    bool SetUserNotes(const SString& notes);
    bool SetLicenseCode(const SString& code);

    static eCueIcon CalcIconType(bool multiLayer, bool ready, bool owned, bool inCart);
    eCueIcon GetIcon() const { return CalcIconType(m_MLM, m_Online, m_Owned, false); }

    static const char16_t* const kNoLyrics;

    // ---- Texts for the interface (SCueInfoTexts.cpp). Every library lookup that fails gives an empty text,
    // list or 0.
    // "Name (TNR_1234)" for a valid record, the bare name otherwise.
    SString GetTitle() const;
    // The description in English; in other languages the cue's words joined with ", ".
    SString GetDescription() const;
    // Styles, instruments, keywords, intensity and tempo on one line.
    SString GetAlternateDescription() const;
    // The tempo line and frames per beat, and for an owned cue of one tempo whose blocking loads the length
    // of a block ("02:20 Block of 4 Beats"); html puts the page's section separators between the lines.
    SString GetTempoInfo(bool html) const;
    // A page with everything about the cue. Values are HTML-escaped and every place-holder is filled in one
    // pass, so a value that holds a place-holder's name stays as it is.
    SString GetCombinedInfoHTML(SString fontFamily, SString fontSizePixels) const;
    // Label, value, label, value ...
    void GetCombinedInfoVector(std::vector<SString>& pairs) const;
    SString GetLicenseAgreement() const;
    SString GetLicenseLink() const;
    long GetInstruments(std::vector<SString>& words) const;
    long GetInstrumentIDs(std::vector<long>& ids) const;
    long GetKeywords(std::vector<SString>& words) const;
    long GetStyles(std::vector<SString>& words) const;
    long GetStylesIDs(std::vector<long>& ids) const;
    void GetComposerIDs(std::vector<long>& ids) const;
    // "ss:ff.t" of one beat at the application's frame rate.
    static SString FramesPerBeatText(float tempo);
    static SString EscapeHTML(const SString& text);
    // Replaces each "!NAME" of the table (longest name first) by its value in one walk over the text.
    static SString FillPlaceholders(const SString& text, const std::vector<std::pair<SString, SString>>& values);

    // ---- Files and stretched copies (SCueInfoFiles.cpp)
    // True when out names a playable file for the settings; prepare copies the cue into the local library
    // and makes missing stretched copies. Failures leave a reason in result: 17 the copy failed (the code
    // in the message key's place is the copy's), 18 a stretch failed.
    bool GetCueFilePath(SFileSpec& out, bool prepare, const SStretchSettings& settings,
                        const SRunModeInfo* runMode = nullptr, SResult* result = nullptr);
    SFileSpec GetLayerPathFromCueFile(const SCueFile& layer, const SStretchSettings& settings) const;
    void GetLayerPaths(std::vector<SFileSpec>& paths, const SStretchSettings& settings) const;
    bool AreAllLayersLocal(const SStretchSettings& settings) const;
    SFileSpec GetStretchedPath(const SFileSpec& file, const SStretchSettings& settings) const;
    // The cue's folder of stretched copies, named from its library id and cue id so that no two cues share
    // one. False (and an empty spec) for an invalid record or without the folder of modified sound files.
    bool GetPathToThisCueStretchFolder(SFileSpec& folder) const;
    bool GetPathToSpecificStretchFolder(SFileSpec& folder, const SStretchSettings& settings) const;
    // The settings of the copies on disk; folder names that are no allowable setting are skipped.
    void GetStretchedSettings(std::vector<SStretchSettings>& settings) const;
    // Delete the cue's folder, or one setting's folder in it. Anything that is not that very folder is
    // refused (false): an invalid record, settings that change nothing, a link in its place.
    bool DeleteStretchedFiles() const;
    bool DeleteStretchedFiles(const SStretchSettings& settings) const;
    // Everything inside the folder of modified sound files (the folder itself stays).
    static bool DeleteALLStretchedFiles();
    SFileSpec GetPreviewLocal() const;
    bool IsAnyCDFileOnline() const;
    bool IsFullyInstalled() const;
    bool IsPurchasable() const;
    // The length of the cue's natural version (the longest from a beginning block to an ending block, 150 s
    // when it is not above a minute) and its beginning block in startBlock; -1 s, startBlock untouched,
    // when the cue's blocking does not load.
    STime GetOriginalLength(int32_t& startBlock);
    // "950", "1100[-2]".
    static SString GetStretchFolderName(const SStretchSettings& settings);
    // "<library id>_<cue id>".
    static SString GetCueStretchFolderName(long libraryId, long cueId);
    // Reads a setting folder's name; false for a name that is no allowable setting.
    static bool ParseStretchFolderName(const SString& name, SStretchSettings& settings);

protected:
    friend class SLibSQLDatabase;
    friend class SLibraryMgr;

    void SetID(long id) { m_ID = id; }
    void SetName(const SString& name) { m_Name = name; }
    void SetCompanyName(const SString& name) { m_Company = name; }
    void SetDescription(const SString& text) { m_Description = text; }
    void SetLibraryName(const SString& name) { m_LibraryName = name; }
    // ".mp3" is appended when the address does not hold it.
    void SetPreviewURL(const SString& url);
    // An empty text stores kNoLyrics.
    void SetLyrics(const SString& lyrics);
    void SetPath(const SFileSpec& path) { m_Path = path; }
    void SetIntensity(const SString& text) { m_Intensity = text.GetLongValue(); }
    void SetLocationID(long id) { m_LocationID = id; }
    void SetLibraryID(long id) { m_LibraryID = id; }
    void SetTempoLow(const SString& text) { m_TempoLow = static_cast<float>(text.GetDoubleValue()); }
    void SetTempoHigh(const SString& text) { m_TempoHigh = static_cast<float>(text.GetDoubleValue()); }
    void SetType(eCueType type) { m_Type = type; }
    // "Music" 0, "SFX" 1 (exact), anything else -1.
    void SetType(const SString& text);
    void SetOnline(bool online) { m_Online = online; }
    void SetOwned(bool owned) { m_Owned = owned; }
    void SetMLM(bool multiLayer) { m_MLM = multiLayer; }
    void SetPurchased(bool purchased) { m_Purchased = purchased; }
    void SetFavoriteNoDBUpdate(bool favorite) { m_Favorite = favorite; }
    void SetUserNotesNoDBUpdate(const SString& notes) { m_UserNotes = notes; }
    void SetLicenseCodeNoDBUpdate(const SString& code) { m_LicenseCode = code; }
    // Stores location and path in the record and has the library manager (the main instance when none is
    // given) record them for the cue, announcing the change. True when the database took it.
    bool SetLocationIDAndPath(long locationId, const SFileSpec& path, SLibraryMgr* manager = nullptr);
    bool GetLocationRecentlyVerified() const { return m_LocationRecentlyVerified; }
    void SetLocationRecentlyVerified(bool verified) { m_LocationRecentlyVerified = verified; }

private:
    SString m_Company;
    SString m_Description;
    SString m_GroupType;
    SString m_LibraryName;
    SString m_Name;
    SString m_PreviewURL;
    SString m_LocationString;
    SString m_UserNotes;
    SString m_Lyrics = kNoLyrics;
    SString m_LicenseCode;
    SFileSpec m_Path;
    long m_ID = 0;
    long m_Intensity = 0;
    long m_LocationID = 0;
    long m_LibraryID = 0;
    float m_TempoLow = 0.0f;
    float m_TempoHigh = 0.0f;
    eCueType m_Type = kTypeNotSet;
    bool m_Favorite = false;
    bool m_Online = false;
    bool m_Owned = false;
    bool m_MLM = false;
    bool m_Purchased = false;
    bool m_LocationRecentlyVerified = false;
};

// Licence codes reported by the store: Add keeps the pairs whose code differs from the database's, Process
// writes them in one transaction.
class SCueLicenseSetter {
public:
    void Add(long cueId, const SString& code);
    void Process();
    const std::vector<std::pair<long, SString>>& GetPending() const { return m_Codes; }

private:
    std::vector<std::pair<long, SString>> m_Codes;
    // The database's codes by cue id, read at the first Add.
    std::unordered_map<long, SString> m_StoredCodes;
    bool m_StoredCodesRead = false;
};

// The base of cue collections filled row by row from the library database.
class SCueLibraryBase {
public:
    enum eLibraryType { kLibraryTypeBase = 0, kLibraryTypeUI = 1 };

    virtual ~SCueLibraryBase() = default;
    virtual eLibraryType GetLibraryType() const { return kLibraryTypeBase; }
    // The texts of one row: id, name, intensity, library id, library name, tempo, tempo 2, multi-layer, online,
    // owned, favourite (each may be null).
    virtual bool AddOrUpdateCue(const char* id, const char* name, const char* intensity, const char* libraryId,
                                const char* libraryName, const char* tempo, const char* tempo2, const char* mlm,
                                const char* online, const char* owned, const char* favorite) = 0;
    virtual unsigned long GetNumberCues() const = 0;
    virtual void SetCuesInCart(const std::list<long>& cart) = 0;
    virtual void SetCueCartStatus(long cueId, const std::list<long>& cart) = 0;
};
