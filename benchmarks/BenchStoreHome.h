// Pieces the store's benchmarks share: a home with the program's settings keys, and a
// library catalogue of generated cues that the library manager opens.
#pragma once

#include "../testsupport/CueCatalogueGenerator.h"
#include "../testsupport/TestSupport.h"
#include "SAppPrefs.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SUserPrefs.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// Points the settings, the common data folder and the home folders at home.
inline void StoreBenchHome(const tf::test::ScopedTempDir& home)
{
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
    SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
    SLocation::Get()->SetFolder(kFolderCommonData,
                                SFileSpec(SString::FromUTF8((home.path() / "Common").string() + "/"), true));
}

// A library database of cues (ids 1 to cues) in the home's library folder, opened by
// the library manager; aborts when it cannot be made.
inline void StoreBenchCatalogue(const tf::test::ScopedTempDir& home, long cues, long libraries)
{
    const std::filesystem::path folder = home.path() / "Libraries";
    std::filesystem::create_directories(folder);
    const SFileSpec file(SString::FromUTF8((folder / "Local.ovdb").string()));
    {
        SLibSQLDatabase db;
        bool rebuild = false;
        SSQLDatabase writer;
        if (!db.OpenAndCheckStructure(file, rebuild) || writer.Open(file) != 0 ||
            !tf::test::WriteCatalogue(writer, tf::test::GenerateCatalogue(cues, libraries)))
            std::abort();
    }
    SLocation::Get()->SetFolder(kFolderLibraries, SFileSpec(SString::FromUTF8(folder.string() + "/"), true));
    if (!SLibraryMgr::Get()->Initialize())
        std::abort();
}

// The owned-music answer: every cue 1 to cues with the licence code.
inline std::string StoreBenchLicences(long cues, const char* code)
{
    std::string json = "[";
    for (long id = 1; id <= cues; ++id) {
        if (id > 1)
            json += ",";
        json += "{\"cueid\":" + std::to_string(id) + ",\"license\":\"" + code + "\"}";
    }
    return json + "]";
}

} // namespace bench
