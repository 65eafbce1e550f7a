// Installing update records against the HTTPS peer: instructions, data files
// fetched or found beside the store and placed only when they are the listed
// ones, update packs (plain and enciphered) whose records join the local store,
// and store download descriptors whose files are fetched by digest.
#include "FileAccessSupport.h"
#include "REVOCryptoBase.h"
#include "SFileEncrypt.h"
#include "SUpdateMgr.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using tf::test::MakeZip;
using tf::test::ReadFileBytes;
using tf::test::Sha256Hex;
using tf::test::SignatureOf;
using tf::test::UpdateList;
using tf::test::WriteFileBytes;
using tf::test::ZipEntry;

class UpdateInstallTest : public tf::test::StorePeerTestBase {
protected:
    void SetUp() override
    {
        StorePeerTestBase::SetUp();
        SUpdateMgr::Get()->SetMessageReporter(&m_Reports);
    }

    static SUpdateMgr* Mgr() { return SUpdateMgr::Get(); }
    fs::path News() const { return m_Home.FolderPath(kFolderNews); }
    fs::path Packs() const { return m_Home.FolderPath(kFolderUpdatePacks); }
    fs::path Drop() const
    {
        const fs::path drop = m_Home.path() / "Drop";
        fs::create_directories(drop);
        return drop;
    }
    static SFileSpec Spec(const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }

    // Writes the records as the local update store.
    void WriteStore(const std::vector<std::string>& records) const
    {
        const std::string text = UpdateList(records);
        REVOCryptoBase store;
        ASSERT_TRUE(
            store.ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
        const SFileSpec spec(SString::FromUTF8((Packs() / "Master Updates.kxml").string()));
        ASSERT_TRUE(store.Save(&spec, false));
    }

    // Runs the local store as an update run does: every Ready record in order, pass
    // after pass while records are added. Name (or "File") -> status of each record.
    std::map<std::string, eUpdateStatus> Run()
    {
        std::set<std::string> done;
        std::map<std::string, eUpdateStatus> outcome;
        for (int pass = 0; pass < 5; ++pass) {
            std::vector<SUpdateInfo> records;
            if (!Mgr()->GetUpdates(records, true))
                break;
            bool any = false;
            for (SUpdateInfo& record : records) {
                if (record.GetUpdateStatus() != kUpdateStatusReady || !done.insert(Key(record)).second)
                    continue;
                any = true;
                if (Mgr()->ProcessUpdate(record) != kUpdateResultDone)
                    Mgr()->SetUpdateFailed(true);
                outcome[Key(record)] = record.GetUpdateStatus();
            }
            if (!any)
                break;
        }
        // What a later selection made of a record afterwards does not count.
        for (const auto& [key, status] : Statuses())
            outcome.emplace(key, status);
        return outcome;
    }
    // The statuses in the open (or stored) local store.
    std::map<std::string, eUpdateStatus> Statuses()
    {
        std::map<std::string, eUpdateStatus> statuses;
        std::vector<SUpdateInfo> records;
        Mgr()->ReadXMLUpdates(records);
        for (const SUpdateInfo& record : records)
            statuses[Key(record)] = record.GetUpdateStatus();
        return statuses;
    }
    static std::string Key(const SUpdateInfo& record)
    {
        const std::string name = record.GetAttributeString(SString(u"name")).ToUTF8();
        return name.empty() ? record.GetValueString(SString(u"File")).ToUTF8() : name;
    }
    // A record of one data file that lies in the drop folder (local) or at the peer.
    static std::string FileRecord(const std::string& name, const std::string& file, const std::string& mode,
                                  const std::string& source, const std::string& sourceAttributes,
                                  const std::string& extra = std::string())
    {
        return "<Update name=\"" + name + "\" version=\"0\"><File location=\"News\" mode=\"" + mode +
               "\" type=\"BIN\">" + file + "</File><Source " + sourceAttributes + ">" + source + "</Source>" + extra +
               "</Update>";
    }
    std::string LocalSource(const std::string& bytes, const std::string& name) const
    {
        WriteFileBytes(Drop() / name, bytes);
        return "local=\"True\" sha256=\"" + Sha256Hex(bytes) + "\"";
    }
    std::string LocalPath() const { return "<LocalPath>" + Drop().string() + "/</LocalPath>"; }
    // Publishes bytes at the peer, signed when asked; the address.
    std::string Publish(const std::string& path, const std::string& bytes, bool signature) const
    {
        m_Peer.Put(path, bytes);
        if (signature)
            m_Peer.Put(path + ".sig", SignatureOf(bytes));
        return StoreUrl("/" + path);
    }
    std::string ZipBytes(const std::vector<ZipEntry>& entries) const
    {
        return tf::test::ZipArchiveBytes(m_Home.path(), entries);
    }
    static std::string Encipher(const std::string& bytes)
    {
        std::vector<uint8_t> out;
        SFileEncrypt cipher{SFileSpec(), SFileSpec()};
        EXPECT_TRUE(cipher.EncryptMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out));
        return std::string(out.begin(), out.end());
    }
    int StoreRequests(const std::string& part) const
    {
        int count = 0;
        for (const std::string& line : m_Peer.Requests())
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    tf::test::ScopedTestSigningKey m_Key;
    tf::test::UpdateMessageRecorder m_Reports;
};

// A data file is placed only when it is the one its record names: fetched with a
// matching digest, or found locally with one. Nothing else is placed, and a
// record with nothing to place ends well.
TEST_F(UpdateInstallTest, DataFilesArePlacedOnlyWhenTheyAreTheListedOnes)
{
    const std::string good = "news of the day\n";
    const std::string url = Publish("files/good.txt", good, false);
    const std::string missing = StoreUrl("/files/missing.txt");
    const std::string digest = "sha256=\"" + Sha256Hex(good) + "\"";
    const std::string otherDigest = "sha256=\"" + Sha256Hex("something else") + "\"";
    WriteStore({
        FileRecord("fetched", "fetched.txt", "Install", url, digest),
        FileRecord("not found", "notfound.txt", "Install", missing, digest),
        FileRecord("other digest", "other.txt", "Install", url, otherDigest),
        FileRecord("no digest", "nodigest.txt", "Install", StoreUrl("/files/good.txt?nodigest"), ""),
        FileRecord("local", "local.txt", "Install", "local.txt", LocalSource("local bytes", "local.txt"), LocalPath()),
        FileRecord("local tampered", "tampered.txt", "Install", "tampered.txt",
                   "local=\"True\" sha256=\"" + Sha256Hex("the listed bytes") + "\"", LocalPath()),
        "<Update name=\"message\"><Message lang=\"en\" title=\"Hello\">Only words</Message></Update>",
    });
    WriteFileBytes(Drop() / "tampered.txt", "bytes nobody listed");

    const auto statuses = Run();
    const std::map<std::string, eUpdateStatus> expected = {
        {"fetched", kUpdateStatusSuccess},  {"not found", kUpdateStatusFailed}, {"other digest", kUpdateStatusFailed},
        {"no digest", kUpdateStatusFailed}, {"local", kUpdateStatusSuccess},    {"local tampered", kUpdateStatusFailed},
        {"message", kUpdateStatusSuccess},
    };
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(ReadFileBytes(News() / "fetched.txt"), good);
    EXPECT_EQ(ReadFileBytes(News() / "local.txt"), "local bytes");
    for (const char* name : {"notfound.txt", "other.txt", "nodigest.txt", "tampered.txt"})
        EXPECT_FALSE(fs::exists(News() / name)) << name;
    // The moved file left the drop folder; the refused one stays for a later try.
    EXPECT_FALSE(fs::exists(Drop() / "local.txt"));
    EXPECT_TRUE(fs::exists(Drop() / "tampered.txt"));
    // A record without a digest is not even fetched.
    EXPECT_EQ(StoreRequests("nodigest"), 0);
    Mgr()->CleanupUpdates(true);

    // Updating a file that is not there places nothing, and is done.
    WriteStore({FileRecord("update", "absent.txt", "Update", "absent.txt", LocalSource("update bytes", "absent.txt"),
                           LocalPath())});
    bool opened = false;
    Mgr()->StartUpdateFile(opened);
    std::vector<SUpdateInfo> records;
    ASSERT_EQ(Mgr()->ReadXMLUpdates(records), 1);
    records.front().SetUpdateStatus(kUpdateStatusReady);
    EXPECT_EQ(Mgr()->ProcessUpdate(records.front()), kUpdateResultDone);
    EXPECT_EQ(records.front().GetUpdateStatus(), kUpdateStatusSuccess);
    EXPECT_FALSE(fs::exists(News() / "absent.txt"));
}

// A file that cannot be placed leaves the old one as it was.
TEST_F(UpdateInstallTest, AFailedReplacementKeepsTheOldFile)
{
    WriteFileBytes(News() / "keep.txt", "old");
    // A replacement is selected only with a version above the installation's.
    std::string record =
        FileRecord("replace", "keep.txt", "Replace", "keep.txt", LocalSource("new", "keep.txt"), LocalPath());
    record.replace(record.find("version=\"0\""), 11, "version=\"9\"");
    WriteStore({record});
    {
        tf::test::ScopedFilePermissionsApply permissions;
        ::chmod(News().c_str(), 0555);
        const auto statuses = Run();
        ::chmod(News().c_str(), 0755);
        EXPECT_EQ(statuses, (std::map<std::string, eUpdateStatus>{{"replace", kUpdateStatusFailed}}));
    }
    EXPECT_EQ(ReadFileBytes(News() / "keep.txt"), "old");
    EXPECT_EQ(ReadFileBytes(Drop() / "keep.txt"), "new");
}

// A record for "*.txt" installs every .txt file of its folder, each under its own
// name, and succeeds only when each of them is the file the record names.
TEST_F(UpdateInstallTest, AWildcardRecordPlacesEachFileOfItsFolderUnderItsOwnName)
{
    const std::string bytes = "the listed words";
    WriteStore({FileRecord("all text", "*.txt", "Add", "*.txt", LocalSource(bytes, "a.txt"), LocalPath())});
    WriteFileBytes(Drop() / "b.txt", bytes);
    WriteFileBytes(Drop() / "c.dat", bytes);
    EXPECT_EQ(Run(), (std::map<std::string, eUpdateStatus>{{"all text", kUpdateStatusSuccess}}));
    EXPECT_EQ(ReadFileBytes(News() / "a.txt"), bytes);
    EXPECT_EQ(ReadFileBytes(News() / "b.txt"), bytes);
    EXPECT_FALSE(fs::exists(News() / "*.txt"));
    EXPECT_FALSE(fs::exists(News() / "c.dat"));

    Mgr()->Close();
    Mgr()->DeleteMasterUpdatesFile();
    Mgr()->SetUpdateFailed(false);
    WriteStore({FileRecord("some text", "*.txt", "Add", "*.txt", LocalSource(bytes, "d.txt"), LocalPath())});
    WriteFileBytes(Drop() / "e.txt", "other words");
    EXPECT_EQ(Run(), (std::map<std::string, eUpdateStatus>{{"some text", kUpdateStatusFailed}}));
    EXPECT_EQ(ReadFileBytes(News() / "d.txt"), bytes);
    EXPECT_FALSE(fs::exists(News() / "e.txt"));
    EXPECT_FALSE(fs::exists(News() / "*.txt"));
}

// A record with an instruction runs the instruction alone, whatever else it holds;
// a downloaded package must be signed at its address and must have a plain name.
TEST_F(UpdateInstallTest, InstructionsRunAloneAndDownloadsMustBeSigned)
{
    const std::string pack = ZipBytes({{"updatesystem.xml", UpdateList({})}});
    const std::string signedUrl = Publish("packs/Gift.ovup", pack, true);
    const std::string unsignedUrl = Publish("packs/Plain.ovup", pack, false);
    WriteStore({
        "<Update name=\"download\"><instruction>Download</instruction><Source>" + signedUrl +
            "</Source><File location=\"News\" mode=\"Install\">ignored.txt</File></Update>",
        "<Update name=\"unsigned\"><instruction>Download</instruction><Source>" + unsignedUrl + "</Source></Update>",
        "<Update name=\"no name\"><instruction>Download</instruction><Source>" + StoreUrl("/packs/") +
            "</Source></Update>",
        "<Update name=\"unknown\"><instruction>Reboot</instruction></Update>",
    });
    WriteFileBytes(Drop() / "ignored.txt", "x");

    std::vector<SUpdateInfo> records;
    ASSERT_TRUE(Mgr()->GetUpdates(records, true));
    ASSERT_EQ(records.size(), 4u);
    std::map<std::string, eUpdateResults> results;
    for (SUpdateInfo& record : records)
        results[Key(record)] = Mgr()->ProcessUpdate(record);
    EXPECT_EQ(results, (std::map<std::string, eUpdateResults>{{"download", kUpdateResultDone},
                                                              {"unsigned", kUpdateResultFailed},
                                                              {"no name", kUpdateResultFailed},
                                                              {"unknown", kUpdateResultFailed}}));
    EXPECT_FALSE(fs::exists(News() / "ignored.txt"));
    EXPECT_EQ(ReadFileBytes(Packs() / "Gift.ovup"), pack);
    EXPECT_FALSE(fs::exists(Packs() / "Plain.ovup"));
    // The first failure is told: the package's signature, not the connection.
    EXPECT_NE(Mgr()->GetErrorString().ToUTF8().find("signature"), std::string::npos)
        << Mgr()->GetErrorString().ToUTF8();
    EXPECT_NE(Mgr()->GetErrorString().ToUTF8().find("Plain.ovup"), std::string::npos);

    // The downloaded pack joined the store as a local record named by its digest.
    std::vector<SUpdateInfo> all;
    Mgr()->ReadXMLUpdates(all);
    ASSERT_EQ(all.size(), 5u);
    const SUpdateInfo& added = all.back();
    EXPECT_EQ(added.GetFile().ToUTF8(), "Gift.ovup");
    EXPECT_EQ(added.GetFileType(), kUpdateFileOVUP);
    EXPECT_TRUE(added.IsUpdateFileLocal());
    EXPECT_EQ(added.GetUpdateFileSHA256().ToUTF8(), Sha256Hex(pack));
    EXPECT_EQ(added.GetCleanupFile().GetPath().ToUTF8(), (Packs() / "Gift.ovup").string());
}

// "notify" tells the store of the installed item, but not after a failed record.
TEST_F(UpdateInstallTest, NotifyAfterAFailureReportsNothing)
{
    PutPage("completedInstall",
            tf::test::StorePageHtml({{"ov-resp", R"({"req":"completedInstall","status":"success"})"}}));
    SAccountMgr::Get()->SaveItemInfo(SString::FromUTF8(StoreUrl("/store/tnr/item/77")), SString(u"Strings"), 7, 0);
    for (const bool failedBefore : {true, false}) {
        SCOPED_TRACE(failedBefore);
        WriteStore({"<Update name=\"notify\"><instruction>notify</instruction></Update>"});
        std::vector<SUpdateInfo> records;
        ASSERT_TRUE(Mgr()->GetUpdates(records, true));
        Mgr()->SetUpdateFailed(failedBefore);
        EXPECT_EQ(Mgr()->ProcessUpdate(records.front()), failedBefore ? kUpdateResultFailed : kUpdateResultDone);
        EXPECT_EQ(StoreRequests("/completedInstall/77/"), failedBefore ? 0 : 1);
        Mgr()->CleanupUpdates(true);
    }
}

} // namespace

namespace {

// Update packs and download descriptors, made and signed by the tests.
class UpdatePackTest : public UpdateInstallTest {
protected:
    // A record of a pack's list for a data file the pack carries.
    static std::string PackRecord(const std::string& name, const std::string& bytes,
                                  const std::string& extra = std::string())
    {
        return "<Update name=\"" + name + "\"><File location=\"News\" mode=\"Install\" type=\"BIN\">" + name +
               "</File><Source local=\"True\" sha256=\"" + Sha256Hex(bytes) + "\">" + name + "</Source>" + extra +
               "</Update>";
    }
    // A pack of three news files.
    std::string ThreeFilePack(const std::string& tag) const
    {
        std::vector<std::string> records;
        std::vector<ZipEntry> entries;
        for (const char* part : {"a", "b", "c"}) {
            const std::string name = tag + "-" + part + ".txt";
            const std::string bytes = "file " + name + "\n";
            records.push_back(PackRecord(name, bytes));
            entries.push_back({name, bytes});
        }
        entries.insert(entries.begin(), {"updatesystem.xml", UpdateList(records)});
        return ZipBytes(entries);
    }
    // Puts a pack into the update-packs folder, with its signature unless told not to.
    fs::path PutPack(const std::string& name, const std::string& bytes, bool sign = true) const
    {
        const fs::path path = Packs() / name;
        WriteFileBytes(path, bytes);
        if (sign)
            WriteFileBytes(path.string() + ".sig", SignatureOf(bytes));
        return path;
    }
    static std::vector<std::string> Files(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Plain packs and packs enciphered as a whole, whatever the case of "enc" and
// whatever the name holds before it, install their three files; the pack's
// records arrive Ready with their data in the pack's work folder.
TEST_F(UpdatePackTest, PacksOfEveryNameInstallTheirFiles)
{
    struct Case {
        const char* file;
        bool enciphered;
        const char* workFolder;
    };
    const Case cases[] = {
        {"Strings.ovup", false, "Strings_Ex"},
        {"Brassenc.ovup", true, "Brass_Ex"},
        {"WindsENC.ovup", true, "Winds_Ex"},
        {"encorePercussionenc.ovup", true, "encorePercussion_Ex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string plain = ThreeFilePack(c.workFolder);
        const fs::path pack = PutPack(c.file, c.enciphered ? Encipher(plain) : plain);
        EXPECT_EQ(SUpdateMgr::IsEncipheredPackName(Spec(pack)), c.enciphered);
        ASSERT_TRUE(Mgr()->DecryptAddOVUPFiles(std::vector<SFileSpec>{Spec(pack)}));
        EXPECT_EQ(fs::exists(pack), !c.enciphered);

        // The pack's own record first: its list joins the store.
        std::vector<SUpdateInfo> records;
        ASSERT_TRUE(Mgr()->GetUpdates(records, true));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(Mgr()->ProcessUpdate(records.front()), kUpdateResultDone);
        Mgr()->ReadXMLUpdates(records);
        ASSERT_EQ(records.size(), 4u);
        const fs::path work = Packs() / c.workFolder;
        for (size_t i = 1; i < records.size(); ++i) {
            EXPECT_EQ(records[i].GetUpdateStatus(), kUpdateStatusReady);
            EXPECT_EQ(records[i].GetLocalPath().GetPath().ToUTF8(), work.string() + "/");
        }
        EXPECT_EQ(Files(work).size(), 3u);

        // Then the records it brought.
        for (size_t i = 1; i < records.size(); ++i)
            EXPECT_EQ(Mgr()->ProcessUpdate(records[i]), kUpdateResultDone);
        for (const char* part : {"a", "b", "c"}) {
            const std::string name = std::string(c.workFolder) + "-" + part + ".txt";
            EXPECT_EQ(ReadFileBytes(News() / name), "file " + name + "\n");
        }
        // Once the store has nothing left to do, the pack's work goes with it.
        Mgr()->CleanupUpdates(true);
        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(fs::exists(Packs() / "Master Updates.kxml"));
    }
}

// A pack is proven before it is opened, and each data file before it is placed.
TEST_F(UpdatePackTest, UnprovenPacksAndDataFilesInstallNothing)
{
    const std::string pack = ThreeFilePack("x");
    PutPack("Unsigned.ovup", pack, false);
    const fs::path tampered = PutPack("Tampered.ovup", pack);
    WriteFileBytes(tampered.string() + ".sig", SignatureOf(pack + " "));
    PutPack("Unsignedenc.ovup", Encipher(pack), false);
    // A signed pack whose list names another digest for one of its files.
    const std::string mixed = ZipBytes(
        {{"updatesystem.xml", UpdateList({PackRecord("good.txt", "good\n"), PackRecord("bad.txt", "listed bytes\n")})},
         {"good.txt", "good\n"},
         {"bad.txt", "other bytes\n"}});
    PutPack("Mixed.ovup", mixed);

    EXPECT_FALSE(Mgr()->DecryptAddOVUPFiles(std::vector<SFileSpec>{Spec(Packs() / "Unsignedenc.ovup")}));
    EXPECT_TRUE(fs::exists(Packs() / "Unsignedenc.ovup"));
    EXPECT_EQ(Mgr()->CheckForPendingLocalFiles(), 4);
    // Packs already named by a record are not added twice.
    EXPECT_EQ(Mgr()->CheckForPendingLocalFiles(), 0);

    const auto statuses = Run();
    EXPECT_EQ(statuses.at("Unsigned.ovup"), kUpdateStatusFailed);
    EXPECT_EQ(statuses.at("Tampered.ovup"), kUpdateStatusFailed);
    EXPECT_EQ(statuses.at("Unsignedenc.ovup"), kUpdateStatusFailed);
    EXPECT_EQ(statuses.at("Mixed.ovup"), kUpdateStatusSuccess);
    EXPECT_EQ(statuses.at("good.txt"), kUpdateStatusSuccess);
    EXPECT_EQ(statuses.at("bad.txt"), kUpdateStatusFailed);
    EXPECT_FALSE(fs::exists(Packs() / "Unsigned_Ex"));
    EXPECT_FALSE(fs::exists(Packs() / "Tampered_Ex"));
    EXPECT_EQ(Files(News()), std::vector<std::string>{"good.txt"});
}

// Nothing a pack says reaches outside its folders: its deferred moves and
// clean-up paths are dropped, and names that climb out are refused.
TEST_F(UpdatePackTest, APackTouchesNothingOutside)
{
    const fs::path outside = m_Home.path() / "Outside";
    fs::create_directories(outside);
    WriteFileBytes(outside / "keep.txt", "mine");
    const std::string moves = "<Update name=\"MoveFiles\"><Source local=\"True\">" + outside.string() +
                              "/</Source><File location=\"SoundFiles\" mode=\"Move\">" + outside.string() +
                              "/</File><Move Source=\"" + (outside / "keep.txt").string() + "\">" +
                              (outside / "moved.txt").string() + "</Move><Remove>" + (outside / "keep.txt").string() +
                              "</Remove></Update>";
    const std::string cleanup = "<CleanupPath>" + outside.string() + "/</CleanupPath><CleanupFile>" +
                                (outside / "keep.txt").string() + "</CleanupFile>";
    const std::string escape = "<Update name=\"escape\"><File location=\"News\" mode=\"Install\">../escape.txt</File>"
                               "<Source local=\"True\" sha256=\"" +
                               Sha256Hex("up\n") + "\">escape.txt</Source></Update>";
    PutPack("Sneaky.ovup",
            ZipBytes({{"updatesystem.xml", UpdateList({moves, PackRecord("fine.txt", "fine\n", cleanup), escape})},
                      {"fine.txt", "fine\n"},
                      {"escape.txt", "up\n"}}));
    PutPack("Climbing.ovup", ZipBytes({{"updatesystem.xml", UpdateList({})}, {"../climbed.txt", "x"}}));
    EXPECT_EQ(Mgr()->CheckForPendingLocalFiles(), 2);

    const auto statuses = Run();
    EXPECT_EQ(statuses.count("MoveFiles"), 0u);
    EXPECT_EQ(statuses.at("fine.txt"), kUpdateStatusSuccess);
    EXPECT_NE(statuses.count("escape"), 0u);
    EXPECT_NE(statuses.at("escape"), kUpdateStatusSuccess);
    Mgr()->CleanupUpdates(true);

    EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "mine");
    EXPECT_EQ(Files(outside), std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(fs::exists(News().parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(Packs().parent_path() / "climbed.txt"));
    EXPECT_EQ(Files(News()), std::vector<std::string>{"fine.txt"});
}

// A descriptor's files are fetched by the digests it lists and carry its ids; a
// descriptor that is not proven, or a file that arrives otherwise, adds nothing.
TEST_F(UpdatePackTest, DescriptorsFetchTheirFilesByDigest)
{
    const std::string gift =
        ZipBytes({{"updatesystem.xml", UpdateList({PackRecord("gift.txt", "gift\n")})}, {"gift.txt", "gift\n"}});
    const std::string giftUrl = Publish("buy/Gift.ovup", gift, false);
    const std::string ogg = "OggS not really";
    const std::string oggUrl = Publish("buy/Theme.ogg", ogg, false);
    const auto descriptor = [&](const std::string& giftDigest) {
        return ZipBytes(
            {{"descriptor.xml", "<Descriptor><File name=\"Gift.ovup\" url=\"" + giftUrl + "\" sha256=\"" + giftDigest +
                                    "\"/><File name=\"Theme.ogg\" url=\"" + oggUrl + "\" sha256=\"" + Sha256Hex(ogg) +
                                    "\" cue=\"12\" library=\"3\"/></Descriptor>"}});
    };
    PutPack("Good.ovdl", descriptor(Sha256Hex(gift)));
    PutPack("Wrong.ovdl", descriptor(Sha256Hex(gift + "!")));
    PutPack("Unsigned.ovdl", descriptor(Sha256Hex(gift)), false);
    for (const char* name : {"Good.ovdl", "Wrong.ovdl", "Unsigned.ovdl"})
        Mgr()->PrepareUpdate(Spec(Packs() / name), true, 0);

    std::vector<SUpdateInfo> records;
    ASSERT_TRUE(Mgr()->GetUpdates(records, true));
    ASSERT_EQ(records.size(), 3u);
    std::map<std::string, eUpdateResults> results;
    for (SUpdateInfo& record : records)
        results[record.GetFile().ToUTF8()] = Mgr()->ProcessUpdate(record);
    EXPECT_EQ(results, (std::map<std::string, eUpdateResults>{{"Good.ovdl", kUpdateResultDone},
                                                              {"Wrong.ovdl", kUpdateResultFailed},
                                                              {"Unsigned.ovdl", kUpdateResultFailed}}));
    // Only the good descriptor's two files joined the store, with their ids and digests.
    Mgr()->ReadXMLUpdates(records);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[3].GetFile().ToUTF8(), "Gift.ovup");
    EXPECT_EQ(records[3].GetUpdateFileSHA256().ToUTF8(), Sha256Hex(gift));
    EXPECT_EQ(records[3].GetLocalPath().GetPath().ToUTF8(), (Packs() / "Good_ovdl").string() + "/");
    EXPECT_EQ(records[4].GetFileType(), kUpdateFileOGG);
    EXPECT_EQ(records[4].GetFileLocation(), kUpdateLocationSoundFiles);
    EXPECT_EQ(records[4].GetCueID().ToUTF8(), "12");
    EXPECT_EQ(records[4].GetLibID().ToUTF8(), "3");
    EXPECT_EQ(records[4].GetUpdateFileSHA256().ToUTF8(), Sha256Hex(ogg));
    EXPECT_EQ(StoreRequests("/buy/Gift.ovup"), 2);
    EXPECT_FALSE(fs::exists(Packs() / "Unsigned_ovdl" / "Gift.ovup"));
    EXPECT_FALSE(fs::exists(Packs() / "Wrong_ovdl" / "Gift.ovup"));

    // The gift pack then installs as any pack does.
    records[4].SetUpdateStatus(kUpdateStatusSuccess);
    EXPECT_EQ(Mgr()->ProcessUpdate(records[3]), kUpdateResultDone);
    Mgr()->ReadXMLUpdates(records);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(Mgr()->ProcessUpdate(records[5]), kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(News() / "gift.txt"), "gift\n");
}

} // namespace
