// The project file list ("FileList") written and read back through the
// sound-file manager, the checks on its values, and the locator that finds
// moved files again.
#include "SoundFileMgrTestSupport.h"

#include "REVOBase.h"
#include "REVODatabase.h"
#include "SCueBlockingInfo.h"
#include "SErrorCodes.h"
#include "SLocator.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSeqTrackEdit.h"

#include <xercesc/dom/DOMNode.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// Checks the project file list from both sides: files opened through the manager are saved into
// XML documents held in memory, and lists written by hand are loaded from them. The fixture's
// Project() installs a document that Load() and the saves then work on, so it has to run before
// either. Loads are judged by the map from entry numbers to sound files and by the recorded user
// messages. The last tests call the locator directly with a scripted chooser. Because the locator
// keeps its chooser and last located file in statics, the fixture resets that state around each
// test.
constexpr uint32_t kDoc = SSoundFileFlags::kDocumentUsage;

// The element names of a node's element children, in order.
std::vector<std::string> ChildNames(xercesc::DOMNode* node)
{
    // Text nodes are skipped, so white space between elements can't disturb the comparisons. The
    // order is kept, which lets the tests pin the order in which elements are written.
    std::vector<std::string> names;
    for (xercesc::DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            names.push_back(SString(child->getNodeName()).ToUTF8());
    return names;
}

} // namespace

// Adds an in-memory project document and clean locator state to the manager fixture. Tests call
// Project() to set the document and then Load() to read it.
class SoundFileListTest : public SoundFileMgrFixture {
protected:
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        // The last located file is static and outlives a test. Left over, it could let LocateFile
        // find a file without asking, where a test expects a question or a failure.
        SLocatorBase::ResetLastLocatedFile();
    }
    void TearDown() override
    {
        // The chooser is registered by address and is a local of the test body, already destroyed
        // by now, so the static pointer must be cleared before anything else can use it.
        SLocatorBase::SetFileChooser(nullptr);
        SLocatorBase::ResetLastLocatedFile();
        m_pDocument.reset();
        SoundFileMgrFixture::TearDown();
    }

    // A project document with the given text inside its root.
    REVOBase& Project(const std::string& inside = "")
    {
        // The result is a reference to m_XML itself, not a new object. A second call destroys the
        // earlier document and rebinds every reference handed out before, so DOM nodes or values
        // still needed must be read first.
        const std::string text = "<Project>" + inside + "</Project>";
        m_pDocument = std::make_unique<REVODatabase>();
        EXPECT_TRUE(m_pDocument->ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
        m_XML = REVOBase(m_pDocument.get(), m_pDocument->GetDocumentRootNode());
        return m_XML;
    }
    bool Load(SSoundFileIndexMap& map, bool* changed = nullptr, const SRunModeInfo* runMode = nullptr)
    {
        // Dereferences m_pDocument, so Project() must have run. The 101 and kDoc match what the
        // document saves pass. A null runMode leaves messages enabled.
        return m_Mgr->LoadFilesFromXML(&m_XML, m_pDocument->GetDocumentRootNode(), ProjectFile(), map, changed, 101,
                                       kDoc, runMode);
    }
    // Its folder is what counts: moved.wav, placed in the same "projects" folder, is found through
    // it.
    SFileSpec ProjectFile() const { return File(m_Home.path() / "projects" / "score.seq"); }
    static std::vector<std::string> Names(const SSoundFileIndexMap& map)
    {
        // Keys come in the map's own iteration order, so comparing with this list checks the order
        // as well as the content.
        std::vector<std::string> names;
        for (const auto& entry : map)
            names.push_back(entry.first.ToUTF8());
        return names;
    }

    // Owns the document that m_XML points into. Whoever moves or replaces it must rebind m_XML
    // before the next use, as Project() does.
    std::unique_ptr<REVODatabase> m_pDocument;
    REVOBase m_XML;
};

// Saves a stretched cue with two layers, a plain file and a hit file, closes everything, and
// expects the load to rebuild the same keys, paths and stretch values.
TEST_F(SoundFileListTest, AStretchedLayeredCueAndPlainFilesRoundTrip)
{
    FileMessages messages;
    SStretchSettings stretch;
    // A tempo change of 1.05 is stored in thousandths, so it appears as 1050 in StretchRatio and
    // in GetLongTempoChange(). The pitch shift is stored unscaled, as -2.
    stretch.SetTempoChange(1.05f);
    stretch.SetPitchChange(-2);
    SSoundFile* cue = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(2, &cue, SSoundFileMgr::kLayersRequired, kDoc, stretch), kNoErr);
    ASSERT_EQ(cue->NumberOfChildLayers(), 2u);
    WriteTone(m_Home.path() / "mine" / "voice.wav", 1.0);
    WriteTone(m_Common / "Hit Files" / "used.wav", 0.2);
    WriteTone(m_Common / "Hit Files" / "idle.wav", 0.2);
    WriteTone(m_Home.path() / "mine" / "tempesto.wav", 0.2);
    SSoundFile *voice = nullptr, *usedHit = nullptr, *idleHit = nullptr, *tempesto = nullptr;
    const auto open = [&](const fs::path& path, uint32_t flags, SSoundFile** out) {
        // A failed ASSERT leaves only this lambda. The test itself would carry on with the output
        // pointer still null.
        ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(path), out, SSoundFileMgr::kLayersOptional, flags, SStretchSettings()),
                  kNoErr);
    };
    open(m_Home.path() / "mine" / "voice.wav", kDoc, &voice);
    open(m_Common / "Hit Files" / "used.wav", 0, &usedHit);
    open(m_Common / "Hit Files" / "idle.wav", 0, &idleHit);
    open(m_Home.path() / "mine" / "tempesto.wav", SSoundFileFlags::kExclusiveUsage, &tempesto);
    // Both hit files are opened with no usage flag. Only the one reported as used reaches the
    // saved list; idle.wav must stay out of it.
    messages.used.insert(usedHit);

    REVOBase& xml = Project();
    SSoundFileIndexMap saved;
    ASSERT_TRUE(m_Mgr->SaveFilesToXML(&xml, m_pDocument->GetDocumentRootNode(), saved, false, 101, kDoc));
    // Saving moves about inside the document but must leave the default node at the root, or the
    // relative "FileList/File" queries below would start from the wrong place.
    EXPECT_EQ(xml.GetDefaultNode(), m_pDocument->GetDocumentRootNode());
    // Top-level keys count the list entries from 1, and a layer adds its own number after a dot.
    // The suffix counts from 1 while the file vector counts from 0, so "1.2" is element [1].
    EXPECT_EQ(Names(saved), (std::vector<std::string>{"1", "1.1", "1.2", "2", "3"}));
    EXPECT_EQ(saved[SString(u"1.2")], (*cue->GetFileVector())[1].get());
    EXPECT_EQ(saved[SString(u"3")], usedHit);

    // Five keys but three elements: the two layers belong to the cue's entry and get no File
    // element of their own.
    ASSERT_EQ(xml.GetCountOf(SString(u"FileList/File")), 3u);
    std::vector<xercesc::DOMNode*> files;
    xml.Query(SString(u"FileList/File"));
    xml.GetQueryResults(files);
    // A cue is identified by its id and name and stores no path, so it can be found again wherever
    // the library lies. A plain file stores its path and file name instead.
    EXPECT_EQ(ChildNames(files[0]),
              (std::vector<std::string>{"CueID", "CueName", "StretchRatio", "PitchShift", "RequireLayers", "Length"}));
    EXPECT_EQ(ChildNames(files[1]), (std::vector<std::string>{"URL", "Filename", "Length"}));
    EXPECT_EQ(xml.GetValueString(SString(u"FileList/File[1]/CueID")).ToUTF8(), "2");
    EXPECT_EQ(xml.GetValueString(SString(u"FileList/File[1]/StretchRatio")).ToUTF8(), "1050");
    EXPECT_EQ(xml.GetValueString(SString(u"FileList/File[1]/PitchShift")).ToUTF8(), "-2");
    EXPECT_EQ(xml.GetValueString(SString(u"FileList/File[1]/RequireLayers")).ToUTF8(), "true");
    EXPECT_EQ(xml.GetValueString(SString(u"FileList/File[2]/URL")).ToUTF8(),
              (m_Home.path() / "mine" / "voice.wav").string());
    EXPECT_EQ(xml.GetValueString(SString(u"FileList/File[2]/Filename")).ToUTF8(), "voice.wav");
    EXPECT_NEAR(xml.GetValueDouble(SString(u"FileList/File[2]/Length")), 1.0, 1e-6);

    // The Tempesto project lists its own file alone.
    REVOBase& other = Project();
    SSoundFileIndexMap tempestoMap;
    // The usage flag selects the files: with kExclusiveUsage neither the document's files nor the
    // used hit file is listed, and numbering starts again at 1.
    ASSERT_TRUE(m_Mgr->SaveFilesToXML(&other, m_pDocument->GetDocumentRootNode(), tempestoMap, false, 101,
                                      SSoundFileFlags::kExclusiveUsage));
    EXPECT_EQ(Names(tempestoMap), std::vector<std::string>{"1"});
    EXPECT_EQ(tempestoMap.begin()->second, tempesto);

    // Read back after everything was closed: the same files, the cue with its stretch and layers.
    REVOBase& back = Project();
    // Saved anew because the Project() calls since the first save destroyed the document it was
    // written to.
    ASSERT_TRUE(m_Mgr->SaveFilesToXML(&back, m_pDocument->GetDocumentRootNode(), saved, false, 101, kDoc));
    // Copied as text now, since the next call empties the manager and the cue pointer must not be
    // used after that.
    const std::string cuePath = Path(cue);
    m_Mgr->CloseAllSoundFiles(0xFFFF, false, true);
    ASSERT_TRUE(m_Mgr->GetSoundFileVector().empty());
    SSoundFileIndexMap read;
    // Starts as true so that the check for false proves that the load wrote it.
    bool changed = true;
    ASSERT_TRUE(Load(read, &changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(m_Mgr->IsPlaceholderMode());
    EXPECT_EQ(Names(read), (std::vector<std::string>{"1", "1.1", "1.2", "2", "3"}));
    SSoundFile* reopened = read[SString(u"1")];
    ASSERT_TRUE(reopened && reopened->HasBlocking());
    EXPECT_EQ(Path(reopened), cuePath);
    EXPECT_EQ(reopened->GetLongTempoChange(), 1050);
    // The ratio read back from 1050 is expected as 1.05001, not 1.05. The two differ by 1e-5, ten
    // times the tolerance, so this check tells them apart.
    EXPECT_NEAR(reopened->GetTempoChange(), 1.05001f, 1e-6f);
    EXPECT_EQ(reopened->GetPitchChange(), -2);
    EXPECT_EQ(read[SString(u"1.2")], (*reopened->GetFileVector())[1].get());
    EXPECT_EQ(Path(read[SString(u"2")]), (m_Home.path() / "mine" / "voice.wav").string());
    EXPECT_TRUE(read[SString(u"3")]->IsHitFile());
    EXPECT_TRUE(m_Messages.keys.empty());
}

// A list with bad ids, stretch values, paths and lengths must still load completely, with one
// entry in the map for each File element.
TEST_F(SoundFileListTest, EntriesThatCannotBeOpenedBecomePlaceholdersOfTheirSavedLength)
{
    // A moved file lies beside the project now.
    WriteTone(m_Home.path() / "projects" / "moved.wav", 0.5);
    // Opening a pipe for reading blocks until a writer appears, and none ever does here. The
    // loader must therefore recognise it as no regular file before opening it.
    const fs::path fifo = m_Home.path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = "<File><CueID>%ID%</CueID><CueName>%NAME%</CueName>%MORE%<Length>7.5</Length></File>";
    const auto cueEntry = [&](const std::string& id, const std::string& name, const std::string& more) {
        std::string entry = file;
        // The counts 4, 6 and 6 are the lengths of the tokens %ID%, %NAME% and %MORE%, and must
        // change with them.
        entry.replace(entry.find("%ID%"), 4, id);
        entry.replace(entry.find("%NAME%"), 6, name);
        entry.replace(entry.find("%MORE%"), 6, more);
        return entry;
    };
    // The entries fail in different ways: an id that isn't found, one that is no number, stretch
    // ratios of 0 and 5000, a pitch shift of 12, and a ratio with no pitch shift and an empty
    // name. The plain files follow: one that can be found beside the project, a pipe, a web
    // address, a lost path and an empty element.
    Project("<FileList>" + cueEntry("99", "Gone", "") + cueEntry("abc", "Wordy", "") +
            cueEntry("1", "Crawl", "<StretchRatio>0</StretchRatio><PitchShift>0</PitchShift>") +
            cueEntry("1", "Racing", "<StretchRatio>5000</StretchRatio><PitchShift>0</PitchShift>") +
            cueEntry("1", "Squeak", "<StretchRatio>1000</StretchRatio><PitchShift>12</PitchShift>") +
            cueEntry("1", "", "<StretchRatio>1100</StretchRatio>") +
            "<File><URL>/nowhere/moved.wav</URL><Filename>moved.wav</Filename><Length>0.5</Length></File>"
            "<File><URL>" +
            fifo.string() +
            "</URL><Length>3</Length></File>"
            "<File><URL>http://127.0.0.1:9/x.wav</URL><Length>nan</Length></File>"
            "<File><URL>/nowhere/lost.wav</URL><Length>-4</Length></File>"
            "<File/></FileList>");
    SSoundFileIndexMap map;
    bool changed = false;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Load(map, &changed));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)); // the pipe was never opened
    EXPECT_TRUE(changed);

    // A null display means that the display name isn't checked for that row.
    struct Expected {
        const char* name;
        bool open;
        double length;
        const char* display;
    };
    // Saved lengths of nan and -4, and a missing length, all come out as 0. An empty cue name is
    // shown as "Unknown cue".
    const Expected expected[] = {
        {"1", false, 7.5, "Gone"},   {"2", false, 7.5, "Wordy"},  {"3", false, 7.5, "Crawl"},
        {"4", false, 7.5, "Racing"}, {"5", false, 7.5, "Squeak"}, {"6", false, 7.5, "Unknown cue"},
        {"7", true, 0.5, nullptr},   {"8", false, 3.0, nullptr},  {"9", false, 0.0, nullptr},
        {"10", false, 0.0, nullptr}, {"11", false, 0.0, nullptr},
    };
    // Failed entries keep their place, so the keys after them don't shift: moved.wav is still "7"
    // after six failed cues.
    ASSERT_EQ(map.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // Indexing with an absent key would insert a null pointer, which the next line catches.
        SSoundFile* entry = map[SString::FromUTF8(e.name)];
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->IsFileOpen(), e.open);
        EXPECT_NEAR(entry->GetFileLength().GetDoubleValue(), e.length, 1e-3);
        EXPECT_FALSE(entry->HasBlocking());
        if (e.display) {
            EXPECT_EQ(entry->GetDisplayName().ToUTF8(), e.display);
        }
    }
    EXPECT_EQ(Path(map[SString(u"7")]), (m_Home.path() / "projects" / "moved.wav").string());
    EXPECT_EQ(Path(map[SString(u"8")]), fifo.string()); // kept, so that saving again keeps it
    // One message lists what is missing, in the list's order (an entry without a path names nothing).
    EXPECT_EQ(m_Messages.keys,
              std::vector<std::string>{"PR_MISSING_FILES|The cue \"Gone\" (99)\r\nThe cue \"Wordy\" (abc)\r\n"
                                       "The cue \"Crawl\" (1)\r\nThe cue \"Racing\" (1)\r\nThe cue \"Squeak\" (1)\r\n"
                                       "The cue \"Unknown cue\" (1)\r\n" +
                                       fifo.string() + "\r\nhttp://127.0.0.1:9/x.wav\r\n/nowhere/lost.wav|"});

    // Saved again, a missing cue with a usable id stays a cue; what had no usable id becomes a plain entry.
    REVODatabase* read = m_pDocument.release();
    std::unique_ptr<REVODatabase> keep(read);
    REVOBase& resaved = Project();
    SSoundFileIndexMap written;
    ASSERT_TRUE(m_Mgr->SaveFilesToXML(&resaved, m_pDocument->GetDocumentRootNode(), written, false, 101, kDoc));
    std::vector<xercesc::DOMNode*> files;
    resaved.Query(SString(u"FileList/File"));
    resaved.GetQueryResults(files);
    ASSERT_EQ(files.size(), std::size(expected));
    EXPECT_EQ(ChildNames(files[0]), (std::vector<std::string>{"CueID", "CueName", "Length"}));
    EXPECT_EQ(resaved.GetValueString(SString(u"FileList/File[1]/CueID")).ToUTF8(), "99");
    EXPECT_EQ(resaved.GetValueString(SString(u"FileList/File[1]/CueName")).ToUTF8(), "Gone");
    // The stretch ratio of 0 made this entry a placeholder, but its id 1 is usable, so it is
    // written as a cue again. "abc" is not, so the second entry gets a URL and Filename instead.
    EXPECT_EQ(resaved.GetValueString(SString(u"FileList/File[3]/CueID")).ToUTF8(), "1");
    EXPECT_EQ(ChildNames(files[1]), (std::vector<std::string>{"URL", "Filename", "Length"}));

    // With blocking interface suspended the same list reads without a word.
    m_pDocument = std::move(keep);
    m_XML = REVOBase(m_pDocument.get(), m_pDocument->GetDocumentRootNode());
    // After this the pointers in map must not be followed; only its size is used below.
    m_Mgr->CloseAllSoundFiles(0xFFFF, false, true);
    m_Messages.keys.clear();
    SRunModeInfo quiet;
    quiet.SetSuspendBlockingUI(true);
    SSoundFileIndexMap again;
    ASSERT_TRUE(Load(again, nullptr, &quiet));
    // Only the message is suppressed: the placeholders are still made, so the count stays the
    // same.
    EXPECT_EQ(again.size(), map.size());
    EXPECT_TRUE(m_Messages.keys.empty());
}

// A registered file follows its file on disk when a project's list is read again (the bin, or another
// document, keeps it registered meanwhile): gone, it is a placeholder told of by name; back, it opens.
TEST_F(SoundFileListTest, ARegisteredFileFollowsItsFileOnDiskAtEachRead)
{
    const fs::path wav = m_Home.path() / "mine" / "voice.wav";
    WriteTone(wav, 1.5);
    Project("<FileList><File><URL>" + wav.string() +
            "</URL><Filename>voice.wav</Filename><Length>1.5</Length></File>"
            "</FileList>");
    SSoundFileIndexMap first;
    ASSERT_TRUE(Load(first));
    SSoundFile* file = first[SString(u"1")];
    ASSERT_TRUE(file && file->IsFileOpen());

    // The order of the steps matters: the file is first removed, then written again at the same
    // length, so the second step starts from a placeholder.
    struct Step {
        bool there;
        std::vector<std::string> messages;
    };
    const Step steps[] = {
        {false, {"PR_MISSING_FILES|" + wav.string() + "|"}},
        {true, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.there ? "back" : "gone");
        if (step.there)
            WriteTone(wav, 1.5);
        else
            fs::remove(wav);
        // Messages pile up across loads, and the check below compares the whole list.
        m_Messages.keys.clear();
        SSoundFileIndexMap map;
        ASSERT_TRUE(Load(map));
        // Nothing closes the file between loads, so the same object must turn into a placeholder
        // and back. Pointers held elsewhere thus stay usable.
        ASSERT_EQ(map[SString(u"1")], file) << "the one registered file";
        EXPECT_EQ(file->IsFileOpen(), step.there);
        EXPECT_NEAR(file->GetFileLength().GetDoubleValue(), 1.5, 1e-3);
        // Each change has to replace the track's element, not append another, and the length stays
        // 1.5 even while the file is gone.
        ASSERT_EQ(file->GetTrack()->GetNumElements(), 1u);
        EXPECT_NEAR(file->GetTrack()->GetElement(0)->GetDuration().GetDoubleValue(), 1.5, 1e-3);
        EXPECT_EQ(m_Messages.keys, step.messages);
    }
}

// One missing cue alone is told of as a cue; a long list names its first entries and counts the rest.
TEST_F(SoundFileListTest, OneMissingCueIsToldAsACueAndALongListIsCut)
{
    Project("<FileList><File><CueID>77</CueID><CueName>Gone</CueName><Length>3</Length></File></FileList>");
    SSoundFileIndexMap map;
    ASSERT_TRUE(Load(map));
    // A lone cue has its own message key, with name and id as separate arguments, instead of the
    // list text used for several files.
    EXPECT_EQ(m_Messages.keys, std::vector<std::string>{"PR_MISSING_CUE|Gone|77"});

    std::string many;
    // Fifteen entries exceed the limit: twelve are named and the other three are only counted.
    for (int i = 1; i <= 15; ++i)
        many += "<File><URL>/nowhere/" + std::to_string(i) + ".wav</URL><Length>1</Length></File>";
    Project("<FileList>" + many + "</FileList>");
    m_Messages.keys.clear();
    ASSERT_TRUE(Load(map));
    ASSERT_EQ(m_Messages.keys.size(), 1u);
    const std::string& text = m_Messages.keys[0];
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("PR_MISSING_FILES|/nowhere/1.wav\r\n/nowhere/2.wav\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("/nowhere/12.wav\r\n... and 3 more|"), std::string::npos) << text;
    EXPECT_EQ(text.find("/nowhere/13.wav"), std::string::npos) << text;
}

// An empty list is a valid project without files, while a document with no FileList is a failed
// load that must not switch on placeholder mode. Saving without a document fails as well.
TEST_F(SoundFileListTest, AnEmptyListReadsAsTrueAndAMissingOneAsFalse)
{
    SSoundFileIndexMap map;
    Project("<FileList/>");
    EXPECT_TRUE(Load(map));
    EXPECT_TRUE(map.empty());
    Project("<Other/>");
    EXPECT_FALSE(Load(map));
    EXPECT_FALSE(m_Mgr->IsPlaceholderMode());
    EXPECT_FALSE(m_Mgr->SaveFilesToXML(nullptr, nullptr, map, false, 101, kDoc));
}

// ---------------------------------------------------------------------------------------------------------
// The locator

TEST_F(SoundFileListTest, LocateFileLooksBesideTheHintThenWhereTheUserLastFoundAFile)
{
    ScriptedChooser chooser;
    const fs::path found = m_Home.path() / "found";
    WriteTone(found / "a.wav", 0.1);
    WriteTone(found / "b.wav", 0.1);
    SFileSpec missing = File(m_Home.path() / "old" / "a.wav");
    SResult result;

    // Nobody to ask: not found, with the reason.
    EXPECT_EQ(SLocator().LocateFile(missing, ProjectFile(), nullptr, nullptr, &result), kFileNotFoundErr);
    EXPECT_EQ(result.GetCode(), SLocatorBase::kReasonChooserNotAllowed);

    SLocatorBase::SetFileChooser(&chooser);
    chooser.answer = File(found / "a.wav");
    bool moved = false;
    // On success the locator overwrites the path passed in, and moved tells the caller that it
    // changed.
    ASSERT_EQ(SLocator().LocateFile(missing, ProjectFile(), &moved, nullptr, nullptr), kNoErr);
    EXPECT_TRUE(moved);
    EXPECT_EQ(missing.GetPath().ToUTF8(), (found / "a.wav").string());
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Where is \"a.wav\"?"});

    // The next missing file of that folder is found there without a question; an existing one stays.
    SFileSpec second = File(m_Home.path() / "old" / "b.wav");
    // Each call uses a new SLocator, so the folder remembered from a.wav can't live in the object;
    // it comes from the static last located file.
    ASSERT_EQ(SLocator().LocateFile(second, ProjectFile(), &moved, nullptr, nullptr), kNoErr);
    EXPECT_TRUE(moved);
    EXPECT_EQ(second.GetPath().ToUTF8(), (found / "b.wav").string());
    // The path now points to the existing file, so moved has to be reset from true to false.
    ASSERT_EQ(SLocator().LocateFile(second, ProjectFile(), &moved, nullptr, nullptr), kNoErr);
    EXPECT_FALSE(moved);
    EXPECT_EQ(chooser.titles.size(), 1u);

    // Suspended interface: no question; a cancelled chooser: not found, the path as it was.
    SFileSpec third = File(m_Home.path() / "old" / "c.wav");
    SRunModeInfo quiet;
    quiet.SetSuspendBlockingUI(true);
    // No c.wav exists in the found folder either, so only the user could help, and the suspended
    // interface rules that out even with a chooser registered.
    EXPECT_EQ(SLocator().LocateFile(third, ProjectFile(), &moved, &quiet, &result), kFileNotFoundErr);
    EXPECT_EQ(chooser.titles.size(), 1u);
    // An empty file spec stands for a cancelled dialog. LocateFile reports that as not found,
    // whereas ResolveAndLocateSoundFile below returns kUserCanceledErr.
    chooser.answer = SFileSpec();
    EXPECT_EQ(SLocator().LocateFile(third, ProjectFile(), &moved, nullptr, nullptr), kFileNotFoundErr);
    EXPECT_FALSE(moved);
    EXPECT_EQ(third.GetPath().ToUTF8(), (m_Home.path() / "old" / "c.wav").string());
}

// The second argument decides whether the library may be consulted. The same lost path is resolved
// with it, then without it, to separate the library step from the user step.
TEST_F(SoundFileListTest, StoredReferencesResolveByPathThenLibraryThenTheUser)
{
    ScriptedChooser chooser;
    SFileSpec result;
    bool changed = true;
    const SFileSpec inPlace = File(SoundFiles() / "Cue2.wav");
    EXPECT_EQ(SLocator().ResolveAndLocateSoundFile(inPlace, true, &changed, result), kNoErr);
    EXPECT_EQ(result, inPlace);
    EXPECT_FALSE(changed);

    // A library cue's file whose old volume is gone is found through the library.
    const SFileSpec moved = File(fs::path("/Volumes/Gone/Audio") / "Cue1.kds");
    // The stored folder doesn't exist, but the library holds a file named Cue1.kds, so the result
    // points there and changed is set.
    EXPECT_EQ(SLocator().ResolveAndLocateSoundFile(moved, true, &changed, result), kNoErr);
    EXPECT_EQ(result.GetPath().ToUTF8(), (SoundFiles() / "Cue1.kds").string());
    EXPECT_TRUE(changed);

    // Without the library only the user can help; without a chooser nobody can.
    EXPECT_EQ(SLocator().ResolveAndLocateSoundFile(moved, false, &changed, result), kFileNotFoundErr);
    SLocatorBase::SetFileChooser(&chooser);
    // The chooser has been given no answer yet, which counts as a cancel.
    EXPECT_EQ(SLocator().ResolveAndLocateSoundFile(moved, false, &changed, result), kUserCanceledErr);
    // result still held the library path from the earlier call, so a cancel must not leave a
    // usable old path behind.
    EXPECT_FALSE(result.IsValid() && !result.GetPath().IsEmpty());
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Locate:  Cue1.kds"});
    // The user's choice is taken as it is, even though its name and extension differ from the
    // Cue1.kds asked for.
    chooser.answer = File(SoundFiles() / "Cue3.wav");
    EXPECT_EQ(SLocator().ResolveAndLocateSoundFile(moved, false, &changed, result), kNoErr);
    EXPECT_EQ(result.GetPath().ToUTF8(), (SoundFiles() / "Cue3.wav").string());
    EXPECT_TRUE(changed);
}
