// Hit files: names with anchors, the collection's lookups and defaults, the
// manager's scan of the hit-file folder with its menus, hit files opened as
// sound files, and importing the user's files into the bin.
#include "SoundFileMgrTestSupport.h"

#include "SHitFileInfo.h"
#include "SMediaController.h"
#include "SSeqElementBlock.h"
#include "SSeqTrackEdit.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

// The paths under /h and /hits are not created by the tests, so titles, categories and anchors
// there must come from the path text alone.
SFileSpec HitSpec(const std::string& path)
{
    return SFileSpec(SString::FromUTF8(path));
}

// Reduces menu items to their texts, in order, so that a whole menu is compared at once and
// printed when it differs.
std::vector<std::string> Texts(const std::vector<SMenuItemInfo>& items)
{
    std::vector<std::string> texts;
    for (const SMenuItemInfo& item : items)
        texts.push_back(item.m_Text.ToUTF8());
    return texts;
}

// Opens the protected defaults to the tests.
class Collection : public SHitFileCollection {
public:
    using SHitFileCollection::GetDefaultHitFileInfo;
    using SHitFileCollection::GetDefaultHitFileSet;
};

} // namespace

TEST(HitFileInfoTest, NamesGiveTitleAndAnchor)
{
    struct Case {
        const char* name;
        const char* title;
        double anchor;
    };
    // The number in brackets is the anchor in milliseconds, so 250 becomes 0.25 s and 1500 becomes
    // 1.5 s. The bracket part is dropped from the title even when its content is not a number; the
    // anchor is then 0. The category is the name of the folder that holds the file.
    const Case cases[] = {
        {"Boom [250].wav", "Boom", 0.25},
        {"Boom    [250].wav", "Boom", 0.25}, // spaces before "["
        {"Boom [250.wav", "Boom", 0.25},     // no "]"
        {"Boom.wav", "Boom", 0.0},
        {"Boom [abc].wav", "Boom", 0.0}, // not a number
        {"Big Riser [1500].aiff", "Big Riser", 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SHitFileInfo info(HitSpec(std::string("/hits/Risers/") + c.name));
        EXPECT_EQ(info.GetTitle().ToUTF8(), c.title);
        EXPECT_NEAR(info.GetAnchorTime().GetDoubleValue(), c.anchor, 1e-9);
        EXPECT_EQ(info.GetSubDirectoryName().ToUTF8(), "Risers");
    }
    // Braces are needed here: with parentheses the line would declare a function. An invalid file
    // gives an empty record.
    const SHitFileInfo none{SFileSpec()};
    EXPECT_TRUE(none.GetTitle().IsEmpty());
    EXPECT_FALSE(none.GetFile().IsValid());
}

TEST(HitFileCollectionTest, FilesAreKeptOncePerTitleAndOrderedByCategoryAndTitle)
{
    // The collection starts empty so that the failing answers are checked first, including the
    // default set, which is null while there is no category.
    Collection hits;
    SHitFileInfo info;
    // An empty collection answers every lookup with false.
    EXPECT_FALSE(hits.GetHitFileInfo(HitSpec("/h/Booms/Boom.wav"), info));
    EXPECT_FALSE(hits.GetHitFileInfo(SString(), SString(), info));
    EXPECT_FALSE(hits.GetHitFileInfo(SString(u"Booms"), SString(u"Boom"), info));
    EXPECT_FALSE(hits.GetNextHitFileInfo(HitSpec("/h/Booms/Boom.wav"), info));
    EXPECT_EQ(hits.GetDefaultHitFileSet(), nullptr);
    EXPECT_FALSE(hits.AddHitFile(SFileSpec()));

    // True means that the title is present afterwards, not that a record was added. The three
    // calls for Thud leave one record, the first, so Booms ends up with two titles, Thud and Boom.
    EXPECT_TRUE(hits.AddHitFile(HitSpec("/h/Booms/Thud [300].wav")));
    EXPECT_TRUE(hits.AddHitFile(HitSpec("/h/Booms/Thud [300].wav"))); // the same file again
    EXPECT_TRUE(hits.AddHitFile(HitSpec("/h/Booms/Thud.aif")));       // the same title: not added
    EXPECT_TRUE(hits.AddHitFile(HitSpec("/h/Booms/Boom.wav")));
    EXPECT_TRUE(hits.AddHitFile(HitSpec("/h/Air/Whoosh.wav")));
    ASSERT_NE(hits.GetHitFileSet(SString(u"Booms")), nullptr);
    EXPECT_EQ(hits.GetHitFileSet(SString(u"Booms"))->size(), 2u);
    // This lookup has no fallback: an empty or unknown category gives null, unlike GetHitFileInfo,
    // which goes on to a default.
    EXPECT_EQ(hits.GetHitFileSet(SString()), nullptr);
    EXPECT_EQ(hits.GetHitFileSet(SString(u"Cymbal Swells")), nullptr);

    // The old entry must be gone afterwards, so the call replaces the list and does not append to
    // it. Air comes first although it was added last.
    std::vector<SString> names{SString(u"stale")};
    hits.GetSubDirectoryNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].ToUTF8(), "Air");
    EXPECT_EQ(names[1].ToUTF8(), "Booms");

    ASSERT_TRUE(hits.GetHitFileInfo(HitSpec("/h/Booms/Thud [300].wav"), info));
    EXPECT_NEAR(info.GetAnchorTime().GetDoubleValue(), 0.3, 1e-9);
    EXPECT_FALSE(hits.GetHitFileInfo(HitSpec("/h/Booms/Thud.aif"), info)); // lost to the first file of its title

    // Next: within a category by title, then the next category, wrapping round.
    const std::pair<const char*, const char*> next[] = {
        {"/h/Air/Whoosh.wav", "/h/Booms/Boom.wav"},
        {"/h/Booms/Boom.wav", "/h/Booms/Thud [300].wav"},
        {"/h/Booms/Thud [300].wav", "/h/Air/Whoosh.wav"},
    };
    // The three steps form a closed ring. Boom comes before Thud by title although it was added
    // later, and the last title of Booms leads back to Air.
    for (const auto& [from, to] : next) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(hits.GetNextHitFileInfo(HitSpec(from), info));
        EXPECT_EQ(info.GetFile(), HitSpec(to));
    }
    // A set the collection does not hold has no successor. For its own sets the order wraps, so
    // Booms, the last category, is followed by Air, and the pointers compared show that it is the
    // stored set and not a copy.
    const SHitFileSet foreign;
    EXPECT_EQ(hits.GetNextFileFileSet(&foreign), nullptr);
    EXPECT_EQ(hits.GetNextFileFileSet(hits.GetHitFileSet(SString(u"Booms"))), hits.GetHitFileSet(SString(u"Air")));
}

TEST(HitFileCollectionTest, LookupsFallBackOnTheCymbalSwells)
{
    Collection hits;
    // Whoosh is added before Breeze, so a default of Breeze shows that title order decides and not
    // the order of adding.
    hits.AddHitFile(HitSpec("/h/Air/Whoosh.wav"));
    hits.AddHitFile(HitSpec("/h/Air/Breeze.wav"));
    SHitFileInfo info;
    // Without "Cymbal Swells" the first category is the default, its first title the default record.
    ASSERT_TRUE(hits.GetHitFileInfo(SString(), SString(), info));
    EXPECT_EQ(info.GetTitle().ToUTF8(), "Breeze");

    // Swell 2 is added first and Another sorts first, so neither order explains the choice of
    // Cymbal Swell 1; it is preferred by its title.
    hits.AddHitFile(HitSpec("/h/Cymbal Swells/Cymbal Swell 2.wav"));
    hits.AddHitFile(HitSpec("/h/Cymbal Swells/Cymbal Swell 1 [800].wav"));
    hits.AddHitFile(HitSpec("/h/Cymbal Swells/Another.wav"));
    struct Case {
        const char16_t* folder;
        const char16_t* title;
        const char* expected;
    };
    // The search narrows in steps: the exact title, then the default of the named category, then
    // the default of the whole collection. The title counts only inside its own category, so
    // Whoosh without a category does not find the one in Air.
    const Case cases[] = {
        {u"Air", u"Whoosh", "Whoosh"},                    // found
        {u"Air", u"Missing", "Breeze"},                   // the category's first title
        {u"Cymbal Swells", u"Missing", "Cymbal Swell 1"}, // the category's preferred title
        {u"", u"Whoosh", "Cymbal Swell 1"},               // no category: the default record
        {u"Nowhere", u"Whoosh", "Cymbal Swell 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(hits.GetHitFileInfo(SString(c.folder), SString(c.title), info));
        EXPECT_EQ(info.GetTitle().ToUTF8(), c.expected);
    }
    // Air still sorts before Cymbal Swells, so the default has moved from the first category to
    // the preferred one.
    EXPECT_EQ(hits.GetDefaultHitFileSet(), hits.GetHitFileSet(SString(u"Cymbal Swells")));
    // A file the collection does not know continues at the default record.
    ASSERT_TRUE(hits.GetNextHitFileInfo(HitSpec("/h/Air/Unknown.wav"), info));
    EXPECT_EQ(info.GetTitle().ToUTF8(), "Cymbal Swell 1");
    // The 0.8 s come from the [800] in the file name, so the whole record was filled in and not
    // just its title.
    EXPECT_NEAR(info.GetAnchorTime().GetDoubleValue(), 0.8, 1e-9);
}

// Adds the place of the hit-file folder to the sound-file manager's fixture; each test fills or
// removes that folder before its first query.
class HitFileLibraryTest : public SoundFileMgrFixture {
protected:
    std::filesystem::path Hits() const { return m_Common / "Hit Files"; }
};

TEST_F(HitFileLibraryTest, TheFolderIsScannedOnceAndAnswersTheMenus)
{
    // Only the name and place of a file matter to the scan, so plain text is enough for most of
    // them. The ending is matched whatever its case, as .WAVE shows. Deep lies inside Booms but
    // becomes a category of its own, while Booms itself holds only an .mp3 and is left out.
    WriteTone(Hits() / "Cymbal Swells" / "Cymbal Swell 1 [1200].wav", 2.0);
    WriteText(Hits() / "Cymbal Swells" / "Big Swell.WAVE", "not opened by the scan");
    WriteText(Hits() / "Booms" / "Boom.mp3", "not a hit-file kind");
    WriteText(Hits() / "Booms" / "Deep" / "Sub [90].aiff", "");

    EXPECT_FALSE(m_Mgr->IsHitFileInfoLoaded());
    // The vector starts with three blank items to show that the query clears it. This first query
    // also triggers the scan, which is why the loaded flag changes between the two checks.
    std::vector<SMenuItemInfo> items(3);
    m_Mgr->GetHitFileFolderMenuItems(items);
    EXPECT_TRUE(m_Mgr->IsHitFileInfoLoaded());
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"Cymbal Swells", "Deep"}));
    m_Mgr->GetHitFilesMenuItems(SString(u"Cymbal Swells"), items);
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"Big Swell", "Cymbal Swell 1"}));
    m_Mgr->GetHitFilesMenuItems(SString(u"Booms"), items);
    // The vector still held the two swells, so a category without hit files must empty the list as
    // well.
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(m_Mgr->IsHitFilesAvailable());

    // Later queries do not scan again; an explicit scan sees the new file.
    WriteTone(Hits() / "Air" / "Whoosh.wav", 0.5);
    // Whoosh.wav was written after the scan, so it stays unknown until LoadHitFileInfo reads the
    // folder again.
    SHitFileInfo info;
    EXPECT_FALSE(m_Mgr->GetHitFileInfo(File(Hits() / "Air" / "Whoosh.wav"), info));
    m_Mgr->LoadHitFileInfo();
    ASSERT_TRUE(m_Mgr->GetHitFileInfo(File(Hits() / "Air" / "Whoosh.wav"), info));
    EXPECT_EQ(info.GetSubDirectoryName().ToUTF8(), "Air");
    ASSERT_TRUE(m_Mgr->GetHitFileInfo(SString(), SString(), info));
    EXPECT_EQ(info.GetTitle().ToUTF8(), "Cymbal Swell 1");
    // Big Swell sorts before Cymbal Swell 1, which is therefore the last title of its category.
    // The next category by name is Deep, whose first title is Sub.
    ASSERT_TRUE(m_Mgr->GetNextHitFileInfo(File(Hits() / "Cymbal Swells" / "Cymbal Swell 1 [1200].wav"), info));
    EXPECT_EQ(info.GetTitle().ToUTF8(), "Sub"); // the next category

    // Opened as a sound file: the title as name, and its element carries the anchor.
    SSoundFile* hit = nullptr;
    // This file was written as a real tone because it is opened here, unlike the text files that
    // are only scanned. OpenFile returns 0 on success and hands the sound file back through hit.
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(Hits() / "Cymbal Swells" / "Cymbal Swell 1 [1200].wav"), &hit,
                              SSoundFileMgr::kLayersOptional, SSoundFileFlags(SSoundFileFlags::kDocumentUsage),
                              SStretchSettings()),
              0);
    ASSERT_TRUE(hit->IsHitFile());
    EXPECT_EQ(hit->GetDisplayName().ToUTF8(), "Cymbal Swell 1");
    ASSERT_EQ(hit->GetTrack()->GetNumElements(), 1u);
    // The anchor is read from the block element, so the cast is checked first. The [1200] in the
    // name has to arrive here as 1.2 s.
    const auto* block = dynamic_cast<const SSeqElementBlock*>(hit->GetTrack()->GetElement(0).get());
    ASSERT_NE(block, nullptr);
    EXPECT_NEAR(block->GetAnchorTime().GetDoubleValue(), 1.2, 1e-9);
}

TEST_F(HitFileLibraryTest, AMissingOrEmptyFolderHasNoHitFiles)
{
    // remove_all raises no error when the folder does not exist, so the test does not depend on
    // the fixture having made it.
    std::filesystem::remove_all(Hits());
    EXPECT_FALSE(m_Mgr->IsHitFilesAvailable());
    std::vector<SMenuItemInfo> items(2);
    m_Mgr->GetHitFileFolderMenuItems(items);
    EXPECT_TRUE(items.empty());
    SHitFileInfo info;
    EXPECT_FALSE(m_Mgr->GetHitFileInfo(SString(), SString(), info));
}

TEST_F(HitFileLibraryTest, ImportOpensAudioIntoTheBinOnce)
{
    WriteTone(m_Home.path() / "mine" / "take.wav", 0.5);
    ASSERT_EQ(m_Mgr->ImportSpec(File(m_Home.path() / "mine" / "take.wav"), true), 0);
    SSoundFile* take = m_Mgr->GetSoundFile(File(m_Home.path() / "mine" / "take.wav"));
    ASSERT_NE(take, nullptr);
    EXPECT_TRUE(take->IsDisplayInBinWindow());
    // The count is taken after the first import; importing the same path again succeeds but must
    // not open a second sound file.
    const size_t open = m_Mgr->GetSoundFileVector().size();
    EXPECT_EQ(m_Mgr->ImportSpec(File(m_Home.path() / "mine" / "take.wav"), false), 0);
    EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), open);
    EXPECT_TRUE(m_Messages.keys.empty());

    // A file that does not open is reported, naming the file and why, and left out.
    WriteText(m_Home.path() / "mine" / "broken.wav", "RIFF but not really");
    EXPECT_NE(m_Mgr->ImportSpec(File(m_Home.path() / "mine" / "broken.wav"), false), 0);
    EXPECT_EQ(m_Mgr->GetSoundFile(File(m_Home.path() / "mine" / "broken.wav")), nullptr);
    // Stops here unless exactly one message arrived, since the checks below read entry 0.
    ASSERT_EQ(m_Messages.keys.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the message. Its key and arguments are separated by "|".
    EXPECT_EQ(m_Messages.keys[0].rfind("SM_CANT_IMPORT_FILE|", 0), 0u) << m_Messages.keys[0];
    EXPECT_NE(m_Messages.keys[0].find("|" + (m_Home.path() / "mine" / "broken.wav").string()), std::string::npos)
        << m_Messages.keys[0];
    // The reason given must be a specific one and not the generic error.
    EXPECT_EQ(m_Messages.keys[0].find("ERR_GENERIC"), std::string::npos) << m_Messages.keys[0];
}

namespace {

// An engine of another document that plays until it is stopped.
class PlayingEngine : public SMediaGroup {
public:
    PlayingEngine() : SMediaGroup(kMediaControllerSoundEngine) {}
    STime GetLength() override { return STime(60.0); }
    STime GetTime() override { return STime(1.0); }
    bool IsPlaying() override { return m_bPlaying; }
    using SMediaGroup::StopEngine;
    // Records the stop and then lets the base class do its own work. Declaring this overload hides
    // the base's functions of the same name, so the using-declaration keeps them callable.
    void StopEngine(SMediaController* except) override
    {
        m_bPlaying = false;
        SMediaGroup::StopEngine(except);
    }
    // Starts as playing, so a false value later can only come from StopEngine.
    bool m_bPlaying = true;
};

} // namespace

TEST_F(HitFileLibraryTest, ImportWithTheChooserStopsPlaybackBeforeTheChooserOpens)
{
    // Two engines are registered, so stopping just the first one found would not pass.
    PlayingEngine first, second;
    SMediaMgr::Get()->AddSubController(&first);
    SMediaMgr::Get()->AddSubController(&second);
    ScriptedChooser chooser;
    std::vector<bool> playingWhenAsked;
    // The states are noted at the moment the chooser is asked. Looking after the import would not
    // show whether playback stopped before or after. If the chooser were not asked at all, the
    // vector would stay empty and the comparison would fail.
    chooser.onAsk = [&] { playingWhenAsked = {first.IsPlaying(), second.IsPlaying()}; };
    m_Mgr->SetFileChooser(&chooser);
    EXPECT_FALSE(m_Mgr->ImportWithDialog(nullptr));
    EXPECT_EQ(playingWhenAsked, (std::vector<bool>{false, false}));
    // The chooser is a local and the manager belongs to the fixture, so the pointer is withdrawn
    // before the chooser goes out of scope.
    m_Mgr->SetFileChooser(nullptr);
    // The engines were registered by address and live on this stack, so the media manager goes
    // before they do.
    SMediaMgr::Destroy();
}

TEST_F(HitFileLibraryTest, ImportWithTheChooserOpensAudioFilesOnly)
{
    EXPECT_FALSE(m_Mgr->ImportWithDialog(nullptr)); // nobody to ask
    ScriptedChooser chooser;
    m_Mgr->SetFileChooser(&chooser);
    EXPECT_FALSE(m_Mgr->ImportWithDialog(nullptr)); // cancelled
    ASSERT_EQ(chooser.titles, (std::vector<std::string>{""}));

    WriteTone(m_Home.path() / "mine" / "a.wav", 0.5);
    WriteText(m_Home.path() / "mine" / "update.OVUP", "package");
    WriteText(m_Home.path() / "mine" / "store.ovdl", "descriptor");
    // Files that are not audio are passed over, with the ending in capitals or small letters. When
    // nothing is left to open, the import answers false, just as when it is cancelled.
    chooser.answers = {File(m_Home.path() / "mine" / "update.OVUP"), File(m_Home.path() / "mine" / "store.ovdl")};
    EXPECT_FALSE(m_Mgr->ImportWithDialog(nullptr));
    EXPECT_TRUE(m_Mgr->GetSoundFileVector().empty());

    // One audio file among the answers is enough for true, and it must be the only file then open.
    chooser.answers.push_back(File(m_Home.path() / "mine" / "a.wav"));
    EXPECT_TRUE(m_Mgr->ImportWithDialog(nullptr));
    ASSERT_EQ(m_Mgr->GetSoundFileVector().size(), 1u);
    EXPECT_EQ(Path(m_Mgr->GetSoundFileVector().front().get()), (m_Home.path() / "mine" / "a.wav").string());
    m_Mgr->SetFileChooser(nullptr);
}
