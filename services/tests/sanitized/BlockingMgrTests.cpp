#include "CueCatalogueGenerator.h"
#include "LibraryBlockingTestSupport.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SCueInfo.h"
#include "SLanguageTypes.h"
#include "SLibSQLDatabase.h"
#include "SLibraryBlocking.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SStretchSettings.h"
#include "SText.h"
#include "STimeParser.h"
#include "TestSupport.h"

#include "OnlinePeer.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

using namespace tf::test;

namespace {

const char* const kDownloadFailed = "The block file of this cue could not be downloaded. Please check your internet "
                                    "connection and try again.";

// Takes the place of the interface layer's message box: keeps the text of
// every message instead of showing it.
class MessageRecorder : public SMessageDialogBase {
public:
    bool ShowMessage(const char* key, EErrType, const SString& a, const SString& b, const SString& suffix) override
    {
        m_Texts.push_back(ComposeText(key, a, b, suffix).ToUTF8());
        return true;
    }
    bool ShowMessageOnce(const char* key, EErrorBitFlag, const SString& a, const SString& b) override
    {
        return ShowMessage(key, kErrTypeReport, a, b, SString());
    }
    bool ShowError(long code, const SString& context) override
    {
        m_Texts.push_back("error " + std::to_string(code) + " " + context.ToUTF8());
        return true;
    }
    long ConvertErrorCode(long code) override { return code; }

    std::vector<std::string> m_Texts;
};

// Publishes block file archives on the HTTPS peer, each with its signature made
// with the tests' key, and counts the download attempts (each asks for the
// signature first, also when the archive is missing).
class BodyServer {
public:
    void Serve(const std::string& path, const std::string& body) { Serve(path, body, SignatureOf(body)); }
    void Serve(const std::string& path, const std::string& body, const std::string& signature)
    {
        m_Peer.Put(path.substr(1), body);
        m_Peer.Put(path.substr(1) + ".sig", signature);
    }
    std::string Url(const std::string& path) const { return m_Peer.Url(path); }
    int Requests() const
    {
        int count = 0;
        for (const std::string& line : m_Peer.Requests())
            if (line.find(".sig ") != std::string::npos)
                ++count;
        return count;
    }
    const OnlinePeer& Peer() const { return m_Peer; }

private:
    OnlinePeer m_Peer;
};

// A ZIP archive of the entries, as bytes.
std::string ZipBytes(const std::filesystem::path& scratch, const std::vector<ZipEntry>& entries)
{
    return ZipArchiveBytes(scratch, entries);
}

// Every path below the folder, relative to it.
std::set<std::string> Listing(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        // The desktop libraries keep a settings cache of their own.
        if (name.rfind(".cache", 0) != 0)
            names.insert(name);
    }
    return names;
}

// A block file of one library: cues 11 (two 4 s blocks), 12 (no blocks) of
// library "Strings".
const char* const kStrings = R"(<Libraries><Library name="Strings">
  <Cue UID="11" name="Adagio"><Blocking v="2" bpm="60" beatsperbar="4">
    <B n="Intro" SD="0.0000000000" LD="4.0000000000"><F>1073741824</F></B>
    <B n="Outro" SD="4.0000000000" LD="4.0000000000"><F>2147483648</F></B></Blocking></Cue>
  <Cue UID="12" name="Empty"><Blocking v="2"/></Cue>
</Library></Libraries>)";

const char* const kBrass = R"(<Libraries><Library name="Strings">
  <Cue UID="21" name="Fanfare"><Blocking v="2"><B n="Hit" SD="0.0000000000" LD="2.0000000000"/></Blocking></Cue>
</Library></Libraries>)";

// The block file manager with the library manager that holds the libraries' records: each test's libraries
// are rows of the local library database, written as the test names them.
class BlockingMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        std::filesystem::create_directories(Encoding());
        std::filesystem::create_directories(Libraries());
        SLocation::Get()->SetFolder(kFolderEncoding, Spec(Encoding(), true));
        SLocation::Get()->SetFolder(kFolderLibraries, Spec(Libraries(), true));
        const SFileSpec local = Spec(Libraries() / "Local.ovdb");
        {
            SLibSQLDatabase schema;
            bool rebuild = false;
            ASSERT_TRUE(schema.OpenAndCheckStructure(local, rebuild));
        }
        ASSERT_EQ(m_Local.Open(local), 0);
        ASSERT_TRUE(WriteCatalogue(m_Local, GenerateCatalogue(4, 1)));
        ASSERT_TRUE(SLibraryMgr::Get()->Initialize());
        m_pMessages = std::make_unique<MessageRecorder>();
        SBlockingMgr::Get()->SetMessageReporter(m_pMessages.get());
    }
    void TearDown() override
    {
        SBlockingMgr::Destroy();
        SLibraryMgr::Destroy();
        m_Local.Close();
        m_pMessages.reset();
        SBroadcast::Destroy();
        SLocation::Destroy();
        SText::Destroy();
    }

    std::filesystem::path Encoding() const { return m_Home.path() / "Encoding"; }
    std::filesystem::path Libraries() const { return m_Home.path() / "Libraries"; }

    // A cue record as the library manager gives it.
    struct CueRecord : SCueInfo {
        CueRecord(long cue, long library, const char* libraryName, float low, float high)
        {
            SetID(cue);
            SetLibraryID(library);
            SetLibraryName(SString::FromUTF8(libraryName));
            SetTempoLow(SString::FromUTF8(std::to_string(low)));
            SetTempoHigh(SString::FromUTF8(std::to_string(high)));
        }
    };
    static SCueInfo Record(long cue, long library, const char* libraryName, float low = 60.0f, float high = 60.0f)
    {
        return CueRecord(cue, library, libraryName, low, high);
    }

    // Writes a library's record into the library database.
    void SetLibrary(long library, const std::string& name, const char* fileName, const std::string& url)
    {
        EXPECT_EQ(m_Local.Execute("INSERT OR REPLACE INTO Libs(LibID, LibName, BlockingFilename, BlockingURL, Hidden, "
                                  "LicAgree) VALUES(?, ?, ?, ?, 0, 'L')",
                                  {library, name, fileName, url}),
                  0);
    }

    // The record of a cue of the library, whose database record names the block file and its address.
    SCueInfo Cue(long cue, long library, const char* fileName, const std::string& url = "", float low = 60.0f,
                 float high = 60.0f)
    {
        const std::string name = "Library " + std::to_string(library);
        SetLibrary(library, name, fileName, url);
        return Record(cue, library, name.c_str(), low, high);
    }

    static SStretchSettings Tempo(float change)
    {
        SStretchSettings stretch;
        stretch.SetTempoChange(change);
        return stretch;
    }

    ScopedHome m_Home;
    ScopedTestSigningKey m_Key;
    SSQLDatabase m_Local;
    std::unique_ptr<MessageRecorder> m_pMessages;
};

TEST_F(BlockingMgrTest, LocalBlockFilesAreFoundWithoutCaseOpenedOnceAndCachedByCueAndLibrary)
{
    WriteText(Encoding() / "strings.pwx", kStrings);
    WriteText(Encoding() / "Brass.PWX", kBrass);
    SBlockingMgr* manager = SBlockingMgr::Get();

    SCueBlockingInfo* adagio = manager->LoadBlockingFile(Cue(11, 1, "Strings.ovdb", "", 72.0f, 72.0f));
    ASSERT_TRUE(adagio);
    EXPECT_EQ(adagio->GetNumBlocks(), 2u);
    EXPECT_DOUBLE_EQ(adagio->GetBPM(), 72.0); // prepared from the cue's tempo
    EXPECT_FALSE(adagio->GetSections().empty());
    EXPECT_EQ(manager->LoadBlockingFile(Cue(11, 1, "Strings.ovdb")), adagio);

    // The block file stays open: cues of the library no longer need the file.
    std::filesystem::remove(Encoding() / "strings.pwx");
    EXPECT_FALSE(manager->LoadBlockingFile(Cue(12, 1, "Strings.ovdb"))); // no blocks
    EXPECT_FALSE(manager->LoadBlockingFile(Cue(13, 1, "Strings.ovdb"))); // not in the file
    // Another library of the same name has a block file of its own.
    SetLibrary(2, "Library 1", "Brass", "");
    SCueBlockingInfo* fanfare = manager->LoadBlockingFile(Record(21, 2, "Library 1"));
    ASSERT_TRUE(fanfare);
    EXPECT_EQ(U8(fanfare->GetName()), "Fanfare");
    // No library, a name that leaves the folder, or no file and no address: nothing.
    // Block files outside the encoding folder are there, but not to be found.
    const std::string outside = R"(<Libraries><Library><Cue UID="31"><Blocking>
        <B SD="0.0000000000" LD="1.0000000000"/></Blocking></Cue></Library></Libraries>)";
    WriteText(Encoding() / "sub" / "Brass.PWX", outside);
    WriteText(Encoding() / ".." / "Outside.PWX", outside);
    // No library id, no library name, or no record of the library: nothing.
    EXPECT_FALSE(manager->LoadBlockingFile(Record(99, 0, "Library 1")));
    EXPECT_FALSE(manager->LoadBlockingFile(Record(99, 1, "")));
    EXPECT_FALSE(manager->LoadBlockingFile(Record(31, 42, "Library 42")));
    for (const char* name : {"../Encoding/strings", "", "..", "sub/Brass", "../Outside", "Missing"})
        EXPECT_FALSE(manager->LoadBlockingFile(Cue(31, 3, name))) << name;
    EXPECT_TRUE(m_pMessages->m_Texts.empty());

    SBlockingMgr::Destroy();
    WriteText(Encoding() / "strings.pwx", kStrings);
    SCueBlockingInfo* again = SBlockingMgr::Get()->LoadBlockingFile(Cue(11, 1, "Strings"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetNumBlocks(), 2u);
}

TEST_F(BlockingMgrTest, CueRecordsOfTheLibraryManagerFindTheirLibraryAndBlocking)
{
    SetLibrary(1, "Library 1", "Cues", "");
    WriteText(Encoding() / "Cues.pwx", R"(<Libraries><Library><Cue UID="1"><Blocking>
        <B SD="0.0000000000" LD="2.0000000000"/></Blocking></Cue></Library></Libraries>)");
    SCueInfo cue;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(1, cue));
    ASSERT_EQ(cue.GetLibraryID(), 1);
    SCueBlockingInfo* blocking = SBlockingMgr::Get()->LoadBlockingFile(cue);
    ASSERT_TRUE(blocking);
    EXPECT_DOUBLE_EQ(blocking->GetBPM(), static_cast<double>(cue.GetTempoHigh()));
    EXPECT_EQ(SBlockingMgr::Get()->LoadBlockingFile(cue), blocking);
}

TEST_F(BlockingMgrTest, CueRecordsTellTheirBlockLengthAndNaturalLengthFromTheirBlocking)
{
    // Cue 41: a 30 s beginning, 20 s, and a 25 s ending, each leading to the next, four beats to the bar
    // (kept as it stands: the blocking has its beats per block).
    WriteText(Encoding() / "Choir.pwx", R"(<Libraries><Library name="Choir">
  <Cue UID="41" name="Hymn"><Blocking v="2" bpm="90" beatsperbar="4" beatsperblock="16">
    <B n="Intro" SD="0.0000000000" LD="30.0000000000"><F>1073741824</F><C>2</C></B>
    <B n="Verse" SD="30.0000000000" LD="20.0000000000"><C>4</C></B>
    <B n="Outro" SD="50.0000000000" LD="25.0000000000"><F>2147483648</F></B></Blocking></Cue>
  <Cue UID="42" name="Chant"><Blocking v="2" bpm="90">
    <B n="Intro" SD="0.0000000000" LD="10.0000000000"><F>1073741824</F><C>2</C></B>
    <B n="Outro" SD="10.0000000000" LD="10.0000000000"><F>2147483648</F></B></Blocking></Cue>
</Library></Libraries>)");
    STimeParser::SetActualFrameRate(30);
    SCueInfo hymn = Cue(41, 1, "Choir", "", 90.0f, 90.0f);
    int32_t start = 7;
    EXPECT_EQ(hymn.GetOriginalLength(start), STime(75.0));
    EXPECT_EQ(start, 1);
    // A natural version of a minute or less counts as 150 s from no block.
    SCueInfo chant = Cue(42, 1, "Choir", "", 90.0f, 90.0f);
    EXPECT_EQ(chant.GetOriginalLength(start), STime(150.0));
    EXPECT_EQ(start, 0);
    // Without a blocking: -1 s and the start block untouched.
    start = 7;
    SCueInfo missing = Cue(43, 1, "Choir", "", 90.0f, 90.0f);
    EXPECT_EQ(missing.GetOriginalLength(start), STime(-1.0));
    EXPECT_EQ(start, 7);

    // Four beats at 90 beats per minute last 2 s and 20 frames at 30 frames per second; the line is there
    // for an owned cue of one tempo only.
    struct Owned : SCueInfo {
        explicit Owned(const SCueInfo& cue) : SCueInfo(cue) { SetOwned(true); }
    };
    const std::string block = "02:20 Block of 4 Beats";
    EXPECT_EQ(U8(hymn.GetTempoInfo(false)).find(block), std::string::npos);
    const std::string info = U8(Owned(hymn).GetTempoInfo(false));
    EXPECT_EQ(info.size() - info.rfind(block), block.size()) << info;
    EXPECT_NE(U8(Owned(hymn).GetTempoInfo(true)).find("</span><span class='content-inline'>" + block),
              std::string::npos);
    EXPECT_EQ(U8(Owned(Cue(41, 1, "Choir", "", 80.0f, 100.0f)).GetTempoInfo(false)).find("Block of"),
              std::string::npos);
    EXPECT_EQ(U8(Owned(missing).GetTempoInfo(false)).find("Block of"), std::string::npos);
}

TEST_F(BlockingMgrTest, StretchedCopiesAreScaledPrivateAndReleasedWithTheirLastHolder)
{
    WriteText(Encoding() / "Strings.pwx", kStrings);
    SBlockingMgr* manager = SBlockingMgr::Get();
    const SCueInfo adagio = Cue(11, 1, "Strings", "", 100.0f, 100.0f);
    SCueBlockingInfo* cached = manager->LoadBlockingFile(adagio);
    ASSERT_TRUE(cached);

    std::shared_ptr<SCueBlockingInfo> stretched = manager->LoadVerifyBlockingFile(adagio, STime(4.0), Tempo(2.0f));
    ASSERT_TRUE(stretched);
    EXPECT_NE(stretched.get(), cached);
    EXPECT_NE(stretched->GetDatabase(), cached->GetDatabase());
    EXPECT_NEAR(stretched->Get(2)->GetStart().GetDoubleValue(), 2.0 - 2.0 / 75.0, 1e-4);
    EXPECT_NEAR(stretched->GetBPM(), 200.0, 0.01); // the change as the settings keep it, 2.00001
    EXPECT_EQ(stretched->GetBeatsPerBar(), 4);
    EXPECT_DOUBLE_EQ(cached->Get(2)->GetStart().GetDoubleValue(), 4.0);
    EXPECT_DOUBLE_EQ(cached->GetBPM(), 100.0);
    EXPECT_NE(manager->LoadVerifyBlockingFile(adagio, STime(4.0), Tempo(2.0f)), stretched); // a new one each time
    // The length test uses the scaled length.
    EXPECT_FALSE(manager->LoadVerifyBlockingFile(adagio, STime(8.0), Tempo(2.0f)));

    const std::weak_ptr<SCueBlockingInfo> watch = stretched;
    stretched.reset();
    EXPECT_TRUE(watch.expired());

    // Changes below a thousandth count as none: the cached blocking itself.
    std::shared_ptr<SCueBlockingInfo> plain = manager->LoadVerifyBlockingFile(adagio, STime(8.0), Tempo(1.0004f));
    EXPECT_EQ(plain.get(), cached);
    EXPECT_FALSE(manager->LoadVerifyBlockingFile(adagio, STime(8.0), Tempo(0.0f)));
}

TEST_F(BlockingMgrTest, LengthsWithinTwoTenthsOfASecondPass)
{
    WriteText(Encoding() / "Brass.pwx", R"(<Libraries><Library><Cue UID="5"><Blocking>
        <B SD="0.0000000000" LD="120.0000000000"/></Blocking></Cue></Library></Libraries>)");
    SCueBlockingInfo* cue = SBlockingMgr::Get()->LoadBlockingFile(Cue(5, 1, "Brass"));
    ASSERT_TRUE(cue);
    const std::pair<double, bool> table[] = {
        {120.0, true}, {120.2, true}, {119.8, true}, {120.21, false}, {0.0, false}};
    for (const auto& [length, passes] : table)
        EXPECT_EQ(SBlockingMgr::Get()->VerifyBlocking(STime(length), *cue), passes) << length;
}

// The whole road of a library: tones authored into a block file, blocks set
// to the tones' lengths, the block file published as a ZIP archive, fetched
// by the manager when it is missing, and each cue checked against its audio.
TEST_F(BlockingMgrTest, AuthoredLibraryIsDownloadedExpandedOpenedAndVerifiedAgainstItsAudio)
{
    const std::filesystem::path source = m_Home.path() / "Authoring" / "Mystery";
    // Cue name -> length of its tones.
    std::map<std::string, double> lengths;
    lengths["Pulse"] = WriteTone(source / "Pulse.wav", 3.0);
    lengths["Drone"] = WriteTone(source / "Drone" / "1 bass.wav", 6.0);
    WriteTone(source / "Drone" / "2 pad.aif", 6.0);
    SLibraryBlocking authored;
    ASSERT_EQ(authored.CreateLibraryFromFolder(Spec(source, true)), 2);
    pvector<SCueBlockingInfo> cues(true, false);
    authored.GetBlocking(cues);
    std::vector<SCueAudioFileInfo> files;
    for (size_t i = 0; i < cues.size(); ++i) {
        cues[i]->SetID(SString(static_cast<int32_t>(401 + i)));
        const double seconds = lengths.at(U8(cues[i]->GetName()));
        cues[i]->AddNextBlock(SString(u"Begin"), STime(0.0), STime(seconds / 2));
        cues[i]->AddNextBlock(SString(u"End"), STime(seconds / 2), STime(seconds / 2));
    }
    // Published away from the audio, so the block file keeps absolute audio paths.
    std::filesystem::create_directories(m_Home.path() / "Publish");
    const SFileSpec published = Spec(m_Home.path() / "Publish" / "Mystery.pwx");
    ASSERT_TRUE(authored.Save(&published, false));

    BodyServer server;
    server.Serve("/blocks/mystery.zip",
                 ZipBytes(m_Home.path(), {{"Mystery.pwx", ReadFileBytes(published.GetPath().ToUTF8())}}));
    const std::string url = server.Url("/blocks/mystery.zip");
    SBlockingMgr* manager = SBlockingMgr::Get();

    for (int32_t id : {401, 402}) {
        SCOPED_TRACE(id);
        SCueBlockingInfo* cue = manager->LoadBlockingFile(Cue(id, 7, "Mystery.ovdb", url));
        ASSERT_TRUE(cue);
        ASSERT_EQ(cue->GetSoundFiles(files), id == 401 ? 1 : 2);
        EXPECT_EQ(cue->GetNumBlocks(), 2u);
        const double audio = lengths.at(U8(cue->GetName()));
        EXPECT_TRUE(manager->LoadVerifyBlockingFile(Cue(id, 7, "Mystery.ovdb", url), STime(audio), Tempo(1.0f)));
        EXPECT_FALSE(manager->LoadVerifyBlockingFile(Cue(id, 7, "Mystery.ovdb", url), STime(audio + 1.0), Tempo(1.0f)));
    }
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(Listing(Encoding()), std::set<std::string>{"Mystery.pwx"});
    EXPECT_TRUE(m_pMessages->m_Texts.empty());

    // A present block file is never fetched again, also by a new manager.
    SBlockingMgr::Destroy();
    EXPECT_TRUE(SBlockingMgr::Get()->LoadBlockingFile(Cue(401, 7, "Mystery", url)));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(BlockingMgrTest, ADownloadBringsTheBlockFilesOfTheSharedLocations)
{
    const std::filesystem::path share = m_Home.path() / "Share";
    WriteText(share / "Encoding" / "Brass.pwx", kBrass);
    ASSERT_EQ(m_Local.Execute("INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle) "
                              "VALUES(5, ?, 'Share', 1, 1, 0)",
                              {share.string() + "/"}),
              0);
    BodyServer server;
    server.Serve("/strings.zip", ZipBytes(m_Home.path(), {{"Strings.pwx", kStrings}}));
    ASSERT_TRUE(SBlockingMgr::Get()->LoadBlockingFile(Cue(11, 1, "Strings", server.Url("/strings.zip"))));
    EXPECT_TRUE(std::filesystem::exists(Encoding() / "Brass.pwx"));
    EXPECT_TRUE(m_pMessages->m_Texts.empty());

    // A shared location without its block file folder fails the synchronisation: reported, nothing is
    // handed out, and the downloaded block file is used by the next request without downloading again.
    std::filesystem::remove_all(share / "Encoding");
    server.Serve("/horns.zip", ZipBytes(m_Home.path(), {{"Horns.pwx", kBrass}}));
    EXPECT_FALSE(SBlockingMgr::Get()->LoadBlockingFile(Cue(21, 2, "Horns", server.Url("/horns.zip"))));
    EXPECT_EQ(m_pMessages->m_Texts, std::vector<std::string>{"error -45 DBff"});
    EXPECT_EQ(server.Requests(), 2);
    EXPECT_TRUE(SBlockingMgr::Get()->LoadBlockingFile(Cue(21, 2, "Horns", server.Url("/horns.zip"))));
    EXPECT_EQ(server.Requests(), 2);
}

TEST_F(BlockingMgrTest, HostileOrBrokenArchivesAreRefusedAndChangeNothing)
{
    const std::string good = ZipBytes(m_Home.path(), {{"Strings.pwx", kStrings}});
    // Each is told to the user, the archive missing on the server included.
    struct Case {
        const char* what;
        std::string body; // empty: none on the server
    };
    const std::vector<Case> cases = {
        {"zip-slip", ZipBytes(m_Home.path(), {{"../Strings.pwx", kStrings}})},
        {
            "zip-slip beside a good entry",
            ZipBytes(m_Home.path(), {{"Strings.pwx", kStrings}, {"../../evil.txt", "x"}}),
        },
        {"absolute entry", ZipBytes(m_Home.path(), {{"/tmp/Strings.pwx", kStrings}})},
        {"wrong file", ZipBytes(m_Home.path(), {{"Brass.pwx", kBrass}})},
        {"block file in a folder", ZipBytes(m_Home.path(), {{"sub/Strings.pwx", kStrings}})},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not an archive", "<html>moved</html>"},
        {"block file that is no document", ZipBytes(m_Home.path(), {{"Strings.pwx", "<Libraries><Library>"}})},
        {"missing on the server", ""},
    };
    // Archives whose signature does not verify are never expanded.
    SFileSignature::Key otherPrivate{};
    SFileSignature::Key otherPublic{};
    ASSERT_TRUE(SFileSignature::GenerateKey(otherPrivate, otherPublic));
    std::string tampered = good;
    tampered[tampered.size() / 3] ^= 0x20;
    struct Unsigned {
        const char* what;
        std::string body;
        std::string signature; // "-": none
    };
    const std::vector<Unsigned> unsignedCases = {
        {"tampered", tampered, SignatureOf(good)},
        {"another key", good, SignatureOf(good, otherPrivate)},
        {"no signature", good, "-"},
    };
    BodyServer server;
    const std::set<std::string> homeBefore = Listing(m_Home.path());
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pMessages->m_Texts.clear();
        const bool absent = c.body.empty();
        const std::string path = absent ? "/absent.zip" : "/bad.zip";
        if (!absent)
            server.Serve(path, c.body);
        SCueInfo cue = Cue(11, 1, "Strings", server.Url(path));
        EXPECT_FALSE(SBlockingMgr::Get()->LoadBlockingFile(cue));
        EXPECT_EQ(server.Requests(), ++requests);
        EXPECT_EQ(m_pMessages->m_Texts, std::vector<std::string>{kDownloadFailed});
        EXPECT_EQ(Listing(m_Home.path()), homeBefore);
        // Nothing was cached: the next request downloads again.
        EXPECT_FALSE(SBlockingMgr::Get()->LoadBlockingFile(cue));
        EXPECT_EQ(server.Requests(), ++requests);
    }
    for (const Unsigned& c : unsignedCases) {
        SCOPED_TRACE(c.what);
        m_pMessages->m_Texts.clear();
        server.Serve("/unsigned.zip", c.body, c.signature == "-" ? std::string() : c.signature);
        if (c.signature == "-")
            std::filesystem::remove(server.Peer().Root() / "unsigned.zip.sig");
        SCueInfo cue = Cue(11, 1, "Strings", server.Url("/unsigned.zip"));
        EXPECT_FALSE(SBlockingMgr::Get()->LoadBlockingFile(cue));
        EXPECT_EQ(server.Requests(), ++requests);
        EXPECT_EQ(m_pMessages->m_Texts, std::vector<std::string>{kDownloadFailed});
        EXPECT_EQ(Listing(m_Home.path()), homeBefore);
    }
    m_pMessages->m_Texts.clear();
    // An address that is not a web address, or not https, is never fetched.
    EXPECT_FALSE(SBlockingMgr::Get()->LoadBlockingFile(Cue(11, 1, "Strings", "file:///etc/passwd")));
    server.Serve("/plain.zip", good);
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.Peer().Port()) + "/plain.zip";
    EXPECT_FALSE(SBlockingMgr::Get()->LoadBlockingFile(Cue(11, 1, "Strings", plain)));
    EXPECT_EQ(server.Requests(), requests);
    EXPECT_TRUE(m_pMessages->m_Texts.empty());
    // The good archive then works.
    server.Serve("/good.zip", good);
    EXPECT_TRUE(SBlockingMgr::Get()->LoadBlockingFile(Cue(11, 1, "Strings", server.Url("/good.zip"))));
    EXPECT_EQ(Listing(Encoding()), std::set<std::string>{"Strings.pwx"});
}

} // namespace
