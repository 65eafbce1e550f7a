// Library database files from outside (master and per-library catalogues that arrive with libraries and
// updates, and a local file that something else damaged): any bytes, merged into a good local database or
// opened as the local database itself, must neither crash nor lose the user's data. A merged file never
// changes the user's tables; a local file that cannot be used is kept, byte for byte, beside the new one.
#include "FuzzScratch.h"
#include "SLibSQLDatabase.h"
#include "SSQLDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

SFileSpec Spec(const fs::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

void WriteBytes(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The user's rows of a local database, in one text.
std::string UserRows(const fs::path& local)
{
    SSQLDatabase db;
    Check(db.Open(Spec(local)) == 0);
    std::string rows;
    for (const char* sql :
         {"SELECT group_concat(CueID || IsFavorite || UserNotes || LocationID, ';') FROM UserCueInfo WHERE "
          "UserNotes != ''",
          "SELECT group_concat(LibID || IsOwned, ';') FROM UserLibInfo WHERE IsOwned = 1",
          "SELECT group_concat(LocationID || Path || RefName, ';') FROM Locations",
          "SELECT Data FROM Misc WHERE Code = 'DefaultLocation'", "SELECT group_concat(Name) FROM BlacklistDrivers"}) {
        SString value;
        Check(db.Execute(sql, value, 0) == 0);
        rows += value.ToUTF8() + "|";
    }
    return rows;
}

// A local database holding the user's data, merged with an old master that holds the user's cue and library
// (so that a newer file replaces their rows), made once: every input starts from copies of their bytes.
struct MergeTemplate {
    std::string local;
    std::string master;
    std::string userRows;

    MergeTemplate()
    {
        const fs::path folder = tf::fuzz::ScratchFolder::Get() / "template";
        fs::create_directories(folder);
        const fs::path localPath = folder / "Local.ovdb";
        const fs::path masterPath = folder / "Master.ovdb";
        bool rebuild = false;
        {
            SLibSQLDatabase db;
            Check(db.OpenAndCheckStructure(Spec(localPath), rebuild));
            Check(db.AddBlacklistDriver(u"Driver"));
            SLibSQLDatabase schema;
            Check(schema.OpenAndCheckStructure(Spec(masterPath), rebuild));
        }
        SSQLDatabase user;
        Check(user.Open(Spec(localPath)) == 0);
        Check(user.ExecuteCallback("INSERT INTO UserCueInfo(CueID, IsFavorite, UserNotes, LocationID) VALUES(5, 1, "
                                   "'notes', 2); INSERT INTO UserLibInfo VALUES(1, 1); INSERT INTO "
                                   "Locations(LocationID, Path, RefName) VALUES(2, '/m/', 'M'); UPDATE Misc SET Data "
                                   "= '2' WHERE Code = 'DefaultLocation';") == 0);
        user.Close();
        SSQLDatabase master;
        Check(master.Open(Spec(masterPath)) == 0);
        // A catalogue that verifies, so that the merge takes it.
        Check(master.ExecuteCallback("INSERT INTO Misc VALUES('Signature', 'M'); INSERT INTO Misc "
                                     "VALUES('M-Date', '2000-01-01'); INSERT INTO Cues(CueID, CueName) VALUES(5, "
                                     "'Five'); INSERT INTO Libs(LibID, LibName) VALUES(1, 'One'); INSERT INTO "
                                     "Links VALUES(5, 1); INSERT INTO Files VALUES(5, 'D', 'F.kds', 'f.kds', NULL, "
                                     "NULL, 48); INSERT INTO Words VALUES(1, 'W', 'Style'); INSERT INTO WordLinks "
                                     "VALUES(5, 1); INSERT INTO Contribs VALUES(1, 'A', 'B', 'Composer'); INSERT INTO "
                                     "ContribLinks VALUES(5, 1, '', 100, 0); INSERT INTO Purchase VALUES(5, NULL, "
                                     "'C', 'S', '', 1); INSERT INTO Purchase2 VALUES(5, NULL, 'C', 'S', '', 1);") == 0);
        master.Close();
        {
            // Merged once here: an input then only costs a merge when it is a newer catalogue.
            SLibSQLDatabase db;
            Check(db.OpenAndCheckStructure(Spec(localPath), rebuild));
            Check(db.Update(true));
        }
        local = ReadBytes(localPath);
        this->master = ReadBytes(masterPath);
        userRows = UserRows(localPath);
        Check(!local.empty() && !this->master.empty());
        fs::remove_all(folder);
    }
};

// The bytes as a per-library database merged into a local database holding the user's data.
void MergeAsCatalogue(const fs::path& folder, const uint8_t* data, size_t size)
{
    static const MergeTemplate start;
    fs::create_directories(folder / "sub");
    const fs::path local = folder / "Local.ovdb";
    WriteBytes(local, reinterpret_cast<const uint8_t*>(start.local.data()), start.local.size());
    WriteBytes(folder / "Master.ovdb", reinterpret_cast<const uint8_t*>(start.master.data()), start.master.size());
    WriteBytes(folder / "sub" / "Library.ovdb", data, size);
    SLibSQLDatabase db;
    bool rebuild = false;
    Check(db.OpenAndCheckStructure(Spec(local), rebuild) && db.GetOpenStatus() == kLibDBOpenOK);
    db.Update(false);
    db.ImportDatabase(Spec(folder / "sub" / "Library.ovdb"));
    db.Close();
    Check(UserRows(local) == start.userRows);
}

// The bytes as the local database itself.
void OpenAsLocal(const fs::path& folder, const uint8_t* data, size_t size)
{
    fs::create_directories(folder);
    const fs::path local = folder / "Local.ovdb";
    WriteBytes(local, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);
    SLibSQLDatabase db;
    bool rebuild = false;
    const bool opened = db.OpenAndCheckStructure(Spec(local), rebuild);
    switch (db.GetOpenStatus()) {
    case kLibDBOpenRecovered:
        Check(opened && ReadBytes(db.GetMovedAsideFile().GetPath().ToUTF8()) == input);
        break;
    case kLibDBOpenBusy:
    case kLibDBOpenFailed:
        Check(!opened && fs::exists(local));
        break;
    default:
        Check(opened);
        break;
    }
    if (opened) {
        db.Update(rebuild);
        std::vector<SLocationInfo> locations;
        db.QueryLocations(locations);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path folder = tf::fuzz::ScratchFolder::Get() / "run";
    MergeAsCatalogue(folder / "merge", data, size);
    OpenAsLocal(folder / "open", data, size);
    std::error_code error;
    fs::remove_all(folder, error);
    return 0;
}
