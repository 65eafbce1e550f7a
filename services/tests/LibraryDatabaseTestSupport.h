// Library database files made by the tests: the local file with the user's data, and master and per-library
// catalogues with a signature, a date and the rows a test needs.
#pragma once

#include "FileSpecSupport.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SLibSQLDatabase.h"
#include "SLibraryMgr.h"
#include "SLibraryVolumes.h"
#include "SLocation.h"
#include "SResult.h"
#include "SSQLDatabase.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A folder as the library manager names folders (with a trailing "/").
inline SFileSpec Folder(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string() + "/"), true);
}

// Points the data folders (common data, libraries, sound files, encoding) into a test's own folder.
inline void UseDataFolders(const std::filesystem::path& common)
{
    std::filesystem::create_directories(common);
    SLocation* location = SLocation::Get();
    location->SetFolder(kFolderCommonData, Folder(common));
    location->SetFolder(kFolderLibraries, Folder(common / "Libraries"));
    location->SetFolder(kFolderSoundFiles, Folder(common / "Sound Files"));
    location->SetFolder(kFolderSoundFilesModified, Folder(common / "Sound Files Modified"));
    location->SetFolder(kFolderEncoding, Folder(common / "Encoding"));
}

// Ends the library manager (its worker first) and the singletons it used, as the program does at shutdown.
inline void DestroyLibraryManager()
{
    SLibraryMgr::Destroy();
    SLibraryMgr::ThreadWorkCompleted(false);
    SDatabaseLock::Destroy();
    SBroadcast::Destroy();
    SLocation::Destroy();
    SText::Destroy();
}

// The volumes a test pretends are mounted.
class FakeVolumes : public SLibraryVolumes {
public:
    std::vector<SLibraryVolume> GetVolumes() const override { return list; }
    std::filesystem::path Add(const std::filesystem::path& root, const char* label, bool network = false)
    {
        std::filesystem::create_directories(root);
        list.push_back({Folder(root), SString::FromUTF8(label), network});
        return root;
    }
    std::vector<SLibraryVolume> list;
};

// The starter library as a new user's first start installs it, in the
// library manager, with the data folders under common: the search of every
// test that looks for real cues.
inline void InstallStarterLibraryForTest(const std::filesystem::path& common)
{
    UseDataFolders(common);
    SLocation::Get()->SetFolder(kFolderPreviews, Folder(common / "Previews"));
    SLibraryMgr::Get()->SetVolumeList(std::make_shared<FakeVolumes>());
    const std::filesystem::path shipped = std::filesystem::path(TF_BINARY_DIR) / "bin" / SStarterLibrary::kFolderName;
    ASSERT_TRUE(std::filesystem::is_directory(shipped)) << "the build makes " << shipped;
    ASSERT_TRUE(SLibraryMgr::ProvideStarterCatalogue(Folder(shipped)));
    ASSERT_TRUE(SLibraryMgr::Get()->Initialize());
    SResult result;
    ASSERT_TRUE(SLibraryMgr::Get()->InstallStarterLibrary(Folder(shipped), &result)) << result.GetCode();
}

// Sets the fields of a location as the library manager would.
class SLocationInfoTestAccess {
public:
    static void Set(SLocationInfo& location, long id, const SString& folder, const SString& refName, bool online,
                    bool writable, bool oldStyle, bool temporary)
    {
        location.SetID(id);
        location.SetFolderNoCheck(SFileSpec(folder, true));
        location.SetRefName(refName);
        location.SetOnline(online);
        location.SetWritable(writable);
        location.SetOldStyle(oldStyle);
        location.SetTemporary(temporary);
    }
    static void SetFolder(SLocationInfo& location, const SString& folder)
    {
        location.SetFolder(SFileSpec(folder, true));
    }
};

namespace tf::test {

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An open connection on a library database file with helpers to fill it. Made with the full schema of this
// version; a catalogue (signature not empty) gets its identity rows and loses the local file's default rows.
class LibraryFile {
public:
    LibraryFile(const std::filesystem::path& path, const char* signature = nullptr, const char* date = nullptr)
        : m_Path(path)
    {
        {
            SLibSQLDatabase schema;
            bool rebuild = false;
            EXPECT_TRUE(schema.OpenAndCheckStructure(Spec(path), rebuild));
        }
        // The library worker may be writing the same file: wait for it as the interface's connection does.
        m_DB.SetRetryLow();
        EXPECT_EQ(m_DB.Open(Spec(path)), 0);
        m_DB.SetBusyTimeout(5000);
        if (signature) {
            Run("DELETE FROM Misc WHERE Code = 'DefaultLocation'");
            Run("DELETE FROM Locations");
            Set("Signature", signature);
            Set(std::string(signature) + "-Date", date ? date : "2020-01-01");
        }
    }

    void Run(const std::string& sql, const SSQLParams& params = {})
    {
        EXPECT_EQ(m_DB.Execute(sql.c_str(), params), 0) << sql << ": " << m_DB.GetLastError().ToUTF8();
    }
    void Set(const std::string& code, const std::string& value)
    {
        Run("INSERT OR REPLACE INTO Misc(Code, Data) VALUES(?, ?)", {code, value});
    }
    void AddCue(long id, const std::string& name, double tempo = 100.0, long intensity = 3)
    {
        Run("INSERT INTO Cues(CueID, CueName, Type, Tempo, Tempo2, Intensity, IsMLM) VALUES(?, ?, 'Music', ?, ?, ?, 1)",
            {id, name, tempo, tempo, intensity});
    }
    void AddLib(long id, const std::string& name, const std::string& volume = "", const std::string& enabler = "",
                int hidden = 0)
    {
        Run("INSERT INTO Libs(LibID, LibName, VolName, BlockingFilename, Hidden, LicAgree) VALUES(?, ?, ?, ?, ?, 'L')",
            {id, name, volume, enabler, hidden});
    }
    void Link(long cue, long lib) { Run("INSERT INTO Links(LinkCueID, LinkLibID) VALUES(?, ?)", {cue, lib}); }
    // A row in every table whose minimum is one, so that the merged catalogue verifies.
    void AddMinimumRows(long cue)
    {
        Run("INSERT OR IGNORE INTO Files VALUES(?, 'Disc', 'A.kds', 'a.kds', NULL, 0, 48)", {cue});
        Run("INSERT OR IGNORE INTO Words VALUES(1, 'Piano', 'Instrument')");
        Run("INSERT OR IGNORE INTO WordLinks VALUES(?, 1)", {cue});
        Run("INSERT OR IGNORE INTO Contribs VALUES(1, 'Ann', 'Lee', 'Composer')");
        Run("INSERT OR IGNORE INTO ContribLinks VALUES(?, 1, 'ASCAP', 100, 0)", {cue});
        Run("INSERT OR IGNORE INTO Purchase VALUES(?, NULL, 'Cue', ?, '', 1.5)", {cue, "SKU" + std::to_string(cue)});
        Run("INSERT OR IGNORE INTO Purchase2 VALUES(?, NULL, 'Cue', ?, '', 1.5)", {cue, "SKU" + std::to_string(cue)});
    }
    SString Value(const std::string& sql, const SSQLParams& params = {})
    {
        SString value;
        m_DB.Execute(sql.c_str(), params, value, 0);
        return value;
    }
    long Count(const std::string& sql, const SSQLParams& params = {})
    {
        return static_cast<long>(m_DB.QueryRowCount(sql.c_str(), params));
    }
    void Close() { m_DB.Close(); }
    SSQLDatabase& DB() { return m_DB; }

private:
    std::filesystem::path m_Path;
    SSQLDatabase m_DB;
};

// The user's data that every test of survival checks: a favourite with notes, an owned library, a second
// location chosen as default, and a blacklisted driver.
inline void AddUserData(LibraryFile& file)
{
    file.Run("INSERT OR REPLACE INTO UserCueInfo(CueID, IsFavorite, UserNotes, IsOwned, IsSingle, LocationID, Path) "
             "VALUES(7, 1, 'my notes', 1, 0, 2, '/music/seven.kds')");
    file.Run("INSERT OR REPLACE INTO UserLibInfo(LibID, IsOwned) VALUES(3, 1)");
    file.Run("INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle) VALUES(2, '/music/', "
             "'Music', 1, 1, 0)");
    file.Run("INSERT OR REPLACE INTO Misc(Code, Data) VALUES('DefaultLocation', '2')");
    file.Run("CREATE TABLE IF NOT EXISTS BlacklistDrivers(Name TEXT UNIQUE)");
    file.Run("INSERT INTO BlacklistDrivers(Name) VALUES('Bad Driver')");
}

// Checks the data of AddUserData through a plain connection on the file.
inline void ExpectUserData(const std::filesystem::path& path)
{
    SSQLDatabase db;
    ASSERT_EQ(db.Open(Spec(path)), 0);
    SString notes;
    EXPECT_EQ(db.Execute("SELECT UserNotes FROM UserCueInfo WHERE CueID = 7 AND IsFavorite = 1 AND IsOwned = 1 AND "
                         "LocationID = 2 AND Path = '/music/seven.kds'",
                         notes, 0),
              0);
    EXPECT_EQ(notes, u"my notes");
    EXPECT_EQ(db.QueryRowCount("SELECT COUNT(*) FROM UserLibInfo WHERE LibID = 3 AND IsOwned = 1", {}), 1u);
    EXPECT_EQ(db.QueryRowCount("SELECT COUNT(*) FROM Locations WHERE LocationID = 2 AND Path = '/music/'", {}), 1u);
    SString defaultLocation;
    db.Execute("SELECT Data FROM Misc WHERE Code = 'DefaultLocation'", defaultLocation, 0);
    EXPECT_EQ(defaultLocation, u"2");
    EXPECT_EQ(db.QueryRowCount("SELECT COUNT(*) FROM BlacklistDrivers WHERE Name = 'Bad Driver'", {}), 1u);
}

// A local file holding the user's data, cue 7 and enough catalogue to fill its last pages; gives the page size
// and the first page of the Cues table, so that a test can damage the file where it wants.
struct LocalFileLayout {
    long pageSize = 0;
    long cuesRoot = 0;
};
inline LocalFileLayout WriteLocalWithUserData(const std::filesystem::path& path)
{
    LibraryFile local(path);
    AddUserData(local);
    local.AddCue(7, "Seven");
    local.Run("WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO "
              "Words(WordID, Word, Type) SELECT i, printf('%.200c', 'w') || i, 'Style' FROM n");
    return {local.Value("PRAGMA page_size").GetLongValue(),
            local.Value("SELECT rootpage FROM sqlite_master WHERE name = 'Cues'").GetLongValue()};
}

// Polls done every 10 ms for at most a minute (the library worker runs at idle priority).
template <typename Done> bool WaitForLibrary(Done done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace tf::test
