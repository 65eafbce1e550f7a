// Storage locations, cue status, lookups, cue copying and the library worker, on a real library database
// with temporary folders as locations and a made-up list of mounted volumes.
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "REVODatabase.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SFileVersioner.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageListener.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SStretchSettings.h"
#include "SText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// Each delivered change notice leaves one entry, so a test can tell both whether the library was
// announced as changed and how often. The flags are kept as received and checked only by the
// tests.
class LocationsLibraryListener : public SMessageListener {
public:
    // One element per notice in order of arrival; two notices with equal flags stay two elements,
    // which is what lets a test insist on exactly one reload.
    std::vector<uint32_t> flags;

protected:
    bool OnLibrariesChanged(const SBitFlags& changed) override
    {
        flags.push_back(changed.GetFlags());
        return true;
    }
};

// A second main-mode manager on the same file, for the members only the manager itself calls.
class LocationsTestMgr : public SLibraryMgr {
public:
    LocationsTestMgr() : SLibraryMgr(false) {}
    bool Open() { return OpenDatabase(false); }
    using SLibraryMgr::GetLibraryFromEnablerFile;
    using SLibraryMgr::GetLibraryFromEnablerFolder;
};

// The parent folders are made first, so a test can name a deep path in one step. The content
// matters only where copies must be told apart afterwards; elsewhere the default text will do.
void LocationsTouch(const fs::path& path, const std::string& content = "audio")
{
    fs::create_directories(path.parent_path());
    WriteBytes(path, content);
}

// A shared folder with the structure of the data folder.
fs::path MakeShared(const fs::path& root)
{
    // Synchronisation fails with kResultMissingSubFolder when a shared location has no encoding
    // folder, so a share made for those tests needs the whole set even if it stays empty.
    for (const char* sub : {"Encoding", "Libraries", "Sound Files"})
        fs::create_directories(root / sub);
    return root;
}

// Smallest block file that carries a version: for 5 it holds a Version element with the text 5,
// which SFileVersioner::GetXMLVersion returns as 9 for 9, 5 for 5 and so on.
std::string LocationsBlockFile(long version)
{
    return "<Blocks><Info><Version>" + std::to_string(version) + "</Version></Info></Blocks>";
}

// Every test gets its own temporary data folder, a freshly written database and a newly
// initialised manager. The manager is a process-wide singleton, so TearDown must destroy it or the
// next test would go on with a database whose folder is gone.
class LibraryLocationsTest : public ::testing::Test {
protected:
    // The order counts: the data folders are set before anything asks for them, the database is
    // filled before the manager opens it, and the made-up volumes are in place before Initialize
    // can look at the mounted ones.
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        m_Common = m_Dir / "common";
        UseDataFolders(m_Common);
        {
            // The inner block ends this handle's life before the manager opens the same file.
            LibraryFile local(Local());
            // 24 cues spread over 3 libraries; later checks rely on these numbers and on the cue
            // ids staying within 1 to 24.
            ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(24, 3)));
            // Cue 5 carries two layers.
            local.Run("UPDATE Cues SET IsMLM = 1 WHERE CueID = 5");
            // A layer is a further row in Files for the same cue, told from the main file by its
            // LayerName and sorted by OrderNum. Cue 5 therefore has three files: the generated
            // main one, Bass and Drums.
            local.Run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) VALUES(5, "
                      "'Disc', 'Cue5_Bass.kds', 'cue5_bass.kds', 'Bass', 1, 48), (5, 'Disc', 'Cue5_Drums.kds', "
                      "'cue5_drums.kds', 'Drums', 2, 48)");
        }
        m_Volumes = std::make_shared<FakeVolumes>();
        m_Mgr = SLibraryMgr::Get();
        m_Mgr->SetVolumeList(m_Volumes);
        ASSERT_TRUE(m_Mgr->Initialize());
    }
    void TearDown() override
    {
        // The hooks capture local variables of the test body by reference. Those are gone by now,
        // so the hook is taken away before anything else happens to the manager.
        SLibraryMgr::SetWorkerFileHook({});
        DestroyLibraryManager();
    }

    fs::path Local() const { return m_Common / "Libraries" / "Local.ovdb"; }
    // Opens the database file through a handle of its own, so the answer is what has been stored
    // and not what the manager may hold in memory.
    SString Sql(const std::string& sql) { return LibraryFile(Local()).Value(sql); }

    // Adds the folder and finds the new id by looking the same path up again, since
    // AddSupportFolder itself reports only success. The checks are EXPECT because a function that
    // returns a value cannot use ASSERT; after a failure the test goes on with whatever id the
    // lookup left.
    long AddShared(const fs::path& root, bool temporary = false, bool plain = false)
    {
        SResult result;
        EXPECT_TRUE(m_Mgr->AddSupportFolder(Folder(root), plain, temporary, &result)) << root;
        SLocationInfo location;
        EXPECT_TRUE(m_Mgr->GetLocationByPath(Folder(root).GetPath(), location)) << root;
        return location.GetID();
    }
    std::vector<SLocationInfo> Locations() const
    {
        std::vector<SLocationInfo> locations;
        m_Mgr->GetSupportLocations(false, locations);
        return locations;
    }
    // Each call gives a new record. That matters to VerifyAndUpdateCueStatus, which checks a given
    // record only once: a second look at the disk needs a second call of this.
    SCueInfo Cue(long id) const
    {
        SCueInfo cue;
        EXPECT_TRUE(m_Mgr->GetCueFromID(id, cue));
        return cue;
    }
    // Records where a cue's file is meant to be without needing the file to exist; some tests use
    // this on purpose to create a stale path. A failing ASSERT here ends only this helper, not the
    // calling test.
    void PlaceCue(long cueId, long locationId, const fs::path& file)
    {
        ASSERT_TRUE(m_Mgr->UpdateUserInfoForLocationIdAndPath(cueId, locationId, Spec(file), false));
    }
    // Gives "LocationID|Path" as stored, so a cue without a location reads "0|". IFNULL is needed
    // because in SQL joining text with NULL gives NULL, and the location number would be lost
    // along with the path.
    std::string CueRow(long cueId)
    {
        return Sql("SELECT LocationID || '|' || IFNULL(Path, '') FROM UserCueInfo WHERE CueID = " +
                   std::to_string(cueId))
            .ToUTF8();
    }

    // Declared first and so destroyed last, after the other members of the fixture.
    ScopedTempDir m_Dir;
    fs::path m_Common;
    // Shared with the manager: tests mount and unplug volumes by changing this list, without
    // handing it over again.
    std::shared_ptr<FakeVolumes> m_Volumes;
    // Not owned here. DestroyLibraryManager ends its life, and a test that destroys the manager
    // itself must fetch the new instance into this pointer.
    SLibraryMgr* m_Mgr = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Adding and removing locations

TEST_F(LibraryLocationsTest, AddedFoldersAreNamedByTheirVolumeAndRefusalsGiveTheirCodes)
{
    // Two volumes share a name and one has none, which covers the three ways to a location's name:
    // "Strings" as it is, "Strings_1" for the second one because the name is taken, and for the
    // nameless volume the folder name "Brass.v2" cut at its dot to "Brass".
    const fs::path mnt = m_Dir / "mnt";
    m_Volumes->Add(mnt / "a", "Strings");
    m_Volumes->Add(mnt / "b", "Strings");
    m_Volumes->Add(mnt / "c", "");
    fs::create_directories(mnt / "a" / "Lib");
    fs::create_directories(mnt / "b" / "Lib");
    fs::create_directories(mnt / "c" / "Brass.v2");
    const long a = AddShared(mnt / "a" / "Lib");
    AddShared(mnt / "b" / "Lib");
    AddShared(mnt / "c" / "Brass.v2");
    // The same folder again: accepted, no second entry.
    EXPECT_TRUE(m_Mgr->AddSupportFolder(Folder(mnt / "a" / "Lib"), false, nullptr));
    std::vector<SString> names;
    // Id 1 is the common location that the manager has from the start, so only the added ones are
    // compared. Three names for four successful calls also show that adding the first folder again
    // made no entry.
    for (const SLocationInfo& location : Locations())
        if (location.GetID() > 1)
            names.push_back(location.GetRefName());
    EXPECT_EQ(names, (std::vector<SString>{u"Strings", u"Strings_1", u"Brass"}));
    SLocationInfo added;
    ASSERT_TRUE(m_Mgr->GetLocationByID(a, added));
    EXPECT_TRUE(added.IsOnline());
    EXPECT_TRUE(added.IsWritable());
    EXPECT_TRUE(m_Mgr->IsSharedFolder(Folder(mnt / "a" / "Lib")));
    EXPECT_TRUE(m_Mgr->IsSupportFolder(Folder(m_Common)));

    // A library disc, this installation's own folders, a plain folder on a network share.
    LibraryFile(Local()).Run("UPDATE Libs SET VolName = 'LIBDISC' WHERE LibID = 1");
    // The volume counts as a library disc because its name equals a VolName in Libs; the folder's
    // content plays no part.
    m_Volumes->Add(mnt / "disc", "LIBDISC");
    // The last argument marks the volume as a network share.
    m_Volumes->Add(mnt / "net", "Share", true);
    fs::create_directories(mnt / "disc" / "Music");
    fs::create_directories(mnt / "net" / "Music");
    struct Case {
        fs::path folder;
        bool plain;
        int32_t code;
        const char16_t* key;
    };
    // The disc is refused both as a shared and as a plain folder, with its own code. The network
    // folder is refused only as a plain one, which is why the same folder can be added as a shared
    // one at the end.
    const Case cases[] = {
        {mnt / "disc" / "Music", false, SLibraryMgr::kResultLibraryVolume, u"SM_CANT_BE_CDROM_PATH"},
        {mnt / "disc" / "Music", true, SLibraryMgr::kResultLibraryVolume, u"SM_CANT_BE_CDROM_PATH"},
        {m_Common, false, SLibraryMgr::kResultCannotAddFolder, u"SM_CANT_ADD_SHARED_FOLDER"},
        {m_Common / "Sound Files", true, SLibraryMgr::kResultCannotAddFolder, u"SM_CANT_ADD_SHARED_FOLDER"},
        {mnt / "net" / "Music", true, SLibraryMgr::kResultCannotAddFolder, u"SM_CANT_ADD_SHARED_FOLDER"},
    };
    // Counted before the refusals, so that a refused folder which still left an entry would show.
    const size_t before = Locations().size();
    for (const Case& c : cases) {
        SResult result;
        EXPECT_FALSE(m_Mgr->AddSupportFolder(Folder(c.folder), c.plain, false, &result)) << c.folder;
        EXPECT_EQ(result.GetCode(), c.code) << c.folder;
        EXPECT_EQ(result.GetMessageKey(), c.key) << c.folder;
    }
    EXPECT_EQ(Locations().size(), before);
    // A shared folder on a network share is fine.
    AddShared(mnt / "net" / "Music");
}

// Three rules about removal and the default: the common location stays, the current default stays
// until another one takes its place, and a temporary location cannot become the default.
TEST_F(LibraryLocationsTest, CommonAndDefaultLocationsCannotBeRemoved)
{
    const long shared = AddShared(MakeShared(m_Dir / "share"));
    const long temporary = AddShared(MakeShared(m_Dir / "usb"), true);
    SLocationInfo common;
    SLocationInfo location;
    SLocationInfo usb;
    ASSERT_TRUE(m_Mgr->GetLocationByID(1, common));
    ASSERT_TRUE(m_Mgr->GetLocationByID(shared, location));
    ASSERT_TRUE(m_Mgr->GetLocationByID(temporary, usb));

    SResult result;
    EXPECT_FALSE(m_Mgr->RemoveLocation(common, &result));
    EXPECT_EQ(result.GetCode(), SLibraryMgr::kResultCommonSoundFolder);
    // A temporary location is dropped at start-up when its volume is missing, so it is not
    // accepted as the default.
    EXPECT_FALSE(m_Mgr->SetDefaultLocation(usb));
    ASSERT_TRUE(m_Mgr->SetDefaultLocation(location));
    EXPECT_TRUE(m_Mgr->IsDefaultLocation(location));
    EXPECT_TRUE(m_Mgr->IsDefaultFolderShared());
    EXPECT_FALSE(m_Mgr->RemoveLocation(location, &result));
    EXPECT_EQ(result.GetCode(), SLibraryMgr::kResultDefaultLocation);
    EXPECT_EQ(result.GetMessageKey(), u"LIBMGR_CANNOT_REMOVE_TARGET_SOUND_FOLDER");

    // Id 0 stands for the common location; then the shared one may go, and its cues lose their paths.
    PlaceCue(3, shared, m_Dir / "share" / "Sound Files" / "Cue3.kds");
    // A default-constructed record has id 0. SetDefaultLocation takes it as the common location
    // and fills the record in, so its id reads 1 afterwards.
    SLocationInfo none;
    ASSERT_TRUE(m_Mgr->SetDefaultLocation(none));
    EXPECT_EQ(none.GetID(), 1);
    // Succeeds only because the default was moved to the common location just before; the same
    // call was refused above.
    EXPECT_TRUE(m_Mgr->RemoveLocation(location, &result));
    EXPECT_FALSE(m_Mgr->GetLocationByID(shared, location));
    EXPECT_EQ(CueRow(3), "0|");
}

// The default has to be online and writable to be used. Otherwise the manager answers with
// location 1, and if that is missing too, with an invalid location but still a usable folder, so
// callers asking for a folder get one in each of these cases.
TEST_F(LibraryLocationsTest, DefaultLocationFallsBackToTheCommonLocation)
{
    const fs::path share = MakeShared(m_Dir / "share");
    const long shared = AddShared(share);
    SLocationInfo location;
    ASSERT_TRUE(m_Mgr->GetLocationByID(shared, location));
    ASSERT_TRUE(m_Mgr->SetDefaultLocation(location));
    bool flag = false;
    EXPECT_EQ(m_Mgr->GetDefaultLocation().GetID(), shared);
    // The flag tells whether the answer comes from the chosen default location (true) or from the
    // fallback to the common folder (false).
    EXPECT_EQ(m_Mgr->GetDefaultSubFolder(kFolderSoundFiles, &flag), Folder(share / "Sound Files"));
    EXPECT_TRUE(flag);

    // Offline or read-only: the common location with the application's common folder.
    for (const char* state : {"IsOnline = 0, IsWritable = 1", "IsOnline = 1, IsWritable = 0"}) {
        // The state is changed directly in the database behind the manager's back, so the next
        // call has to take it from there. Each of the two conditions is broken alone: either one
        // is enough for the fallback.
        LibraryFile(Local()).Run(std::string("UPDATE Locations SET ") + state +
                                 " WHERE LocationID = " + std::to_string(shared));
        const SLocationInfo fallback = m_Mgr->GetDefaultLocation();
        EXPECT_EQ(fallback.GetID(), 1) << state;
        EXPECT_EQ(fallback.GetFolder(), Folder(m_Common)) << state;
        EXPECT_EQ(m_Mgr->GetDefaultFolder(&flag), Folder(m_Common)) << state;
        EXPECT_EQ(m_Mgr->GetDefaultSubFolder(kFolderSoundFiles, &flag), Folder(m_Common / "Sound Files")) << state;
        EXPECT_FALSE(flag);
    }

    // A plain sound folder as default: its own folder for sound files, this installation's for the rest.
    const fs::path plain = m_Dir / "plain";
    // A plain folder has no subfolders of its own: sound files go straight into it, not into a
    // "Sound Files" below it, while encoding files fall back to this installation's folder.
    fs::create_directories(plain);
    // Third argument true: added as a plain sound folder, not as a shared one.
    const long plainId = AddShared(plain, false, true);
    ASSERT_TRUE(m_Mgr->GetLocationByID(plainId, location));
    ASSERT_TRUE(m_Mgr->SetDefaultLocation(location));
    EXPECT_EQ(m_Mgr->GetDefaultFolder(&flag), Folder(plain));
    EXPECT_TRUE(flag);
    EXPECT_EQ(m_Mgr->GetDefaultSubFolder(kFolderSoundFiles), Folder(plain));
    EXPECT_EQ(m_Mgr->GetDefaultSubFolder(kFolderEncoding), Folder(m_Common / "Encoding"));
    EXPECT_FALSE(m_Mgr->IsDefaultFolderShared());

    // Neither a usable default nor a location 1: an empty location, and the common folder.
    LibraryFile(Local()).Run("DELETE FROM Locations WHERE LocationID IN (1, " + std::to_string(plainId) + ")");
    // The shared folder from above still has its row, but it is not the default, so it is not
    // taken as a substitute.
    EXPECT_FALSE(m_Mgr->GetDefaultLocation().IsValid());
    EXPECT_EQ(m_Mgr->GetDefaultFolder(), Folder(m_Common));
    SLocationInfo byPath;
    // An empty path matches no location, and the record is left with id 0 instead of some earlier
    // entry.
    EXPECT_FALSE(m_Mgr->GetLocationByPath(SString(), byPath));
    EXPECT_EQ(byPath.GetID(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Start-up status and cue status

TEST_F(LibraryLocationsTest, StartUpFindsMovedVolumesRemovesTemporaryOnesAndReportsMissingOnes)
{
    // Three volumes for the three outcomes at start-up: one found elsewhere by its name, one
    // temporary and gone, one permanent and gone.
    const fs::path mnt = m_Dir / "mnt";
    m_Volumes->Add(mnt / "one" / "Strings", "Strings");
    m_Volumes->Add(mnt / "usb", "USB");
    m_Volumes->Add(mnt / "gone", "Gone");
    const long strings = AddShared(MakeShared(mnt / "one" / "Strings" / "Lib"));
    const long usb = AddShared(MakeShared(mnt / "usb" / "Lib"), true);
    const long gone = AddShared(MakeShared(mnt / "gone" / "Lib"));

    // The Strings drive comes back under another mount point; the others are unplugged.
    fs::create_directories(mnt / "two");
    // The folder really moves, and the volume list is rebuilt to match. The location is followed
    // by volume name plus the path within the volume: "Strings" with "Lib" below it turns from
    // one/Strings/Lib into two/Disk/Lib.
    fs::rename(mnt / "one" / "Strings", mnt / "two" / "Disk");
    fs::remove_all(mnt / "usb");
    fs::remove_all(mnt / "gone");
    m_Volumes->list.clear();
    m_Volumes->Add(mnt / "two" / "Disk", "Strings");

    std::vector<SLocationInfo> missing;
    // True says that a temporary location was removed, not that all is well: the list is filled on
    // its own with permanent locations that could not be found. A removed temporary location is
    // not reported as missing.
    EXPECT_TRUE(m_Mgr->UpdateAllLocationsStatuses(&missing));
    SLocationInfo location;
    ASSERT_TRUE(m_Mgr->GetLocationByID(strings, location));
    EXPECT_EQ(location.GetFolder(), Folder(mnt / "two" / "Disk" / "Lib"));
    EXPECT_TRUE(location.IsOnline());
    EXPECT_FALSE(m_Mgr->GetLocationByID(usb, location));
    ASSERT_TRUE(m_Mgr->GetLocationByID(gone, location));
    EXPECT_FALSE(location.IsOnline());
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].GetID(), gone);

    // Nothing more to remove on the next start; the missing one is reported again.
    missing.clear();
    EXPECT_FALSE(m_Mgr->UpdateAllLocationsStatuses(&missing));
    EXPECT_EQ(missing.size(), 1u);
}

// The return value is true only when the cue was found at a new place. False covers three cases
// here: the file is where it should be, the record was checked before, or the file is nowhere;
// callers must look at HasLocation to tell the last one.
TEST_F(LibraryLocationsTest, AMovedCueFileIsFoundAgainByNameOncePerRecord)
{
    const fs::path a = MakeShared(m_Dir / "a");
    const fs::path b = MakeShared(m_Dir / "b");
    const long idA = AddShared(a);
    const long idB = AddShared(b);
    LocationsTouch(a / "Sound Files" / "Cue3.kds");
    PlaceCue(3, idA, a / "Sound Files" / "Cue3.kds");
    SCueInfo present = Cue(3);
    EXPECT_FALSE(m_Mgr->VerifyAndUpdateCueStatus(present));

    // Moved deeper into the other location, with the name in other case.
    LocationsTouch(b / "Sound Files" / "x" / "y" / "CUE3.KDS");
    fs::remove(a / "Sound Files" / "Cue3.kds");
    SCueInfo moved = Cue(3);
    // Updates both the record passed in and the stored row; the two are compared separately below.
    EXPECT_TRUE(m_Mgr->VerifyAndUpdateCueStatus(moved));
    EXPECT_EQ(moved.GetLocationID(), idB);
    EXPECT_EQ(moved.GetPath(), Spec(b / "Sound Files" / "x" / "y" / "CUE3.KDS"));
    EXPECT_EQ(CueRow(3), std::to_string(idB) + "|" + (b / "Sound Files" / "x" / "y" / "CUE3.KDS").string());
    // The same record is not checked twice.
    fs::remove_all(b / "Sound Files" / "x");
    EXPECT_FALSE(m_Mgr->VerifyAndUpdateCueStatus(moved));
    EXPECT_EQ(moved.GetLocationID(), idB);

    // A file found nowhere: the cue loses its location.
    SCueInfo lost = Cue(3);
    EXPECT_FALSE(m_Mgr->VerifyAndUpdateCueStatus(lost));
    EXPECT_FALSE(lost.HasLocation());
    EXPECT_EQ(CueRow(3), "0|");
}

// The scope decides which files go, and the stored location follows the main file alone: deleting
// only layers leaves the cue located, deleting the main file clears the row even if layers stay on
// disk.
TEST_F(LibraryLocationsTest, RemoveCuesDeletesWhatTheScopeNames)
{
    const fs::path a = MakeShared(m_Dir / "a");
    const long idA = AddShared(a);
    const fs::path folder = a / "Sound Files";
    struct Case {
        SLibSQLDatabase::eScope scope;
        bool mainLeft;
        bool layersLeft;
        bool located;
    };
    const Case cases[] = {
        {SLibSQLDatabase::kMainTrack, false, true, false},
        {SLibSQLDatabase::kLayers, true, false, true},
        {SLibSQLDatabase::kMainAndLayers, false, false, false},
    };
    for (const Case& c : cases) {
        // All three files are made again in each round, because the round before has deleted some
        // of them, and PlaceCue restores the location that may have been cleared.
        for (const char* name : {"Cue5.kds", "Cue5_Bass.kds", "Cue5_Drums.kds"})
            LocationsTouch(folder / name);
        PlaceCue(5, idA, folder / "Cue5.kds");
        std::vector<SCueInfo> cues{Cue(5)};
        EXPECT_TRUE(m_Mgr->RemoveCues(cues, c.scope));
        EXPECT_EQ(fs::exists(folder / "Cue5.kds"), c.mainLeft) << c.scope;
        EXPECT_EQ(fs::exists(folder / "Cue5_Bass.kds"), c.layersLeft) << c.scope;
        EXPECT_EQ(fs::exists(folder / "Cue5_Drums.kds"), c.layersLeft) << c.scope;
        EXPECT_EQ(CueRow(5) != "0|", c.located) << c.scope;
        // RemoveCues changes the records in the caller's list as well as the database, so the
        // caller need not read them again.
        EXPECT_EQ(cues[0].HasLocation(), c.located) << c.scope;
    }

    // A bought cue is kept unless the user confirms; the others go regardless.
    LocationsTouch(folder / "Cue6.kds");
    LocationsTouch(folder / "Cue7.kds");
    PlaceCue(6, idA, folder / "Cue6.kds");
    PlaceCue(7, idA, folder / "Cue7.kds");
    // IsSingle marks the cue as bought on its own, which is what makes RemoveCues ask before
    // deleting it. It has to be set before the records are read below.
    LibraryFile(Local()).Run("UPDATE UserCueInfo SET IsSingle = 1 WHERE CueID = 6");
    std::vector<SCueInfo> cues{Cue(6), Cue(7)};
    const fs::path modified = m_Common / "Sound Files Modified";
    // Stretched copies live in the common data folder, not beside the cue, in one folder per
    // library and cue. The "1100" below it is a subfolder, so the whole tree has to be removed
    // with the cue.
    const auto stretchFolder = [&](const SCueInfo& cue) {
        return modified / SCueInfo::GetCueStretchFolderName(cue.GetLibraryID(), cue.GetID()).ToUTF8();
    };
    for (const SCueInfo& cue : cues)
        LocationsTouch(stretchFolder(cue) / "1100" / "copy.wav");
    int asked = 0;
    // The callback is asked for cue 6 only, as cue 7 was not bought on its own. Answering false
    // skips that one cue without ending the run, and the call as a whole still returns true.
    EXPECT_TRUE(m_Mgr->RemoveCues(cues, SLibSQLDatabase::kMainTrack, [&](const SCueInfo& cue) {
        ++asked;
        EXPECT_EQ(cue.GetID(), 6);
        return false;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fs::exists(folder / "Cue6.kds"));
    EXPECT_NE(CueRow(6), "0|");
    EXPECT_FALSE(fs::exists(folder / "Cue7.kds"));
    EXPECT_EQ(CueRow(7), "0|");
    // The removed cue's stretched copies went with it; the kept cue's stayed.
    EXPECT_FALSE(fs::exists(stretchFolder(cues[1])));
    EXPECT_TRUE(fs::exists(stretchFolder(cues[0]) / "1100" / "copy.wav"));
    // Same cue and scope as before; only the answer of the callback differs, so the answer alone
    // decides.
    std::vector<SCueInfo> confirmed{Cue(6)};
    EXPECT_TRUE(m_Mgr->RemoveCues(confirmed, SLibSQLDatabase::kMainTrack, [](const SCueInfo&) { return true; }));
    EXPECT_FALSE(fs::exists(folder / "Cue6.kds"));
    EXPECT_EQ(CueRow(6), "0|");
}

// The catalogue's layer names are names of files beside the cue's file: one that leads elsewhere names no file
// to delete, read, stretch or copy.
TEST_F(LibraryLocationsTest, LayerNamesThatLeaveTheCuesFolderAreRefused)
{
    // The names are stored as they are and GetLayersForCue returns all of them. They are refused
    // where a path is built from them, which each way to a path must do for itself: layer paths,
    // stretched paths, media paths and removal are tried one after the other.
    const fs::path a = MakeShared(m_Dir / "a");
    const long idA = AddShared(a);
    const fs::path folder = a / "Sound Files";
    // Covers climbing out with a name behind it, the bare parent folder, a step down into a
    // subfolder, and climbing more than one level. A file name with any folder part does not count
    // as a file beside the cue.
    const char* const outside[] = {"../outside.kds", "..", "sub/inner.kds", "../../Libraries/Local.ovdb"};
    {
        LibraryFile local(Local());
        local.Run("UPDATE Cues SET IsMLM = 1 WHERE CueID = 8");
        long order = 1;
        for (const char* name : outside)
            local.Run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) VALUES(8, "
                      "'/media/disc/', ?, lower(?), 'Layer', ?, 48)",
                      {name, name, order++});
        // The one ordinary name in the set. Without it, code that refused every layer would pass
        // as well.
        local.Run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) VALUES(8, "
                  "'/media/disc/', 'Cue8_Bass.kds', 'cue8_bass.kds', 'Bass', 9, 48)");
    }
    // These files really exist, so an invalid path cannot be explained by a missing file, and a
    // wrong deletion would be seen at the end.
    LocationsTouch(a / "outside.kds");
    LocationsTouch(folder / "sub" / "inner.kds");
    LocationsTouch(folder / "Cue8.kds");
    LocationsTouch(folder / "Cue8_Bass.kds");
    PlaceCue(8, idA, folder / "Cue8.kds");
    const SCueInfo cue = Cue(8);

    std::vector<SFileSpec> paths;
    ASSERT_EQ(m_Mgr->GetLayerPaths(cue, paths), 1u);
    EXPECT_EQ(paths[0].GetFileName(), u"Cue8_Bass.kds");
    SCueFileList layers;
    ASSERT_TRUE(m_Mgr->GetLayersForCue(8, layers));
    // Four odd names and the ordinary one: reading the catalogue filters nothing.
    ASSERT_EQ(layers.size(), 5u);
    SStretchSettings stretched;
    // Any tempo other than the original will do. It makes the path lead to a stretched copy, so
    // the check on the name is exercised on that way too.
    stretched.SetTempoChange(1.1f);
    for (const SCueFilePtr& layer : layers) {
        const bool plain = layer->GetFileName() == u"Cue8_Bass.kds";
        for (const SStretchSettings& settings : {SStretchSettings(), stretched}) {
            EXPECT_EQ(cue.GetLayerPathFromCueFile(*layer, settings).IsValid(), plain) << layer->GetFileName();
        }
        // Nor is it looked for on the library's media.
        EXPECT_EQ(m_Mgr->GetMediaPath(*layer).IsValid(), plain) << layer->GetFileName();
    }

    std::vector<SCueInfo> cues{cue};
    EXPECT_TRUE(m_Mgr->RemoveCues(cues, SLibSQLDatabase::kLayers));
    EXPECT_FALSE(fs::exists(folder / "Cue8_Bass.kds"));
    EXPECT_TRUE(fs::exists(a / "outside.kds"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "inner.kds"));
    EXPECT_TRUE(fs::exists(Local()));
}

// ---------------------------------------------------------------------------------------------------------
// Lookups

TEST_F(LibraryLocationsTest, EnablerFilesNameTheirLibrary)
{
    // An enabler file is matched to its library through BlockingFilename.
    LibraryFile(Local()).Run("UPDATE Libs SET BlockingFilename = 'Drums' WHERE LibID = 2");
    LibraryFile(Local()).Run("UPDATE Libs SET BlockingFilename = 'Brass' WHERE LibID = 3");
    LocationsTestMgr mgr;
    ASSERT_TRUE(mgr.Open());
    struct Case {
        const char* name;
        bool found;
        long library;
    };
    // "Drums 44K.KDI" gives library 2: the extension is dropped and the rate after the name
    // ignored. Letter case does not matter, as "brass.kdi" still finds "Brass". The last case has
    // the right name but an extension that is not an enabler's, so nothing is found.
    const Case cases[] = {
        {"Drums 44K.KDI", true, 2}, {"Drums 22k.kdx", true, 2}, {"brass.kdi", true, 3},
        {"Unknown.kdi", false, 0},  {"Drums.wav", false, 0},
    };
    const fs::path folder = m_Dir / "enablers";
    for (const Case& c : cases) {
        LocationsTouch(folder / c.name);
        SLibraryInfo library;
        EXPECT_EQ(mgr.GetLibraryFromEnablerFile(Spec(folder / c.name), library), c.found) << c.name;
        // When nothing matches, the library record keeps id 0.
        EXPECT_EQ(library.GetID(), c.library) << c.name;
    }

    // A disc's folder with a description and an index but no database: the description decides.
    const fs::path disc = m_Dir / "disc" / "Library Enablers";
    LocationsTouch(disc / "Brass.kdx");
    LocationsTouch(disc / "sub" / "Drums.kdi");
    std::vector<SFileSpec> files;
    // Two files, one of them in a subfolder, so the search goes down the tree.
    EXPECT_EQ(mgr.GetEnablerFiles(Folder(disc), files, SLibraryMgr::kEnablerAll), 2u);
    SLibraryInfo library;
    ASSERT_TRUE(mgr.GetLibraryFromEnablerFolder(Folder(disc), library));
    // The folder holds Brass.kdx and Drums.kdi, which name libraries 3 and 2. The answer 3 shows
    // that the kdx file wins.
    EXPECT_EQ(library.GetID(), 3);

    // The database of a library not yet known is read from the file; nothing is merged before the library is
    // added (its licence accepted).
    {
        LibraryFile catalogue(disc / "NewLib.ovdb", "NewLibSig", "2021-03-04");
        catalogue.AddLib(50, "New Library", "", "NewLib");
        catalogue.AddCue(5001, "New Cue");
        catalogue.Link(5001, 50);
        catalogue.AddMinimumRows(5001);
    }
    LocationsLibraryListener listener;
    SLibraryInfo merged;
    ASSERT_TRUE(mgr.GetLibraryFromEnablerFolder(Folder(disc), merged));
    // The two enabler files are still there, so a database in the folder comes before both of
    // them.
    EXPECT_EQ(merged.GetID(), 50);
    EXPECT_EQ(merged.GetName(), u"New Library");
    EXPECT_FALSE(merged.IsOwned());
    // Notices are queued until this call delivers them; without it an empty list would prove
    // nothing.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(listener.flags.empty());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Libs WHERE LibID = 50"), u"0");
}

// The list handed in is replaced and not extended: the same variable goes from one main file to
// two layers to all three files.
TEST_F(LibraryLocationsTest, FilesLicencesAndPurchaseOptionsOfACue)
{
    SCueFileList files;
    ASSERT_TRUE(m_Mgr->GetFilesForCue(5, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->GetFileName(), u"Cue5.kds");
    EXPECT_EQ(files[0]->GetFormatType(), kFormat48k);
    ASSERT_TRUE(m_Mgr->GetLayersForCue(5, files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->GetLayerName(), u"Bass");
    EXPECT_EQ(files[1]->GetLayerName(), u"Drums");
    // One main file and two layers, with the main file first.
    ASSERT_TRUE(m_Mgr->GetFilesAndLayersForCue(5, files));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_FALSE(files[0]->IsLayer());

    SCueFile disc;
    // The volume name is what stands before the first colon. A path with slashes has no such part
    // and gives an empty name, not its first folder.
    disc.SetCDPath(u"LIBDISC:Music:");
    EXPECT_EQ(disc.GetCDVolumeName(), u"LIBDISC");
    disc.SetCDPath(u"/plain/path");
    EXPECT_TRUE(disc.GetCDVolumeName().IsEmpty());

    // Texts and links share one table and are told apart by the prefix put before the code: "Lic-"
    // for the agreement, "LicLink-" for the link. Callers pass only "A1".
    LibraryFile(Local()).Run("INSERT INTO Misc(Code, Data) VALUES('Lic-A1', 'Agreement text'), ('LicLink-A1', "
                             "'https://example.invalid/a1')");
    SString text;
    ASSERT_TRUE(m_Mgr->GetLicenseFromCode(u"A1", text));
    EXPECT_EQ(text, u"Agreement text");
    ASSERT_TRUE(m_Mgr->GetLicenseLinkFromCode(u"A1", text));
    EXPECT_EQ(text, u"https://example.invalid/a1");
    EXPECT_FALSE(m_Mgr->GetLicenseAgreementError().IsEmpty());
    // A text equal to its own key would mean that the string table has no entry for it or was not
    // opened.
    EXPECT_FALSE(m_Mgr->GetLicenseAgreementError() == u"LIBMGR_LICENSE_AGREE_ERROR");
    EXPECT_NE(m_Mgr->GetLicenseLinkError().ToUTF8().find("/support/licenseinfo"), std::string::npos);

    SPurchaseInfo offer;
    EXPECT_TRUE(m_Mgr->GetOnePurchaseOption(1, offer));
    EXPECT_FALSE(m_Mgr->GetOnePurchaseOption(2, offer));
    // The sum over the three libraries equals the number of generated cues, so none is left out
    // and none counted twice.
    EXPECT_EQ(m_Mgr->GetNumCuesForLibrary(1) + m_Mgr->GetNumCuesForLibrary(2) + m_Mgr->GetNumCuesForLibrary(3), 24u);
}

// ---------------------------------------------------------------------------------------------------------
// Versions and copying

TEST(FileVersionerTest, CompareVersionsFollowsTheTableOfVersions)
{
    // Sets the XML library up before the first file is parsed and shuts it down however the test
    // ends. Being declared first, it is destroyed after everything else in the test.
    struct XMLFramework {
        XMLFramework() { REVODatabase::InitializeXMLFramework(); }
        ~XMLFramework() { REVODatabase::TerminateXMLFramework(); }
    } xml;
    ScopedTempDir dir;
    const fs::path d = dir.path();
    LocationsTouch(d / "v9.pwx", LocationsBlockFile(9));
    LocationsTouch(d / "v9b.pwx", LocationsBlockFile(9));
    LocationsTouch(d / "v12.pwx", LocationsBlockFile(12));
    LocationsTouch(d / "none.pwx", "<Blocks><Info/></Blocks>");
    LocationsTouch(d / "junk.pwx", "not xml at all");
    LocationsTouch(d / "v3.kdx", "<Library><Version>3</Version></Library>");
    LocationsTouch(d / "a.txt", "a");
    LocationsTouch(d / "b.txt", "b");
    {
        // The third argument is the database's date, which is its version for the comparison; the
        // second is a signature and must not influence the result.
        LibraryFile(d / "early.ovdb", "Sig", "2021-01-01");
    }
    {
        LibraryFile(d / "late.ovdb", "Sig", "2022-05-01");
    }
    {
        LibraryFile(d / "late2.ovdb", "Other", "2022-05-01");
    }
    {
        LibraryFile(d / "undated.ovdb");
    }
    {
        LibraryFile(d / "undated2.ovdb");
    }
    LocationsTouch(d / "broken.ovdb", "no database");

    EXPECT_EQ(SFileVersioner::GetXMLVersion(Spec(d / "v9.pwx")), 9);
    // A readable block file without a version counts as 10. That is why version 9 is older than it
    // and version 12 newer in the table below.
    EXPECT_EQ(SFileVersioner::GetXMLVersion(Spec(d / "none.pwx")), 10);
    // A file that cannot be parsed and a file that does not exist both give 0, lower than the real
    // versions used here.
    EXPECT_EQ(SFileVersioner::GetXMLVersion(Spec(d / "junk.pwx")), 0);
    EXPECT_EQ(SFileVersioner::GetXMLVersion(Spec(d / "missing.pwx")), 0);
    EXPECT_TRUE(SFileVersioner::GetOVDBFileDate(Spec(d / "late.ovdb")).IsValid());
    EXPECT_FALSE(SFileVersioner::GetOVDBFileDate(Spec(d / "broken.ovdb")).IsValid());

    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The result is -1 if the first file is older, 1 if it is newer, 0 if neither can be said.
    // Files of different kinds are not compared: v9.pwx against v3.kdx gives 0 in spite of 9 and
    // 3. Databases go by date alone, so late and late2 are equal although their signatures differ;
    // one without a date is older than any dated one, and an unreadable one ranks with the
    // undated.
    const Case cases[] = {
        {"v9.pwx", "none.pwx", -1},           {"v12.pwx", "none.pwx", 1},       {"v9.pwx", "v9b.pwx", 0},
        {"junk.pwx", "v9.pwx", -1},           {"missing.pwx", "v9.pwx", -1},    {"v9.pwx", "missing.pwx", 1},
        {"missing.pwx", "gone.pwx", 0},       {"v9.pwx", "v3.kdx", 0},          {"a.txt", "b.txt", 0},
        {"early.ovdb", "late.ovdb", -1},      {"late.ovdb", "early.ovdb", 1},   {"late.ovdb", "late2.ovdb", 0},
        {"undated.ovdb", "undated2.ovdb", 0}, {"late.ovdb", "undated.ovdb", 1}, {"undated.ovdb", "early.ovdb", -1},
        {"broken.ovdb", "undated.ovdb", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SFileVersioner::CompareVersions(Spec(d / c.a), Spec(d / c.b)), c.expected) << c.a << " / " << c.b;
}

// Copying is all or nothing over the whole list: files are first written under a temporary name,
// and neither the sound folder nor the database shows any of them unless all arrive. A return
// value of 0 means success.
TEST_F(LibraryLocationsTest, CopyingCuesFromTheirMedia)
{
    const fs::path disc = m_Dir / "mnt" / "disc";
    // The media path names volume and folder: "LIBDISC:Music:" leads to the folder Music on
    // whichever mounted volume is called LIBDISC.
    LibraryFile(Local()).Run("UPDATE Files SET CDPath = 'LIBDISC:Music:' WHERE CueID IN (2, 3, 4, 5)");
    LibraryFile(Local()).Run("UPDATE Files SET Filename = 'Cue4', FilenameLower = 'cue4' WHERE CueID = 4");
    for (const char* name : {"Cue2.kds", "Cue3.kds", "Cue4", "Cue5.kds", "Cue5_Bass.kds", "Cue5_Drums.kds"})
        LocationsTouch(disc / "Music" / name, std::string("media ") + name);
    const fs::path sound = m_Common / "Sound Files";

    // Blocking interface suspended, or no media and nobody to ask: cancelled, nothing copied.
    SRunModeInfo quiet;
    quiet.SetSuspendBlockingUI(true);
    std::vector<SCueInfo> cues{Cue(2)};
    EXPECT_EQ(m_Mgr->CopyCues(cues, &quiet), SLibraryMgr::kCopyCancelled);
    EXPECT_EQ(m_Mgr->CopyCues(cues, nullptr), SLibraryMgr::kCopyCancelled);
    EXPECT_FALSE(fs::exists(sound / "Cue2.kds"));

    // The media request mounts the disc; a file without extension gets "kds"; the records follow the copies.
    int asked = 0;
    const auto mount = [&](const SCueInfo&) {
        // Counted because one request must serve the whole run: once the disc is mounted for cue
        // 2, cue 4 finds its file there without asking.
        ++asked;
        m_Volumes->Add(disc, "LIBDISC");
        return true;
    };
    cues = {Cue(2), Cue(4)};
    ASSERT_EQ(m_Mgr->CopyCues(cues, nullptr, mount), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadBytes(sound / "Cue2.kds"), "media Cue2.kds");
    EXPECT_EQ(ReadBytes(sound / "Cue4.kds"), "media Cue4");
    EXPECT_EQ(cues[0].GetLocationID(), 1);
    EXPECT_EQ(CueRow(2), "1|" + (sound / "Cue2.kds").string());
    EXPECT_EQ(CueRow(4), "1|" + (sound / "Cue4.kds").string());
    // Cues already at hand: nothing to do.
    SCueInfo again = Cue(2);
    // With the blocking interface suspended a copy would be cancelled, as shown above. Getting 0
    // therefore proves that the call saw the file in place and needed no media.
    EXPECT_EQ(m_Mgr->CopyCue(again, &quiet), 0);

    // A failure half-way: earlier copies stay as they were, nothing of this copy is left.
    LocationsTouch(sound / "Cue5_Bass.kds", "earlier");
    LocationsTouch(sound / "Cue5_Drums.kds", "earlier");
    // A folder takes the name under which Cue3.kds would first be written, so that write must
    // fail.
    fs::create_directories(sound / ".Cue3.kds.part"); // the third file cannot be written
    // Cue 5 comes first so that its files are dealt with before cue 3 brings the run down.
    cues = {Cue(5), Cue(3)};
    EXPECT_NE(m_Mgr->CopyCues(cues, nullptr), 0);
    EXPECT_EQ(ReadBytes(sound / "Cue5_Bass.kds"), "earlier");
    EXPECT_EQ(ReadBytes(sound / "Cue5_Drums.kds"), "earlier");
    EXPECT_FALSE(fs::exists(sound / "Cue5.kds"));
    EXPECT_FALSE(fs::exists(sound / "Cue3.kds"));
    for (const auto& entry : fs::directory_iterator(sound)) {
        // Only regular files are looked at, because the folder set up as an obstacle has ".part"
        // in its name too and is meant to be there.
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
        }
    }
    EXPECT_EQ(CueRow(5), "0|");

    // Without the obstacle the layers and the main file arrive together.
    fs::remove(sound / ".Cue3.kds.part");
    cues = {Cue(5), Cue(3)};
    ASSERT_EQ(m_Mgr->CopyCues(cues, nullptr), 0);
    // The older layer is replaced now, which the failed run was not allowed to do.
    EXPECT_EQ(ReadBytes(sound / "Cue5_Bass.kds"), "media Cue5_Bass.kds");
    EXPECT_EQ(ReadBytes(sound / "Cue5.kds"), "media Cue5.kds");
    EXPECT_TRUE(cues[0].HasLocation());
}

// ---------------------------------------------------------------------------------------------------------
// The worker

TEST_F(LibraryLocationsTest, WorkerSyncsNewerFilesRefindsPathsAndCausesOneReload)
{
    const fs::path share = MakeShared(m_Dir / "share");
    const long shared = AddShared(share);
    const fs::path localEncoding = m_Common / "Encoding";
    // A is newer on the share (5 against 3) and must come in; B exists only here and must go out.
    // C has the same version on both sides but a trailing blank on the share, so its content shows
    // whether it was copied needlessly. Local.pwx must stay behind even with its high version,
    // because of its name.
    LocationsTouch(share / "Encoding" / "A.pwx", LocationsBlockFile(5));
    LocationsTouch(localEncoding / "A.pwx", LocationsBlockFile(3));
    LocationsTouch(localEncoding / "B.pwx", LocationsBlockFile(2));
    LocationsTouch(share / "Encoding" / "C.pwx", LocationsBlockFile(1) + " ");
    LocationsTouch(localEncoding / "C.pwx", LocationsBlockFile(1));
    LocationsTouch(share / "Encoding" / "Local.pwx", LocationsBlockFile(99));
    // One cue in a subfolder, one directly in the share, one file that belongs to no cue, and one
    // cue in the common folder, which has to be recorded under location 1.
    LocationsTouch(share / "Sound Files" / "x" / "Cue7.kds");
    LocationsTouch(share / "Sound Files" / "Cue8.kds");
    LocationsTouch(share / "Sound Files" / "Stranger.kds");
    LocationsTouch(m_Common / "Sound Files" / "Cue9.kds");
    PlaceCue(10, shared, share / "Sound Files" / "Cue10.kds"); // no such file any more
    LibraryFile(Local()).Run("UPDATE UserCueInfo SET IsSingle = 1 WHERE CueID = 8");

    // Starts outside the range of nice values, so it cannot be mistaken for a real one if the hook
    // never runs.
    std::atomic<int> priority{-100};
    // The hook runs on the worker's own thread, so asking for the priority of the current thread
    // id gives the worker's. Linux keeps this value per thread; 19 is the lowest priority.
    SLibraryMgr::SetWorkerFileHook([&](const SFileSpec&) {
        errno = 0;
        priority = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    });
    // Delivers what the setup has queued before the listener exists, so that only the worker's
    // notices are counted.
    SBroadcast::Get()->BroadcastAllWaiting();
    LocationsLibraryListener listener;
    m_Mgr->StartLibMgrThread();
    ASSERT_TRUE(WaitForLibrary([] { return SLibraryMgr::IsThreadWorkComplete(); }));
    m_Mgr->StopLibMgrThread();
    EXPECT_EQ(priority.load(), 19);

    EXPECT_EQ(SFileVersioner::GetXMLVersion(Spec(localEncoding / "A.pwx")), 5);
    EXPECT_EQ(SFileVersioner::GetXMLVersion(Spec(share / "Encoding" / "B.pwx")), 2);
    EXPECT_EQ(ReadBytes(localEncoding / "C.pwx"), LocationsBlockFile(1));
    EXPECT_FALSE(fs::exists(localEncoding / "Local.pwx"));

    EXPECT_EQ(CueRow(7), std::to_string(shared) + "|" + (share / "Sound Files" / "x" / "Cue7.kds").string());
    EXPECT_EQ(CueRow(8), std::to_string(shared) + "|" + (share / "Sound Files" / "Cue8.kds").string());
    EXPECT_EQ(CueRow(9), "1|" + (m_Common / "Sound Files" / "Cue9.kds").string());
    EXPECT_EQ(CueRow(10), "0|");
    // Found again, a cue bought on its own stays so.
    EXPECT_EQ(Sql("SELECT IsSingle || IsOwned FROM UserCueInfo WHERE CueID = 8"), u"11");

    SBroadcast::Get()->BroadcastAllWaiting();
    // The worker announces nothing itself. It leaves its result for OnPeriodicalAction, which
    // raises the notice on the calling thread.
    EXPECT_TRUE(listener.flags.empty());
    m_Mgr->OnPeriodicalAction();
    // Called a second time to show that a finished run is announced once and not at every period.
    m_Mgr->OnPeriodicalAction();
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_EQ(listener.flags.size(), 1u);
    EXPECT_EQ(listener.flags[0], SLibraryMgr::kLibraryChanged | SChanges::kChangedAny);
}

// Local.ovdb is each installation's own working database, so it must travel in neither direction,
// while other databases beside it are synchronised by date.
TEST_F(LibraryLocationsTest, WorkerDatabaseSyncNeverCarriesTheLocalDatabase)
{
    const fs::path share = MakeShared(m_Dir / "share");
    AddShared(share);
    LocationsTouch(share / "Libraries" / "Local.ovdb", "someone else's working database");
    {
        LibraryFile(share / "Libraries" / "Strings.ovdb", "StringsSig", "2022-01-01");
    }
    // Whole files are compared byte by byte, since even an unwanted merge into the local database
    // would count as a change.
    const std::string before = ReadBytes(Local());
    SResult result;
    EXPECT_EQ(m_Mgr->SynchronizeAllSupportOfType(u"OVDB", kFolderLibraries, &result), SLibraryMgr::kSyncCopied);
    EXPECT_TRUE(fs::exists(m_Common / "Libraries" / "Strings.ovdb"));
    EXPECT_EQ(ReadBytes(Local()), before);
    EXPECT_EQ(ReadBytes(share / "Libraries" / "Local.ovdb"), "someone else's working database");
    // Equal versions: nothing more to copy.
    EXPECT_EQ(m_Mgr->SynchronizeAllSupportOfType(u"OVDB", kFolderLibraries, &result), SLibraryMgr::kSyncNothingCopied);

    // A shared location without its encoding folder stops the synchronisation with its code.
    fs::remove_all(share / "Encoding");
    // The type of file decides which subfolder is needed: the databases above went through, and
    // only the encoding files meet the missing folder.
    EXPECT_EQ(m_Mgr->SynchronizeAllSupportOfType(u"PWX", kFolderEncoding, &result), SLibraryMgr::kSyncFailed);
    EXPECT_EQ(result.GetCode(), SLibraryMgr::kResultMissingSubFolder);
    EXPECT_EQ(result.GetMessageKey(), u"SEfm");
    // The worker hands the same failure to the interface thread.
    m_Mgr->StartLibMgrThread();
    ASSERT_TRUE(WaitForLibrary([] { return SLibraryMgr::IsThreadWorkComplete(); }));
    m_Mgr->StopLibMgrThread();
    // The result can be read without the thread, after it has been stopped.
    EXPECT_EQ(SLibraryMgr::GetWorkerResult().GetCode(), SLibraryMgr::kResultMissingSubFolder);
}

// The paths found by the worker must reach the database together or not at all. Stopped in the
// middle, it may already have seen several files, but no row may show it.
TEST_F(LibraryLocationsTest, AWorkerStoppedHalfWayLeavesEveryPathAsItWas)
{
    const fs::path share = MakeShared(m_Dir / "share");
    const long shared = AddShared(share);
    for (int i = 1; i <= 6; ++i)
        LocationsTouch(share / "Sound Files" / ("Cue" + std::to_string(i) + ".kds"));
    LocationsTouch(m_Common / "Sound Files" / "Cue9.kds");
    PlaceCue(10, shared, share / "Sound Files" / "Cue10.kds");
    // Packs the whole table into one string, so a change to any cue's location or path makes the
    // two readings differ. IFNULL keeps cues without a path in the list, as group_concat would
    // skip a NULL.
    const std::string query = "SELECT group_concat(CueID || ':' || LocationID || ':' || IFNULL(Path, ''), ';') FROM "
                              "UserCueInfo";
    const SString before = Sql(query);

    std::promise<void> reached;
    // A promise can be fulfilled only once and throws at the second attempt, while the hook may be
    // called again for the same name.
    std::atomic<bool> once{false};
    SLibraryMgr::SetWorkerFileHook([&](const SFileSpec& file) {
        if (file.GetFileName() == u"Cue4.kds" && !once.exchange(true)) {
            reached.set_value();
            // Holds the worker at this file until it has been told to stop, so the stop is sure to
            // come in mid-run and not after the work is done.
            WaitForLibrary([&] { return m_Mgr->IsLibMgrThreadStopping(); });
        }
    });
    m_Mgr->StartLibMgrThread();
    // The limit turns a worker that never reaches the file into a failed test instead of an
    // endless wait.
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    m_Mgr->StopLibMgrThread();
    EXPECT_FALSE(m_Mgr->IsLibMgrThreadRunning());
    EXPECT_EQ(Sql(query), before);
    // A stopped run does not count as finished, so its half-done work is not taken for a result.
    EXPECT_FALSE(SLibraryMgr::IsThreadWorkComplete());
}

// A database written by a newer version is only read, by the interface's connection and the worker's alike.
TEST_F(LibraryLocationsTest, TheWorkerLeavesANewerVersionsDatabaseAsItIs)
{
    // The manager has to let go of the file before it is altered, and the structure number must be
    // in place when the file is opened again.
    SLibraryMgr::Destroy();
    LibraryFile(Local()).Set("Structure", "12");
    LocationsTouch(m_Common / "Sound Files" / "Cue9.kds");
    // Read after the structure number was set, so that this change does not show up as a
    // difference.
    const std::string before = ReadBytes(Local());
    m_Mgr = SLibraryMgr::Get();
    // The new instance knows nothing of the list given to the old one.
    m_Mgr->SetVolumeList(m_Volumes);
    ASSERT_TRUE(m_Mgr->Initialize());
    ASSERT_TRUE(m_Mgr->GetDatabase().IsReadOnly());
    m_Mgr->StartLibMgrThread();
    ASSERT_TRUE(WaitForLibrary([] { return SLibraryMgr::IsThreadWorkComplete(); }));
    m_Mgr->StopLibMgrThread();
    EXPECT_EQ(ReadBytes(Local()), before);
    // Cue9.kds lies in the common folder, where the worker would otherwise record it under
    // location 1. The row stays empty because nothing may be written.
    EXPECT_EQ(CueRow(9), "0|");
}

// The lock belongs to a purpose and to a thread. While it is free, every thread has access; while
// it is held, only the holding thread has, and the library worker can neither run on nor start.
TEST_F(LibraryLocationsTest, DatabaseLockRecordsItsThreadAndStopsTheWorker)
{
    SDatabaseLock* lock = SDatabaseLock::Get();
    EXPECT_TRUE(lock->IsUnlocked());
    EXPECT_TRUE(lock->ThreadHasAccess());

    // The updater takes the lock while the worker runs: the worker is stopped first.
    const fs::path share = MakeShared(m_Dir / "share");
    AddShared(share);
    LocationsTouch(share / "Sound Files" / "Cue1.kds");
    std::promise<void> reached;
    std::atomic<bool> once{false};
    SLibraryMgr::SetWorkerFileHook([&](const SFileSpec&) {
        if (!once.exchange(true)) {
            reached.set_value();
            // The worker cannot finish before it is asked to stop, so AcquireLock below must do
            // the stopping itself; if it did not, this wait would hold the worker.
            WaitForLibrary([&] { return m_Mgr->IsLibMgrThreadStopping(); });
        }
    });
    m_Mgr->StartLibMgrThread();
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Returns only when the worker has ended, so the new owner has the database to itself from the
    // next line on.
    lock->AcquireLock(SDatabaseLock::EBackground_Update);
    EXPECT_FALSE(m_Mgr->IsLibMgrThreadRunning());
    EXPECT_EQ(lock->GetOwner(), SDatabaseLock::EBackground_Update);

    // Held by the updater: the library's own work may not start, and only this thread has access.
    EXPECT_FALSE(lock->HasAccess(SDatabaseLock::EMedia_Inserted));
    EXPECT_TRUE(lock->HasAccess(SDatabaseLock::EBackground_Update));
    EXPECT_TRUE(lock->ThreadHasAccess());
    m_Mgr->StartLibMgrThread();
    EXPECT_FALSE(m_Mgr->IsLibMgrThreadRunning());
    // launch::async is needed for a thread of its own; a deferred call would run on this thread,
    // which holds the lock and would get access.
    EXPECT_FALSE(std::async(std::launch::async, [&] { return lock->ThreadHasAccess(); }).get());
    EXPECT_FALSE(
        std::async(std::launch::async, [&] { return lock->TryAcquireLock(SDatabaseLock::EMedia_Inserted); }).get());

    // Reentrant for its owner; another thread waits until the last release.
    lock->AcquireLock(SDatabaseLock::EBackground_Update);
    EXPECT_TRUE(lock->ReleaseLock(SDatabaseLock::EBackground_Update));
    EXPECT_FALSE(lock->IsUnlocked());
    // Waits in AcquireLock until this thread's last release. The owner is read while the lock is
    // still held, as it would no longer be this one after the release.
    auto waiter = std::async(std::launch::async, [&] {
        lock->AcquireLock(SDatabaseLock::EMedia_Inserted);
        const SDatabaseLock::ELockOwner owner = lock->GetOwner();
        lock->ReleaseLock(SDatabaseLock::EMedia_Inserted);
        return owner;
    });
    // Releasing in the name of someone who does not hold the lock is refused and changes nothing;
    // the right owner's release right after it still succeeds.
    EXPECT_FALSE(lock->ReleaseLock(SDatabaseLock::EMedia_Inserted));
    EXPECT_TRUE(lock->ReleaseLock(SDatabaseLock::EBackground_Update));
    EXPECT_EQ(waiter.get(), SDatabaseLock::EMedia_Inserted);
    EXPECT_TRUE(lock->IsUnlocked());

    EXPECT_EQ(SDatabaseLock::OwnerName(SDatabaseLock::EMedia_Inserted), u"EMedia_Inserted");
    // A number that is no known owner gives a text containing it.
    EXPECT_EQ(SDatabaseLock::OwnerName(7), u"Invalid lock #7");
}

} // namespace
