// The update list's road from the maker's server, against the HTTPS peer: only a
// list whose signature verifies is ever expanded and read.
#include "OnlinePeer.h"
#include "SFileDownloader.h"
#include "SFileEncrypt.h"
#include "SUpdateMgr.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// The leading slash matters: request lines and addresses use the path as it stands, while the peer
// stores its files without the slash, hence kArchivePath + 1 wherever something is put or removed.
const char* const kArchivePath = "/updatesystem5.zip";

// Each test gets its own home folder, signing key and HTTPS peer, and the program's download host
// is pointed at that peer. The tests then drive the real SUpdateMgr and judge it by the records
// returned, the requests the peer saw, the files left on disk and the messages recorded.
class UpdateFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host names are shared by the whole process, so the old ones are saved before the
        // change and TearDown puts them back for the tests that follow.
        m_Hosts = SLocation::GetHostNames();
        SHostNames hosts = m_Hosts;
        // The port belongs in the host string because the peer's port is known only once it runs;
        // m_Peer is a member and so is already constructed here.
        hosts.backendDownload = SString::FromUTF8("127.0.0.1:" + std::to_string(m_Peer.Port()));
        SLocation::SetHostNames(hosts);
        SUpdateMgr::Get()->SetMessageReporter(&m_Messages);
    }
    void TearDown() override { SLocation::SetHostNames(m_Hosts); }

    fs::path Common() const { return m_Home.FolderPath(kFolderCommonData); }
    fs::path ListFolder() const { return Common() / "Update List"; }

    // Publishes an archive holding the list under the name, signed with the key.
    void Publish(const std::string& list, const char* name = "updatesystem.xml",
                 const SFileSignature::Key& key = TestPrivateKey())
    {
        // The archive is built first because the signature is made over the zipped bytes, not over
        // the list inside. A changed list therefore needs a new archive and a new signature
        // together.
        const std::string archive = ZipArchiveBytes(m_Home.path(), {{name, list}});
        m_Peer.Put(kArchivePath + 1, archive);
        m_Peer.Put(std::string(kArchivePath + 1) + ".sig", SignatureOf(archive, key));
    }

    // The names of the records GetUpdates hands back from the server's list.
    std::set<std::string> Fetch(bool* result = nullptr)
    {
        // The names are copied out before Close, and a set is used so that the order of the
        // records does not matter to the comparisons.
        std::vector<SUpdateInfo> updates;
        const bool fetched = SUpdateMgr::Get()->GetUpdates(updates, false);
        if (result)
            *result = fetched;
        std::set<std::string> names;
        for (const SUpdateInfo& record : updates)
            names.insert(record.GetAttributeString(SString(u"name")).ToUTF8());
        SUpdateMgr::Get()->Close();
        return names;
    }

    // Every file below the common data folder, relative to it.
    std::set<std::string> CommonFiles() const
    {
        // Folders are left out, so an empty "Update List" folder still counts as no files. The
        // iterator throws when the common data folder does not exist.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(Common()))
            if (entry.is_regular_file())
                names.insert(fs::relative(entry.path(), Common()).string());
        return names;
    }

    // Members are constructed in this order and destroyed in reverse, so the home folder and the
    // key exist before the peer starts and outlive it.
    UpdateTestHome m_Home;
    ScopedTestSigningKey m_Key;
    OnlinePeer m_Peer;
    SHostNames m_Hosts;
    UpdateMessageRecorder m_Messages;
};

// Only the first two records are expected back. The next three name a target that climbs upwards,
// is absolute, or has an absolute subfolder, and the last is meant for another platform.
const std::vector<std::string> kServerRecords = {
    R"(<Update name="news"><Message lang="en">Hello</Message></Update>)",
    R"(<Update name="fresh file"><File mode="Add">fresh.txt</File></Update>)",
    R"(<Update name="dot dot"><File mode="Add">../x</File></Update>)",
    R"(<Update name="absolute"><File mode="Add">/etc/x</File></Update>)",
    R"(<Update name="absolute folder"><File mode="Add" SubFolder="/tmp">x</File></Update>)",
    R"(<Update name="other platform" platform="MAC"><Message lang="en">Hi</Message></Update>)",
};

TEST_F(UpdateFetchTest, ASignedArchiveIsVerifiedExpandedAndItsListRead)
{
    Publish(UpdateList(kServerRecords));
    bool result = false;
    EXPECT_EQ(Fetch(&result), (std::set<std::string>{"news", "fresh file"}));
    // Four of the six records are dropped, yet the fetch counts as a success: an unacceptable
    // record costs only itself, not the whole list.
    EXPECT_TRUE(result);
    // The signature is fetched first; the archive is gone once expanded.
    EXPECT_EQ(m_Peer.Requests(),
              (std::vector<std::string>{"GET /updatesystem5.zip.sig 200", "GET /updatesystem5.zip 200"}));
    // An exact match on the single list file also proves that neither the archive nor its
    // signature was left behind.
    EXPECT_EQ(CommonFiles(), std::set<std::string>{"Update List/updatesystem.xml"});
    EXPECT_TRUE(m_Messages.messages.empty());

    // An enciphered list in the archive is read as well; the last list is not kept.
    const std::string plain = UpdateList({R"(<Update name="enciphered"><Message lang="en">Hi</Message></Update>)"});
    std::vector<uint8_t> enciphered;
    SFileEncrypt encrypt{SFileSpec(), SFileSpec()};
    ASSERT_TRUE(encrypt.EncryptMemory(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), enciphered));
    // The enciphered bytes may contain zeros, so the string is built from a pair of iterators,
    // which keeps the full length. The .kxml name is the entry's name inside the archive.
    Publish(std::string(enciphered.begin(), enciphered.end()), "updatesystem.kxml");
    EXPECT_EQ(Fetch(), std::set<std::string>{"enciphered"});
    EXPECT_EQ(CommonFiles(), std::set<std::string>{"Update List/updatesystem.kxml"});
}

TEST_F(UpdateFetchTest, UnsignedOrAlteredListsGiveNothingAndAreNeverExpanded)
{
    const std::string list = UpdateList(kServerRecords);
    const std::string archive = ZipArchiveBytes(m_Home.path(), {{"updatesystem.xml", list}});
    std::string tampered = archive;
    // One flipped bit in the middle keeps the size the same, so a check of the length alone would
    // not notice the change.
    tampered[tampered.size() / 2] ^= 0x01;
    SFileSignature::Key otherPrivate{};
    SFileSignature::Key otherPublic{};
    ASSERT_TRUE(SFileSignature::GenerateKey(otherPrivate, otherPublic));

    struct Case {
        const char* what;
        std::string body;
        std::string signature; // "-": none on the server
        bool archiveFetched;
    };
    // The last column follows from the order of the steps. A signature that is missing or one byte
    // short stops the fetch before the archive is requested, while one of the right length can
    // only be found wrong once the archive's bytes are there to check.
    const std::vector<Case> cases = {
        {"tampered archive", tampered, SignatureOf(archive), true},
        {"another key", archive, SignatureOf(archive, otherPrivate), true},
        {"no signature", archive, "-", false},
        {"short signature", archive, SignatureOf(archive).substr(1), false},
        {"signature of another file", archive, SignatureOf(list), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Peer.Put(kArchivePath + 1, c.body);
        // The peer keeps its files from one case to the next, so the signature of the case before
        // has to be taken away explicitly.
        if (c.signature == "-")
            m_Peer.Remove(std::string(kArchivePath + 1) + ".sig");
        else
            m_Peer.Put(std::string(kArchivePath + 1) + ".sig", c.signature);
        // The peer's count runs on over all cases, so only the difference is compared: it goes
        // from 0 to 1, then to 2, stays at 2 for the two cases without a download, and ends at 3.
        const int before = m_Peer.RequestsFor(kArchivePath);
        bool result = true;
        EXPECT_TRUE(Fetch(&result).empty());
        EXPECT_FALSE(result);
        EXPECT_EQ(m_Peer.RequestsFor(kArchivePath) - before, c.archiveFetched ? 1 : 0);
        // A refused download must leave no archive, signature or list behind, and the user is told
        // nothing.
        EXPECT_TRUE(CommonFiles().empty());
        EXPECT_TRUE(m_Messages.messages.empty());
    }

    // Only https: a plain address is refused without a request.
    const int requests = static_cast<int>(m_Peer.Requests().size());
    // The address names the running peer and an archive it really holds, so the scheme is the
    // reason left for refusing it.
    const std::string plainAddress = "http://127.0.0.1:" + std::to_string(m_Peer.Port()) + kArchivePath;
    const SFileSpec destination(SString::FromUTF8((Common() / "x.zip").string()));
    EXPECT_FALSE(SUpdateMgr::Get()->DownloadFile(SFileSpec(SString::FromUTF8(plainAddress)), destination, false, false,
                                                 nullptr, SFileDownloader::kMaxDataFileBytes));
    EXPECT_EQ(static_cast<int>(m_Peer.Requests().size()), requests);
    EXPECT_FALSE(fs::exists(Common() / "x.zip"));
}

TEST_F(UpdateFetchTest, ALocalListTakesTheServersPlaceOnlyWhenItsSignatureVerifies)
{
    Publish(UpdateList({R"(<Update name="from the server"><Message lang="en">S</Message></Update>)"}));
    const std::string local = UpdateList({R"(<Update name="local"><Message lang="en">L</Message></Update>)"});
    // The local list lies directly in the common data folder, not in the "Update List" folder that
    // the server's archive is expanded into.
    WriteFileBytes(Common() / "updatesystem.xml", local);

    // Unsigned, or signed by another key: ignored, the server's list is read.
    EXPECT_EQ(Fetch(), std::set<std::string>{"from the server"});
    SFileSignature::Key otherPrivate{};
    SFileSignature::Key otherPublic{};
    ASSERT_TRUE(SFileSignature::GenerateKey(otherPrivate, otherPublic));
    // This signature is well formed and covers the right bytes; only the key is wrong.
    WriteFileBytes(Common() / "updatesystem.xml.sig", SignatureOf(local, otherPrivate));
    EXPECT_EQ(Fetch(), std::set<std::string>{"from the server"});
    // With no server list either, an unsigned local list gives nothing.
    m_Peer.Remove(kArchivePath + 1);
    // The other key's signature still lies beside the local list here, and the server still offers
    // the archive's signature but no longer the archive.
    EXPECT_TRUE(Fetch().empty());

    // Signed: read in place of the server's, which is not asked.
    WriteFileBytes(Common() / "updatesystem.xml.sig", SignatureOf(local));
    // All requests are counted, those for signatures too, so even a look at the server's signature
    // would show.
    const size_t requests = m_Peer.Requests().size();
    EXPECT_EQ(Fetch(), std::set<std::string>{"local"});
    EXPECT_EQ(m_Peer.Requests().size(), requests);
}

TEST_F(UpdateFetchTest, ExpansionReportsWhatWentWrongAndLeavesNothingOfAFailedArchive)
{
    SUpdateMgr* manager = SUpdateMgr::Get();
    const fs::path folder = m_Home.path() / "Expanded";
    const SFileSpec folderSpec(SString::FromUTF8(folder.string() + "/"), true);
    // Each call overwrites the same a.zip, so a failed archive left by one step is replaced by the
    // next.
    const auto archiveAt = [&](const std::string& bytes) {
        WriteFileBytes(m_Home.path() / "a.zip", bytes);
        return SFileSpec(SString::FromUTF8((m_Home.path() / "a.zip").string()));
    };

    // Neither the destination nor the entry's subfolder "a" exists yet, so expansion has to make
    // both.
    EXPECT_EQ(manager->DecompressFile(archiveAt(ZipArchiveBytes(m_Home.path(), {{"a/b.txt", "b"}})), folderSpec, true),
              kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(folder / "a" / "b.txt"), "b");
    EXPECT_FALSE(fs::exists(m_Home.path() / "a.zip"));

    EXPECT_EQ(manager->DecompressFile(archiveAt("not an archive"), folderSpec, true), kUpdateResultFailed);
    EXPECT_EQ(
        manager->DecompressFile(archiveAt(ZipArchiveBytes(m_Home.path(), {{"../escaped.txt", "x"}})), folderSpec, true),
        kUpdateResultFailed);
    // From the "Expanded" folder, "../escaped.txt" would land in the home folder itself, so that
    // is where to look for it.
    EXPECT_FALSE(fs::exists(m_Home.path() / "escaped.txt"));
    const std::string archivePath = (m_Home.path() / "a.zip").string();
    // The two failures are told apart: bytes that are no archive are reported with the archive's
    // path, a bad entry with the destination folder. The successful call before them added no
    // message.
    EXPECT_EQ(m_Messages.messages, (std::vector<std::string>{"UPDMGR_DECOMPRESS_FAILED_OPEN " + archivePath,
                                                             "UPDMGR_DECOMPRESSION_FAILED " + folder.string() + "/"}));
    // A failed archive stays for the caller to deal with.
    EXPECT_TRUE(fs::exists(m_Home.path() / "a.zip"));

    // A folder that cannot be made (a file is in the way).
    m_Messages.messages.clear();
    // A regular file cannot hold a subfolder, so making "blocker/sub" must fail on the file system
    // itself.
    WriteFileBytes(m_Home.path() / "blocker", "x");
    const SFileSpec blocked(SString::FromUTF8((m_Home.path() / "blocker" / "sub").string() + "/"), true);
    EXPECT_EQ(manager->DecompressFile(archiveAt(ZipArchiveBytes(m_Home.path(), {{"b.txt", "b"}})), blocked, true),
              kUpdateResultFailed);
    ASSERT_EQ(m_Messages.messages.size(), 1u);
    // Finding the text at position 0 is a test for a prefix; the rest of the message is left open.
    EXPECT_EQ(m_Messages.messages[0].rfind("UPDMGR_COULDNT_CREATE_DESTINATION_FOLDER ", 0), 0u);
}

// A signed list's records of moves reach only the program's own folders.
TEST_F(UpdateFetchTest, AListsMovesOutsideTheProgramsFoldersChangeNothing)
{
    const fs::path outside = m_Home.path() / "Outside";
    const fs::path inside = m_Home.FolderPath(kFolderCommonData);
    fs::create_directories(outside);
    fs::create_directories(inside);
    WriteFileBytes(outside / "canary.txt", "canary");
    WriteFileBytes(inside / "plant.txt", "plant");
    WriteFileBytes(inside / "a.txt", "a");
    const auto move = [](const fs::path& from, const fs::path& to) {
        return "<Move Source=\"" + from.string() + "\">" + to.string() + "</Move>";
    };
    // Runs the list's one record; its result.
    const auto run = [this](const std::string& record) {
        // Each record goes out in a correctly signed list, so the signature check passes and the
        // refusal has to come from processing the record.
        Publish(UpdateList({record}));
        std::vector<SUpdateInfo> updates;
        EXPECT_TRUE(SUpdateMgr::Get()->GetUpdates(updates, false));
        EXPECT_EQ(updates.size(), 1u);
        // ASSERT macros cannot be used in a lambda that returns a value, so an empty list is
        // handled here. It yields kUpdateResultStopped, which the check for kUpdateResultFailed
        // below cannot mistake for the expected refusal.
        const eUpdateResults result =
            updates.empty() ? kUpdateResultStopped : SUpdateMgr::Get()->ProcessUpdate(updates[0]);
        SUpdateMgr::Get()->Close();
        return result;
    };

    // One record tries both directions, a source outside the program's folders and a destination
    // outside them, so a check of one end alone would not be enough.
    EXPECT_EQ(run(R"(<Update name="hostile"><File mode="Move">x.txt</File>)" +
                  move(outside / "canary.txt", inside / "stolen.txt") +
                  move(inside / "plant.txt", outside / "planted.txt") + "</Update>"),
              kUpdateResultFailed);
    EXPECT_EQ(ReadFileBytes(outside / "canary.txt"), "canary");
    EXPECT_FALSE(fs::exists(inside / "stolen.txt"));
    EXPECT_EQ(ReadFileBytes(inside / "plant.txt"), "plant");
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));

    // Inside them a move still happens.
    run(R"(<Update name="tidy"><File mode="Move">x.txt</File>)" + move(inside / "a.txt", inside / "b.txt") +
        "</Update>");
    // This guards against a refusal that is too broad: with both ends inside the common data
    // folder the content must arrive under the new name.
    EXPECT_EQ(ReadFileBytes(inside / "b.txt"), "a");
    EXPECT_FALSE(fs::exists(inside / "a.txt"));
}

} // namespace
