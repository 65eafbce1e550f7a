/*
 * Exercises SLibraryBlocking on small XML documents: lookup and listing, copying cues between
 * documents, creating and deleting cues, saving, and the strip before a release. Each test builds
 * its own state, usually by writing XML text to a temporary folder and opening it from there. The
 * cue objects handed back are views onto nodes of the open document, so an edit made through one
 * shows up in later lookups and saves. Results are checked through the API, by XPath queries, or
 * on the saved bytes.
 */
#include "LibraryBlockingTestSupport.h"
#include "SCueBlockingInfo.h"
#include "SDataBlock.h"
#include "SLibraryBlocking.h"
#include "TestSupport.h"

#include <xercesc/dom/DOMElement.hpp>

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

// The names run Zephyr, Second, Alder in the document, so document order and name order give
// different lists. Id 7 occurs twice, and cue 9 has no Blocking element at all, unlike the second
// cue 7, whose Blocking is merely empty.
const char* const kTwoCues = R"(<Libraries>
  <Library name="Strings">
    <Cue UID="7" GUID="aaaaaaaa-0000-0000-0000-000000000007" name="Zephyr">
      <Blocking v="2" bpm="90.0000000000"><B n="A" SD="0.0000000000" LD="2.0000000000"/></Blocking>
      <AudioFiles><AudioFile relative="Yes" Name="Zephyr" Layer="0">audio/Zephyr.wav</AudioFile></AudioFiles>
    </Cue>
    <Cue UID="7" name="Second with the same id"><Blocking v="2"/></Cue>
    <Cue UID="9" name="Alder"/>
  </Library>
</Libraries>
)";

class LibraryBlockingTest : public ::testing::Test {
protected:
    // Writes the text as a block file in the test's folder and opens it.
    std::unique_ptr<SLibraryBlocking> OpenText(const std::string& xml, const std::string& name = "lib.pwx")
    {
        WriteText(m_Dir / name, xml);
        const SFileSpec file = Spec(m_Dir / name);
        auto blocking = std::make_unique<SLibraryBlocking>(&file);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // After a failed open the caller still gets the object.
        EXPECT_TRUE(blocking->Open(&file));
        return blocking;
    }

    ScopedTempDir m_Dir;
    // Output buffer for GetSoundFiles.
    std::vector<SCueAudioFileInfo> m_Files;
};

TEST_F(LibraryBlockingTest, LooksCuesUpByIdAndListsThemInDocumentOrderOrByName)
{
    auto library = OpenText(kTwoCues);
    EXPECT_EQ(U8(library->GetLibraryName()), "Strings");

    auto first = library->GetBlocking(7);
    ASSERT_TRUE(first);
    EXPECT_EQ(U8(first->GetName()), "Zephyr"); // the first of two with that id
    auto bare = library->GetBlocking(9);
    ASSERT_TRUE(bare); // found even without a "Blocking"
    EXPECT_FALSE(bare->HasBlocking());
    EXPECT_FALSE(library->GetBlocking(8));

    // The second argument chooses the order: false keeps document order, so Alder is at index 2;
    // true sorts by name, so Alder moves to index 0.
    pvector<SCueBlockingInfo> inOrder(true, false);
    ASSERT_EQ(library->GetBlocking(inOrder), 3);
    EXPECT_EQ(U8(inOrder[2]->GetName()), "Alder");
    pvector<SCueBlockingInfo> byName(true, true);
    ASSERT_EQ(library->GetBlocking(byName), 3);
    EXPECT_EQ(U8(byName[0]->GetName()), "Alder");
    EXPECT_EQ(U8(byName[2]->GetName()), "Zephyr");

    // A file without cues empties the vector.
    auto empty = OpenText("<Libraries><Library/></Libraries>", "empty.pwx");
    // inOrder still holds the three cues from above, so a size of 0 proves that the call clears
    // old entries.
    EXPECT_EQ(empty->GetBlocking(inOrder), 0);
    EXPECT_EQ(inOrder.size(), 0u);
}

TEST_F(LibraryBlockingTest, OpenWithoutFileGivesAnEmptyDocumentThatTakesCopiedCues)
{
    auto source = OpenText(kTwoCues);
    SLibraryBlocking scratch;
    ASSERT_TRUE(scratch.Open());
    EXPECT_EQ(U8(SString(scratch.GetDocumentRootNode()->getNodeName())), "Libraries");
    EXPECT_FALSE(scratch.Exists(SString(u"/Libraries/*")));
    EXPECT_FALSE(scratch.SetLibraryName(SString(u"x"))); // no library element, none created

    auto cue = source->GetBlocking(7);
    // AddBlocking creates the Library element that was absent a moment ago, which is why the cue
    // is then found under /Libraries/Library.
    auto copy = scratch.AddBlocking(*cue);
    ASSERT_TRUE(copy && copy->GetDefaultNode());
    EXPECT_EQ(U8(copy->GetID()), "7");
    EXPECT_EQ(U8(copy->GetGUID()), "aaaaaaaa-0000-0000-0000-000000000007");
    EXPECT_EQ(copy->GetNumBlocks(), 1u);
    EXPECT_EQ(scratch.GetCountOf(SString(u"/Libraries/Library/Cue")), 1u);
    // Changing the copy leaves the source alone.
    copy->SetName(SString(u"Changed"));
    EXPECT_EQ(U8(source->GetBlocking(7)->GetName()), "Zephyr");

    // A file that is given but missing, or damaged, is not replaced by an empty document.
    const SFileSpec missing = Spec(m_Dir / "missing.pwx");
    SLibraryBlocking absent(&missing);
    EXPECT_FALSE(absent.Open(&missing));
    WriteText(m_Dir / "bad.pwx", "<Libraries><Library>");
    const SFileSpec bad = Spec(m_Dir / "bad.pwx");
    SLibraryBlocking damaged(&bad);
    // Must come before Open, which is where the unclosed elements make the load fail.
    damaged.SetShowLoadErrors(false);
    EXPECT_FALSE(damaged.Open(&bad));
    EXPECT_FALSE(damaged.GetBlocking(7));
}

TEST_F(LibraryBlockingTest, NewCuesGoAfterTheExistingOnesAndCanBeDeleted)
{
    auto library = OpenText(kTwoCues);
    EXPECT_FALSE(library->CreateBlocking(false));
    auto cue = library->CreateBlocking(true);
    ASSERT_TRUE(cue);
    EXPECT_EQ(U8(cue->GetID()), "0");
    EXPECT_EQ(cue->GetGUID().Length(), 36u);
    EXPECT_TRUE(cue->Exists(SString(u"Blocking")));
    pvector<SCueBlockingInfo> all(true, false);
    ASSERT_EQ(library->GetBlocking(all), 4);
    // The same DOM node, not an equal copy: the listing and the created cue refer to one element.
    EXPECT_EQ(all[3]->GetDefaultNode(), cue->GetDefaultNode());

    // all[0] is the first cue with id 7. Once it is gone, the lookup for 7 falls through to the
    // second.
    EXPECT_TRUE(library->DeleteBlocking(*all[0]));
    EXPECT_EQ(U8(library->GetBlocking(7)->GetName()), "Second with the same id");
    EXPECT_TRUE(library->SetLibraryName(SString(u"Brass")));
    EXPECT_EQ(U8(library->GetLibraryName()), "Brass");
}

TEST_F(LibraryBlockingTest, SavingElsewhereRebasesAudioPathsAndSavingInPlaceKeepsThem)
{
    WriteTone(m_Dir / "audio" / "Zephyr.wav", 0.1);
    auto library = OpenText(kTwoCues);
    const SString audio = SString::FromUTF8((m_Dir / "audio" / "Zephyr.wav").string());
    ASSERT_EQ(library->GetBlocking(7)->GetSoundFiles(m_Files), 1);
    // A relative path is resolved against the folder of the block file, here m_Dir.
    EXPECT_EQ(m_Files[0].m_File.GetPath(), audio);

    // In place: the stored text stays relative.
    ASSERT_TRUE(library->Save(nullptr, false));
    // The enclosing angle brackets matter: an absolute path ending in audio/Zephyr.wav would not
    // match.
    EXPECT_NE(ReadFileBytes(m_Dir / "lib.pwx").find(">audio/Zephyr.wav<"), std::string::npos);

    // Into another folder: the path is rewritten so that it still names the same file.
    std::filesystem::create_directories(m_Dir / "release");
    const SFileSpec moved = Spec(m_Dir / "release" / "lib.pwx");
    ASSERT_TRUE(library->Save(&moved, false));
    const std::string saved = ReadFileBytes(m_Dir / "release" / "lib.pwx");
    // The document has one AudioFile and it started as "Yes", so this shows that the stored path
    // became absolute.
    EXPECT_NE(saved.find("relative=\"No\""), std::string::npos);
    SLibraryBlocking reopened(&moved);
    ASSERT_TRUE(reopened.Open(&moved));
    ASSERT_EQ(reopened.GetBlocking(7)->GetSoundFiles(m_Files), 1);
    EXPECT_EQ(m_Files[0].m_File.GetPath(), audio);
}

TEST_F(LibraryBlockingTest, ReleaseStripsAuthoringDataAndIsIdempotent)
{
    auto library = OpenText(R"(<Libraries><Library name="L">
      <Cue UID="1" GUID="g" name="One"><Notes>n</Notes><PreviewStartBlock>2</PreviewStartBlock>
        <PreviewLength>3.5</PreviewLength>
        <Blocking v="2" bpm="100" beatsperbar="4" baranchor="0.5" beatsperblock="8" slop="3">
          <B n="A" SD="0" LD="2"><C>1</C><CA B="1">1</CA></B></Blocking>
        <Mixes><Mix name="Full"><V>1.00</V></Mix></Mixes>
        <AudioFiles><AudioFile relative="No" Name="x" Layer="0">/x.wav</AudioFile></AudioFiles></Cue>
    </Library></Libraries>)");
    ASSERT_TRUE(library->PrepareLibraryForRelease());
    SDataBlock first;
    ASSERT_TRUE(library->ExportXMLString(first));
    // The library's name goes while the cues keep theirs, and CA goes while its sibling C stays.
    for (const char16_t* gone : {u"//AudioFiles", u"//Notes", u"//PreviewStartBlock", u"//PreviewLength", u"//CA",
                                 u"//@GUID", u"//@bpm", u"//@beatsperbar", u"//@baranchor", u"//Library/@name"})
        EXPECT_FALSE(library->Exists(SString(gone))) << U8(SString(gone));
    for (const char16_t* kept : {u"//Cue/@UID", u"//Cue/@name", u"//Blocking/@v", u"//Blocking/@beatsperblock",
                                 u"//Blocking/@slop", u"//B/C", u"//Mixes/Mix/V"})
        EXPECT_TRUE(library->Exists(SString(kept))) << U8(SString(kept));

    ASSERT_TRUE(library->PrepareLibraryForRelease());
    SDataBlock second;
    ASSERT_TRUE(library->ExportXMLString(second));
    // Built from pointer and size, so the comparison covers every byte and needs no terminating
    // zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.GetPtr()), first.GetSize()),
              std::string(reinterpret_cast<const char*>(second.GetPtr()), second.GetSize()));
}

} // namespace
