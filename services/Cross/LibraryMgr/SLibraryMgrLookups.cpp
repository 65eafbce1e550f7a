// The library manager's lookups: libraries by id, volume and enabler, the files of a cue, licence texts and
// purchase options. Each member reports failure only by its result.
#include <sqlite3.h>

#include "SFileSpecFilter.h"
#include "SFolder.h"
#include "SLibraryMgr.h"
#include "SPurchaseBrowser.h"
#include "SUpdateMgr.h"
#include "SVolume.h"

// Runs one database query and turns its result code into a bool: any code but SQLITE_OK gives
// false, so a missing library and a failed query look the same to the caller. The volume, enabler
// and cue-file lookups below follow the same pattern.
bool SLibraryMgr::GetLibraryFromID(long libraryId, SLibraryInfo& library) const
{
    return m_Database.QueryLibById(library, libraryId) == SQLITE_OK;
}

// Only the volume's name is used, so two volumes with the same name resolve to the same library.
bool SLibraryMgr::GetLibraryFromVolume(const SVolume& volume, SLibraryInfo& library) const
{
    return GetLibraryFromVolumeName(volume.GetName(), library);
}

bool SLibraryMgr::GetLibraryFromVolumeName(const SString& volumeName, SLibraryInfo& library) const
{
    return m_Database.QueryLibByVolumeName(library, volumeName) == SQLITE_OK;
}

bool SLibraryMgr::GetLibraryFromEnablerName(const SString& name, SLibraryInfo& library) const
{
    return m_Database.QueryLibByEnablerName(library, name) == SQLITE_OK;
}

// Lists the folder, then keeps only files with the extensions of the requested type and returns
// how many remain. An unknown type returns 0 with an empty list, because files is cleared before
// the switch.
size_t SLibraryMgr::GetEnablerFiles(const SFileSpec& folder, std::vector<SFileSpec>& files, eEnablerType type) const
{
    files.clear();
    std::vector<SString> extensions;
    switch (type) {
    case kEnablerDatabase:
        extensions = {SString(u"OVDB")};
        break;
    case kEnablerDescription:
        extensions = {SString(u"KDX")};
        break;
    case kEnablerIndex:
        extensions = {SString(u"KDI")};
        break;
    case kEnablerAll:
        extensions = {SString(u"OVDB"), SString(u"KDX"), SString(u"KDI")};
        break;
    default:
        return 0;
    }
    SFolder(folder).GetFiles(files, true);
    SFileSpecExtensionFilter(extensions).Filter(files);
    return files.size();
}

// Upper-casing the extension lets "kdx" and "KDX" take the same branch. The branches differ in
// what true means: for OVDB, KDI and KDX the library is filled and valid, for OVDL it is only the
// update manager's result.
bool SLibraryMgr::GetLibraryFromEnablerFile(const SFileSpec& file, SLibraryInfo& library)
{
    SString extension = file.GetFileNameExtension();
    extension.MakeUpper();
    SString name = file.GetFileNameNoExtension();
    if (extension == u"OVDB") {
        if (GetLibraryFromEnablerName(name, library) && library.IsValid())
            return true;
        // A library the catalogue does not know yet is read from its own file; the file is merged only when
        // the library is added (after its licence was accepted).
        return m_Database.QueryLibInFile(library, file, name) == SQLITE_OK && library.IsValid();
    }
    // Index and description files are only looked up by name, with no fallback to reading the file
    // itself. "Strings 44k.KDX" is looked up as "Strings". The suffixes are removed wherever they
    // occur in the name, not just at its end.
    if (extension == u"KDI" || extension == u"KDX") {
        // The sample-rate variants of one library share its enabler name.
        for (const char16_t* variant : {u" 22k", u" 22K", u" 44k", u" 44K"})
            name.ReplaceAll(SString(variant), SString());
        return GetLibraryFromEnablerName(name, library) && library.IsValid();
    }
    // A store download descriptor is installed by the update manager (which asks the user first); the
    // library record stays unfilled. Every other extension names no library.
    if (extension == u"OVDL")
        return SUpdateMgr::Get()->InstallFile(file, 3, nullptr);
    return false;
}

// Tries the types in order of preference: database, then description, then index. The first type
// with a file decides the result, and only its first file is read. If that file names no library,
// the remaining types are not tried.
bool SLibraryMgr::GetLibraryFromEnablerFolder(const SFileSpec& folder, SLibraryInfo& library)
{
    std::vector<SFileSpec> files;
    for (const eEnablerType type : {kEnablerDatabase, kEnablerDescription, kEnablerIndex})
        if (GetEnablerFiles(folder, files, type) > 0)
            return GetLibraryFromEnablerFile(files.front(), library);
    return false;
}

size_t SLibraryMgr::GetLibrariesOwned(std::vector<SLibraryInfo>& libraries) const
{
    // Cleared again when the query fails, so a partly filled list is never returned. A result of 0
    // therefore means either no owned libraries or a failed query.
    libraries.clear();
    if (m_Database.QueryLibsOwned(libraries, true) != SQLITE_OK)
        libraries.clear();
    return libraries.size();
}

// The id -1 stands for cues bought singly, which are counted by a query of their own.
// GetNumLocalCuesForLibrary makes the same split.
unsigned long SLibraryMgr::GetNumCuesForLibrary(long libraryId) const
{
    return libraryId == -1 ? m_Database.QueryNumCuesBySingles() : m_Database.QueryNumCuesByLibraryId(libraryId);
}

unsigned long SLibraryMgr::GetNumLocalCuesForLibrary(long libraryId) const
{
    return libraryId == -1 ? m_Database.QueryNumLocalCuesBySingles()
                           : m_Database.QueryNumLocalCuesByLibraryId(libraryId);
}

// This method and the next two run the same query and differ only in the last argument, which
// selects the main track, the layers or both.
bool SLibraryMgr::GetFilesForCue(long cueId, SCueFileList& files) const
{
    return m_Database.QueryFilesForCue(files, cueId, SLibSQLDatabase::kMainTrack) == SQLITE_OK;
}

bool SLibraryMgr::GetLayersForCue(long cueId, SCueFileList& files) const
{
    return m_Database.QueryFilesForCue(files, cueId, SLibSQLDatabase::kLayers) == SQLITE_OK;
}

bool SLibraryMgr::GetFilesAndLayersForCue(long cueId, SCueFileList& files) const
{
    return m_Database.QueryFilesForCue(files, cueId, SLibSQLDatabase::kMainAndLayers) == SQLITE_OK;
}

// Licence texts and licence links share one table of coded entries and are told apart by prefix:
// code "AB" is looked up as "Lic-AB" here and as "LicLink-AB" in GetLicenseLinkFromCode.
bool SLibraryMgr::GetLicenseFromCode(const SString& code, SString& text) const
{
    return m_Database.QueryMiscByCode(text, SString(u"Lic-") + code) == SQLITE_OK;
}

bool SLibraryMgr::GetLicenseLinkFromCode(const SString& code, SString& link) const
{
    return m_Database.QueryMiscByCode(link, SString(u"LicLink-") + code) == SQLITE_OK;
}

// A specific error text stored in m_LicenseErrorText wins; the general message is used only while
// that member is empty.
SString SLibraryMgr::GetLicenseAgreementError() const
{
    if (!m_LicenseErrorText.IsEmpty())
        return m_LicenseErrorText;
    return Text("LIBMGR_LICENSE_AGREE_ERROR");
}

SString SLibraryMgr::GetLicenseLinkError() const
{
    // A full web address: the opener refuses an address without its scheme.
    return SLocation::BuildSecureLink(SString(u"/support/licenseinfo"));
}

// Takes the first offer in the order the database returns them. offer is written only on success,
// so after false it still holds what the caller passed in.
bool SLibraryMgr::GetOnePurchaseOption(long cueId, SPurchaseInfo& offer) const
{
    std::vector<SPurchaseInfo> offers;
    if (m_Database.QueryPurchaseById(offers, cueId, 0) != SQLITE_OK || offers.empty())
        return false;
    offer = offers.front();
    return true;
}

// Built in memory from a fixed id and localized texts, with no database query, so it cannot fail
// on a missing record.
SLibraryInfo SLibraryMgr::CreateOnlinePurchaseLibrary() const
{
    SLibraryInfo library;
    library.SetID(SLibraryInfo::kOnlinePurchaseLibrary);
    library.SetName(Text("LIBDB_PURCHASED_ONLINE_LIB_NAME"));
    library.SetDescription(Text("LIBDB_PURCHASED_ONLINE_LIB_DESCRIPTION"));
    return library;
}

void SLibraryMgr::GetSinglesLibrary(SLibraryInfo& library) const
{
    library = CreateOnlinePurchaseLibrary();
}

void SLibraryMgr::GetMusicLicenses()
{
    SPurchaseBrowser browser;
    browser.GetAllMusicLicenses();
}
