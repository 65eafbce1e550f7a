// SLocation: where each kind of file lives on this machine, and the web address
// of each service and store page.
//
// Folders are kept in a table by eFolderLocation. The common data folder (kind
// 10) is "$XDG_DATA_HOME/Orvalon Software Inc/" ($HOME/.local/share when the
// variable is unset), or the program's folder when no home is known; most kinds are
// folders inside it. The preview cache lives in the cache folder
// "$XDG_CACHE_HOME/Orvalon Software Inc/Previews/". The documents and desktop
// folders are the user's XDG folders ("XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" of
// "$XDG_CONFIG_HOME/user-dirs.dirs", else $HOME/Documents and $HOME/Desktop), the
// documents folder followed by the company name. A home with no desktop folder set
// or made has the user's documents folder (without the company) as its desktop,
// where exports are proposed; program files are "/opt/".
//
// Web addresses are built on demand from the main web host, which the debug
// options' server choice picks (production, staging, testing). The host names are
// the deployment's: SetHostNames replaces them (tests point them at loopback).
//
// A singleton created on first use without locking; the folder table is filled on
// the user-interface thread at start-up (InitializeFolders) and read afterwards.
#pragma once

#include "SDebugOptions.h"
#include "SFileSpec.h"

#include <memory>
#include <vector>

enum eFolderLocation : int32_t {
    kFolderApplication = 0,
    kFolderLibraries = 1,
    kFolderSoundFiles = 2,
    kFolderSoundFilesModified = 3,
    kFolderDocumentation = 4,
    kFolderNews = 5,
    kFolderDemoProjects = 6,
    kFolderEncoding = 7,
    kFolderPreviews = 8,
    kFolderUpdatePacks = 9,
    kFolderCommonData = 10,
    kFolderProgramFiles = 11,
    kFolderDesktop = 12,
    kFolderReports = 13,
    kFolderDocuments = 14,
    kFolderHitFiles = 15,
    kFolderCount = 16
};

enum eUrlLocation : int32_t {
    kUrlMainWebsite = 0,
    kUrlProductSite = 1,
    kUrlBackendTracking = 2, // five %s fields: page id, platform tag, application tag, version, company
    kUrlUpdateSystemPackage = 3,
    kUrlSalesAddress = 4,
    kUrlSalesMail = 5,
    kUrlLocationQuery = 6,
    kUrlSecureSite = 8,
    kUrlStoreLogin = 9,
    kUrlStoreCart = 10,
    kUrlStoreAdd = 11,
    kUrlStoreRemove = 12,
    kUrlStoreUpgradeCue = 13,
    kUrlStorePendingInstalls = 15,
    kUrlStoreCompletedInstall = 16,
    kUrlStoreRegister = 17,
    kUrlStorePassword = 20,
    kUrlStoreMusicOwned = 22
};

// The host names of a deployment.
struct SHostNames {
    SString production;
    SString staging;
    SString testing;
    SString backendDownload; // the host of the update-system package
    SString salesAddress;    // e-mail address
};

class SLocation {
public:
    static SLocation* Get();
    static void Destroy();
    virtual ~SLocation() = default;
    SLocation(const SLocation&) = default;
    SLocation& operator=(const SLocation&) = default;

    // Fills every kind but the common data folder with its default folder.
    void InitializeFolders();
    // Stores a copy; a valid folder that does not exist is created with its parents,
    // except for the demo projects and the documents (created when asked for).
    // Kinds outside 0 to 15 throw std::out_of_range.
    void SetFolder(eFolderLocation kind, const SFileSpec& folder);
    void SetToDefaultFolder(eFolderLocation kind);
    // A copy of the entry (invalid before it is set); the demo projects and documents
    // folders are created when missing.
    SFileSpec GetFolder(eFolderLocation kind) const;
    // The base folder with the kind's sub-folder ("Libraries", "Sound Files",
    // "Encoding"), created when missing; empty for other kinds or a base that is not
    // a folder.
    SFileSpec GetFolder(const SFileSpec& base, eFolderLocation kind) const;
    // The same folder without creating it.
    SFileSpec GetFolderNoCreate(const SFileSpec& base, eFolderLocation kind) const;

    static SString GetURL(eUrlLocation id);
    static const SString& MainWebsite();
    static SString BuildLink(const SString& path);
    static SString BuildHttpLink(const SString& path);
    static SString BuildSecureLink(const SString& path);

    static const SHostNames& GetHostNames();
    static void SetHostNames(const SHostNames& hosts);

protected:
    SLocation();

private:
    SFileSpec GetCommonFolder() const;
    SFileSpec GetDocumentsFolder() const;
    SFileSpec GetDesktopFolder() const;
    SFileSpec GetProgramFilesFolder() const;
    SFileSpec GetPreviewsFolder() const;
    SFileSpec DefaultFolder(eFolderLocation kind) const;

    static std::unique_ptr<SLocation> s_pInstance;
    std::vector<SFileSpec> m_Folders;
};
