// XML documents on disk and in memory: round trips, the stored form, saving
// that never loses the previous file, and parse errors that reach the log.
#include "REVODatabase.h"
#include "LogCollector.h"
#include "REVOBase.h"
#include "SDataBlock.h"
#include "SLogFile.h"
#include "SSafeDOMParser.h"
#include "TestSupport.h"
#include "XMLTestSupport.h"

#include <csignal>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The text carries what saving later drops or normalises: an XML declaration, a comment, a numeric
// character reference and a plain line break inside Notes. Tests compare stored files with it byte
// for byte, so a change here moves their expectations too.
const char* kDatabaseProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written by hand -->
<Project version="3">
  <Title>Caf&#233; at night</Title>
  <Notes>first line
second line</Notes>
  <Tracks>
    <Track name="Music" gain="0.5"><Name>Music</Name><Length>12.5000000000</Length></Track>
    <Track name="Voice"><Name>Voice</Name></Track>
  </Tracks>
</Project>
)";

// Each test gets its own temporary folder and starts and ends without an SLog object, so neither
// files nor log state pass from one test to the next.
class REVODatabaseTest : public XMLDocumentTest {
protected:
    void SetUp() override
    {
        XMLDocumentTest::SetUp();
        SLog::Destroy();
    }
    void TearDown() override { SLog::Destroy(); }

    SFileSpec File(const std::string& name) const { return SFileSpec(U((m_Dir / name).string())); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        tf::test::WriteFileBytes(m_Dir / name, bytes);
    }
    std::string Read(const std::string& name) const { return tf::test::ReadFileBytes(m_Dir / name); }
    // The length comes from the block, not from a terminating zero. A failed export is recorded as
    // a test failure, but the caller still carries on with whatever the block holds.
    static std::string Export(const REVODatabase& db)
    {
        SDataBlock block;
        EXPECT_TRUE(db.ExportXMLString(block));
        return std::string(reinterpret_cast<const char*>(block.GetPtr()), block.GetSize());
    }

    tf::test::ScopedTempDir m_Dir;
};

} // namespace

TEST_F(REVODatabaseTest, RoundTripThroughTheAccessors)
{
    Write("project.xml", kDatabaseProject);
    const SFileSpec file = File("project.xml");
    REVODatabase db(&file);
    ASSERT_TRUE(db.Open());
    EXPECT_TRUE(db.IsDatabaseOpen());
    EXPECT_FALSE(db.IsDatabaseModified());
    // Translation changes only what the accessors see. The file holds a single line feed in Notes,
    // the getter returns it as CR LF, and a value set with CR LF is stored with a line feed again.
    db.SetCarriageReturnTranslation(true);

    REVOBase project(&db, db.GetDocumentRootNode());
    EXPECT_EQ(project.GetValueString(u"Notes"), SString(u"first line\r\nsecond line"));
    EXPECT_TRUE(project.SetValueString(U("Caf\xc3\xa9 \xe2\x99\xab"), u"Title"));
    EXPECT_TRUE(project.SetValueString(u"one\r\ntwo", u"Notes"));
    // Offset, Samples and Locked are not in the project yet. The setters create them, and they are
    // appended after Tracks in the order of these calls.
    EXPECT_TRUE(project.SetValueLong(-5, u"Offset"));
    // 3000000000 is above 2147483647, the largest signed 32-bit number, so it survives only if the
    // value stays unsigned all the way.
    EXPECT_TRUE(project.SetValueUnsignedLong(3000000000u, u"Samples"));
    // The path is a format string: the trailing argument replaces %s, which makes the predicate
    // [@name="Music"].
    EXPECT_TRUE(project.SetValueDouble(0.25, u"Tracks/Track[@name=\"%s\"]/Length", u"Music"));
    EXPECT_TRUE(project.SetValueBool(true, u"Locked"));
    // Positions in a path count from 1, so Track[2] is Voice and Track[1], used below, is Music.
    EXPECT_TRUE(project.SetAttributeDouble(u"gain", 2.0, u"Tracks/Track[2]"));
    EXPECT_TRUE(project.SetAttributeBool(u"muted", false, u"Tracks/Track[2]"));
    EXPECT_TRUE(project.RemoveAttribute(u"gain", u"Tracks/Track[1]"));
    // Name is the only child of this Track. Without it the element is empty and is stored as one
    // self-closing tag.
    EXPECT_TRUE(project.Delete(u"Tracks/Track[@name=\"%s\"]/Name", u"Voice"));
    EXPECT_TRUE(db.IsDatabaseModified());
    ASSERT_TRUE(db.Save());
    EXPECT_FALSE(db.IsDatabaseModified());

    // The stored form: UTF-8, the root element alone, one element per line.
    const std::string stored = Read("project.xml");
    // The full text pins the layout: two spaces per level, ten decimals for doubles, and
    // attributes in name order, so gain and muted come before name although name was there first.
    EXPECT_EQ(stored, "<Project version=\"3\">\n"
                      "  <Title>Caf\xc3\xa9 \xe2\x99\xab</Title>\n"
                      "  <Notes>one\ntwo</Notes>\n"
                      "  <Tracks>\n"
                      "    <Track name=\"Music\">\n"
                      "      <Name>Music</Name>\n"
                      "      <Length>0.2500000000</Length>\n"
                      "    </Track>\n"
                      "    <Track gain=\"2.0000000000\" muted=\"false\" name=\"Voice\"/>\n"
                      "  </Tracks>\n"
                      "  <Offset>-5</Offset>\n"
                      "  <Samples>3000000000</Samples>\n"
                      "  <Locked>true</Locked>\n"
                      "</Project>\n");
    EXPECT_EQ(stored.rfind("<Project version=\"3\">", 0), 0u) << stored;
    EXPECT_EQ(stored.find("<?xml"), std::string::npos);
    EXPECT_EQ(stored.find("written by hand"), std::string::npos);
    EXPECT_NE(stored.find("<Title>Caf\xc3\xa9 \xe2\x99\xab</Title>"), std::string::npos);
    EXPECT_NE(stored.find("\n  <Offset>-5</Offset>\n"), std::string::npos);
    EXPECT_NE(stored.find("\n    <Track gain=\"2.0000000000\" muted=\"false\" name=\"Voice\"/>"), std::string::npos)
        << stored;
    EXPECT_NE(stored.find("<Length>0.2500000000</Length>"), std::string::npos);
    EXPECT_NE(stored.find("<Notes>one\ntwo</Notes>"), std::string::npos);
    EXPECT_EQ(stored.find('\r'), std::string::npos);

    REVODatabase reopened;
    ASSERT_TRUE(reopened.Open(&file));
    reopened.SetCarriageReturnTranslation(true);
    REVODatabase rootOnly;
    // The reopened file no longer has the comment that stood before the root, so it is compared
    // with a Copy of db and not with db itself.
    ASSERT_TRUE(rootOnly.Copy(db));
    EXPECT_EQ(Export(reopened), Export(rootOnly));
    REVOBase again(&reopened, reopened.GetDocumentRootNode());
    EXPECT_EQ(again.GetValueString(u"Notes"), SString(u"one\r\ntwo"));
    EXPECT_EQ(again.GetValueLong(u"Offset"), -5);
    EXPECT_EQ(again.GetValueUnsignedLong(u"Samples"), 3000000000u);
    EXPECT_DOUBLE_EQ(again.GetValueDouble(u"Tracks/Track[1]/Length"), 0.25);
    EXPECT_TRUE(again.GetValueBool(u"Locked"));
    EXPECT_DOUBLE_EQ(again.GetAttributeDouble(u"gain", u"Tracks/Track[2]"), 2.0);
    EXPECT_FALSE(again.Exists(u"Tracks/Track[1]/@gain"));
    EXPECT_FALSE(again.Exists(u"Tracks/Track[2]/Name"));

    // Saving what was read gives the same bytes: the layout does not drift.
    ASSERT_TRUE(reopened.Save(nullptr, false, false));
    // The reopened document has no changes, so the save above passes false as its second argument.
    // With true it would write nothing, and this comparison would prove nothing.
    EXPECT_EQ(Read("project.xml"), stored);
}

// The arguments of Save as used here are the target (null for the current path), whether to skip
// an unmodified document, and whether to write the whole document with its declaration and the
// nodes outside the root.
TEST_F(REVODatabaseTest, SavesOnlyWhenDueAndInTheAskedForm)
{
    REVODatabase db;
    ASSERT_TRUE(db.CreateDocument(u"Report"));
    // A new document counts as modified before anything is set in it, so a save that skips
    // unmodified documents still writes it the first time.
    EXPECT_TRUE(db.IsDatabaseModified());
    REVOBase root(&db, db.GetDocumentRootNode());
    root.SetValueString(u"x", u"Item");
    EXPECT_TRUE(db.AddProcessingInstruction(u"xml-stylesheet", u"href=\"report.xsl\""));

    const SFileSpec file = File("report.xml");
    ASSERT_TRUE(db.Save(&file, true, false));
    // Saving to a given file makes it the path of the document, which is what lets the later calls
    // pass null.
    EXPECT_EQ(db.GetDatabasePath().GetPath(), file.GetPath());
    // The processing instruction stands outside the root element, so this form leaves it out. It
    // appears only in the whole form further down.
    EXPECT_EQ(Read("report.xml"), "<Report>\n  <Item>x</Item>\n</Report>\n");

    // With the file gone, its existence after the next save shows whether anything was written. A
    // skipped save still returns true.
    fs::remove(m_Dir / "report.xml");
    EXPECT_TRUE(db.Save(nullptr, true, false)); // nothing changed: nothing written
    EXPECT_FALSE(fs::exists(m_Dir / "report.xml"));
    root.SetValueString(u"y", u"Item");
    EXPECT_TRUE(db.Save(nullptr, true, false));
    EXPECT_TRUE(fs::exists(m_Dir / "report.xml"));

    // The save just before cleared the modified flag, so this one must not depend on it.
    ASSERT_TRUE(db.Save(nullptr, false, true));
    const std::string whole = Read("report.xml");
    EXPECT_EQ(whole.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << whole;
    EXPECT_NE(whole.find("<?xml-stylesheet href=\"report.xsl\"?>"), std::string::npos);

    REVODatabase closed;
    Write("keep.xml", "<Keep/>");
    const SFileSpec keep = File("keep.xml");
    // A database that was never opened has nothing to write. The call has to fail before it
    // touches the target, or the existing file would be lost.
    EXPECT_FALSE(closed.Save(&keep, false, false));
    EXPECT_EQ(Read("keep.xml"), "<Keep/>");

    REVODatabase empty;
    // An empty name gives an open document without a root. A name that XML does not allow, such as
    // one with spaces, fails and also closes the document that was open.
    ASSERT_TRUE(empty.CreateDocument(SString()));
    EXPECT_TRUE(empty.IsDatabaseOpen());
    EXPECT_TRUE(empty.IsDatabaseModified());
    EXPECT_EQ(empty.GetDocumentRootNode(), nullptr);
    EXPECT_FALSE(empty.CreateDocument(u"not a name"));
    EXPECT_FALSE(empty.IsDatabaseOpen());
}

// A failure while the new file is being written (here: the file size limit
// of the process) leaves the previous file exactly as it was.
TEST_F(REVODatabaseTest, FailedSaveKeepsThePreviousFile)
{
    Write("project.xml", kDatabaseProject);
    const SFileSpec file = File("project.xml");
    REVODatabase db;
    ASSERT_TRUE(db.Open(&file));
    REVOBase project(&db, db.GetDocumentRootNode());
    // 200 values of 40 characters are 8000 bytes of text alone, well over the limit of 2048 set
    // below, so the write has to break off part of the way through.
    for (int i = 0; i < 200; ++i)
        project.CreateNodeWithValue(u"Line", U(std::string(40, 'a' + i % 26)));

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write returns an error that Save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = db.Save(nullptr, false, false);
    // The limit and the handler go back before any check runs, so that output of the test program
    // is not cut off by them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    // The changes are still unsaved, so the flag must stay set. Otherwise a later save that skips
    // unmodified documents would lose them without a word.
    EXPECT_TRUE(db.IsDatabaseModified());
    EXPECT_EQ(Read("project.xml"), kDatabaseProject);
    // The comparison adds 1 for each entry with another name, so a partly written temporary file
    // left in the folder is counted whatever it is called.
    size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(m_Dir.path()))
        leftovers += entry.path().filename() != "project.xml";
    EXPECT_EQ(leftovers, 0u);

    // Read-only folder: no temporary file can be made; the file stays too.
    fs::permissions(m_Dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    if (access(m_Dir.str().c_str(), W_OK) != 0) { // not when running as root
        EXPECT_FALSE(db.Save(nullptr, false, false));
        EXPECT_EQ(Read("project.xml"), kDatabaseProject);
    }
    fs::permissions(m_Dir.path(), fs::perms::owner_write, fs::perm_options::add);
    // The same document, after its failed saves, can still be written once the folder accepts new
    // files.
    EXPECT_TRUE(db.Save(nullptr, false, false));
    EXPECT_NE(Read("project.xml"), kDatabaseProject);
}

TEST_F(REVODatabaseTest, MemoryFormsAndEncodings)
{
    REVODatabase db;
    ASSERT_TRUE(Import(db, kDatabaseProject));
    const std::string exported = Export(db);
    EXPECT_EQ(exported.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
    REVODatabase again;
    SDataBlock block(exported.data(), static_cast<uint32_t>(exported.size()), 0);
    ASSERT_TRUE(again.ImportXMLString(block));
    // A second generation equals the first, so importing and exporting neither adds nor drops
    // white space.
    EXPECT_EQ(Export(again), exported);

    // Bytes are read as UTF-8 whatever they declare.
    REVODatabase declared;
    ASSERT_TRUE(Import(declared, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Caf\xc3\xa9</a>"));
    // The two bytes c3 a9 are one letter in UTF-8. Had the declared ISO-8859-1 been followed, they
    // would have become two letters.
    EXPECT_EQ(N(declared.GetValueString(u"/a")), "Caf\xc3\xa9");

    // A Latin-1 file is read by its declaration and stored as UTF-8, so the
    // stored form (no declaration) reads back the same.
    Write("latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>Caf\xe9</a>\n");
    const SFileSpec latin = File("latin.xml");
    REVODatabase fromFile;
    ASSERT_TRUE(fromFile.Open(&latin));
    EXPECT_EQ(N(fromFile.GetValueString(u"/a")), "Caf\xc3\xa9");
    // Opening leaves a document unmodified. It is marked as changed by hand so that the save is
    // due.
    fromFile.SetDatabaseModified();
    ASSERT_TRUE(fromFile.Save());
    EXPECT_EQ(Read("latin.xml"), "<a>Caf\xc3\xa9</a>\n");
    REVODatabase reread;
    ASSERT_TRUE(reread.Open(&latin));
    EXPECT_EQ(N(reread.GetValueString(u"/a")), "Caf\xc3\xa9");

    // Copies: deep (Copy) and shallow (copy construction).
    REVODatabase deep;
    ASSERT_TRUE(deep.Copy(db));
    EXPECT_EQ(N(deep.GetValueString(u"/Project/Tracks/Track[2]/Name")), "Voice");
    deep.SetValueString(u"Changed", u"/Project/Title");
    EXPECT_EQ(N(db.GetValueString(u"/Project/Title")), "Caf\xc3\xa9 at night");
    {
        // The inner scope destroys the shallow copy while db lives on. The read after it shows
        // that the copy did not take the nodes of db with it.
        REVODatabase shallow(db);
        EXPECT_EQ(N(shallow.GetValueString(u"/Project/Tracks/Track[1]/Name")), "Music");
    }
    EXPECT_EQ(N(db.GetValueString(u"/Project/Tracks/Track[1]/Name")), "Music");

    // The use count of the library: nested pairs keep it initialized.
    EXPECT_TRUE(REVODatabase::InitializeXMLFramework());
    // This ends only the pair begun on the line before. The count does not reach zero, so a
    // document can still be created afterwards.
    EXPECT_TRUE(REVODatabase::TerminateXMLFramework());
    REVODatabase stillWorks;
    EXPECT_TRUE(stillWorks.CreateDocument(u"A"));
}

// Nesting deeper than the documented limit is refused while parsing, from memory
// and from a file, with an error in the log: such a tree would make every walk
// of it recurse that deep and its saved form grow with the square of its depth.
TEST_F(REVODatabaseTest, DeepNestingIsRefusedAtParseTime)
{
    LogCollector collector;
    // A depth of 2 with inner text x gives <a><a>x</a></a>. Elements passed as inner therefore sit
    // one level below depth.
    const auto nested = [](size_t depth, const std::string& inner) {
        std::string xml;
        for (size_t i = 0; i < depth; ++i)
            xml += "<a>";
        xml += inner;
        for (size_t i = 0; i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    const size_t limit = SSafeDOMParser::kMaxElementDepth;
    REVODatabase db;
    // With limit - 1 wrappers the two b elements sit exactly at the limit. They are siblings, so
    // the count must go down again when an element closes, or the second one would be refused.
    ASSERT_TRUE(Import(db, nested(limit - 1, "<b/><b/>")));
    EXPECT_EQ(db.GetCountOf(u"//b"), 2u);
    REVODatabase again;
    ASSERT_TRUE(Import(again, Export(db))) << "what was read can be written and read again";
    EXPECT_EQ(again.GetCountOf(u"//b"), 2u);
    EXPECT_TRUE(collector.Drain().empty());

    // The first depth is just over the limit. The second is so deep that the parser must stop
    // early and not build the tree first and measure it later.
    for (const size_t depth : {limit + 1, size_t(200000)}) {
        EXPECT_FALSE(Import(db, nested(depth, "x"))) << depth;
        // A refused import also closes the document that the object held before.
        EXPECT_FALSE(db.IsDatabaseOpen());
        Write("deep.xml", nested(depth, ""));
        const SFileSpec deep = File("deep.xml");
        EXPECT_FALSE(db.Open(&deep)) << depth;
    }
    // An empty element at the limit's depth counts too.
    EXPECT_FALSE(Import(db, nested(limit, "<b/>")));
    // Two depths, each from memory and from a file, make four errors, and the empty element adds
    // the fifth. The accepted documents add none.
    ASSERT_EQ(collector.Drain().size(), 5u);
    EXPECT_NE(collector.texts[0].find("Elements are nested too deeply"), std::string::npos) << collector.texts[0];
}

TEST_F(REVODatabaseTest, ParseProblemsReachTheLogAndTheLogFile)
{
    // Drain returns all that was collected since the start, so the sizes checked below are running
    // totals and not the number of new messages.
    LogCollector collector;
    SLogFile::Get()->SetDirectory(U(m_Dir.str()));
    SLogFile::Get()->SetEnabled(true);
    SLogFile::CreateBridge();

    REVODatabase db;
    const SFileSpec missing = File("missing.xml");
    EXPECT_FALSE(db.Open(&missing));
    EXPECT_FALSE(db.IsDatabaseOpen());
    // A file that does not exist makes Open fail without a log entry. Only a file that is there
    // but cannot be accepted is reported.
    EXPECT_TRUE(collector.Drain().empty());

    Write("broken.xml", "<Project>\n  <Title>x</Title>\n  <Tracks></Track>\n</Project>\n");
    const SFileSpec broken = File("broken.xml");
    EXPECT_FALSE(db.Open(&broken));
    EXPECT_FALSE(db.IsDatabaseOpen());
    ASSERT_EQ(collector.Drain().size(), 1u);
    EXPECT_EQ(collector.types[0], kLogError);
    EXPECT_EQ(collector.texts[0].rfind("Severe Error: ", 0), 0u) << collector.texts[0];
    EXPECT_NE(collector.texts[0].find(" on line 3 at character "), std::string::npos) << collector.texts[0];
    const std::string logFile = Read("logfile.txt");
    // The collected text is searched for without its last two characters, so its ending need not
    // match the one in the log file.
    EXPECT_NE(logFile.find(collector.texts[0].substr(0, collector.texts[0].size() - 2)), std::string::npos) << logFile;

    // With load errors switched off Open still fails, but the total stays at 1.
    db.SetShowLoadErrors(false);
    EXPECT_FALSE(db.Open(&broken));
    EXPECT_EQ(collector.Drain().size(), 1u);
    db.SetShowLoadErrors(true);

    // Entity declarations are refused, so expansion attacks and external
    // entities never get through.
    const std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
                             " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
                             " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
                             "]>\n<lolz>&lol3;</lolz>\n";
    EXPECT_FALSE(Import(db, bomb));
    ASSERT_EQ(collector.Drain().size(), 2u);
    EXPECT_NE(collector.texts[1].find("Entity declarations are not accepted on line 3"), std::string::npos)
        << collector.texts[1];
    Write("secret.txt", "top secret");
    const std::string external =
        "<!DOCTYPE a [ <!ENTITY x SYSTEM \"file://" + (m_Dir / "secret.txt").string() + "\"> ]><a>&x;</a>";
    // The file named by the entity exists, so the import fails because of the declaration and not
    // because the target is missing.
    EXPECT_FALSE(Import(db, external));
    EXPECT_EQ(collector.Drain().size(), 3u);
    // A document type without entities is still read (the DTD is not loaded).
    EXPECT_TRUE(Import(db, "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/none.dtd\"><a>ok</a>"));
    EXPECT_EQ(N(db.GetValueString(u"/a")), "ok");

    // Oversized input is refused before it is read.
    const uint8_t tiny[] = "<a/>";
    // The buffer holds five bytes but the call claims one more than the limit. The size has to be
    // checked before a single byte is read, or the read would run past the array.
    EXPECT_FALSE(db.ImportXMLString(tiny, static_cast<uint32_t>(REVODatabase::kMaxDocumentBytes + 1)));
    EXPECT_FALSE(db.IsDatabaseOpen());
    EXPECT_EQ(collector.Drain().size(), 4u);
    // So is a file over the limit (a sparse one: it takes no disk).
    Write("big.xml", "<a/>");
    std::filesystem::resize_file(m_Dir / "big.xml", REVODatabase::kMaxDocumentBytes + 1);
    const SFileSpec big = File("big.xml");
    EXPECT_FALSE(db.Open(&big));
    EXPECT_FALSE(db.IsDatabaseOpen());
    ASSERT_EQ(collector.Drain().size(), 5u);
    EXPECT_NE(collector.texts[4].find("larger than the accepted size"), std::string::npos) << collector.texts[4];

    // The bridge goes before the log file object, and both go before the fixture removes the
    // folder the log was written to.
    SLogFile::DestroyBridge();
    SLogFile::Destroy();
}
