// The music-search mode's searches over the starter library, their back and
// forward history, and tap tempo.
#include "TempestoTestSupport.h"

#include "SStarterLibrary.h"
#include "STimer.h"

#include <algorithm>
#include <map>

namespace tf::test {
namespace {

// Runs the controller's searches against the installed starter library and compares the results
// with a plain filter over the same cue table, or with names written out. The fixture gives each
// test a new controller with an empty history. A search fills the cue list and becomes the live
// one; saving puts it in the history, and stepping back or forward makes a remembered search
// current again. Tap tempo feeds the same path by turning a tempo into search text. The last tests
// check what reaches the recording window and the sound engine.
class TempestoSearchTest : public TempestoFixture {
protected:
    // The condition stands in for the library's query and is tried on each cue of the table. Names
    // come back sorted, so a comparison needs Sorted() on the other side and does not depend on
    // the library's order.
    static std::vector<std::string> Expected(const std::function<bool(const SStarterCue&)>& wanted)
    {
        std::vector<std::string> names;
        for (const SStarterCue& cue : SStarterLibrary::Cues())
            if (wanted(cue))
                names.push_back(cue.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
    // A search by free text, then remembered.
    void SaveTextSearch(const std::string& text)
    {
        // A failing ASSERT_TRUE leaves this helper only: the search is not saved, but the calling
        // test goes on.
        ASSERT_TRUE(m_pController->GetCuesFromString(SString::FromUTF8(text), kTempestoAllScopes));
        m_pController->SaveSearch();
    }
    std::string CurrentText() const { return m_pController->GetCurrentSearchText().ToUTF8(); }
};

TEST_F(TempestoSearchTest, CategoryTextAndTempoSearchesGiveTheStarterCues)
{
    SLibraryMgr* library = SLibraryMgr::Get();
    struct Category {
        eQueryCueType type;
        const char16_t* value;
        // Says the same as type and value, but over the cue's own fields; the three must be
        // changed together.
        std::function<bool(const SStarterCue&)> wanted;
    };
    const Category categories[] = {
        {kQueryInstrument, u"Strings", [](const SStarterCue& c) { return std::string(c.instrument) == "Strings"; }},
        {kQueryStyle, u"Cinematic", [](const SStarterCue& c) { return std::string(c.style) == "Cinematic"; }},
        {kQueryKeyword, u"Calm", [](const SStarterCue& c) { return std::string(c.keyword) == "Calm"; }},
    };
    for (const Category& category : categories) {
        SCOPED_TRACE(SString(category.value).ToUTF8());
        // Ids are looked up by name, so the test does not depend on the catalogue's numbering. The
        // id must be above 0, since 0 is the value passed along with kQueryNone.
        const long id = library->GetIdForSearchName(SString(category.value), category.type);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(m_pController->GetCues(kTempestoAllScopes, category.type, id, kQueryNone, 0));
        // The order of these checks matters: the flag is up after the search and down again once
        // it has been asked and the list fetched.
        EXPECT_TRUE(m_pController->IsCueSubChanged());
        EXPECT_EQ(Sorted(Names(m_pController->GetCueSubList())), Expected(category.wanted));
        EXPECT_FALSE(m_pController->IsCueSubChanged());
        EXPECT_EQ(m_pController->GetCurrentSearch1Type(), category.type);
        EXPECT_EQ(m_pController->GetCurrentSearch1Value(), id);
        EXPECT_EQ(m_pController->GetCurrentScopeList(), kTempestoAllScopes);
    }

    // The values of a category, over the cues of the scopes.
    SNameIdList styles;
    // With kQueryNone for both criteria only the scopes limit the search, so no style is lost to
    // the Calm search that ended the loop above.
    ASSERT_TRUE(m_pController->GetCues(kTempestoAllScopes, kQueryNone, 0, kQueryNone, 0));
    ASSERT_TRUE(m_pController->GetSearch1Values(kQueryStyle, styles));
    std::vector<std::string> styleNames;
    for (const auto& [name, id] : styles)
        if (id > 0)
            styleNames.push_back(name.ToUTF8());
    EXPECT_NE(std::find(styleNames.begin(), styleNames.end(), "Cinematic"), styleNames.end());
    EXPECT_NE(std::find(styleNames.begin(), styleNames.end(), "Ambient"), styleNames.end());

    // Free text.
    ASSERT_TRUE(m_pController->GetCuesFromString(SString(u"rooftop"), kTempestoAllScopes));
    EXPECT_EQ(Names(m_pController->GetCueSubList()), (std::vector<std::string>{"Rooftop Chase"}));
    EXPECT_EQ(CurrentText(), "rooftop");

    // By tempo: each bucket of the tempo category, and the window's tempo search text.
    std::map<long, int> buckets;
    // Only buckets holding at least one starter cue enter the map, so an empty result below is a
    // failure and cannot match by accident.
    for (const SStarterCue& cue : SStarterLibrary::Cues())
        ++buckets[SLibraryMgr::TempoBucket(cue.tempo)];
    for (const auto& [bucket, count] : buckets) {
        ASSERT_TRUE(m_pController->GetCues(kTempestoAllScopes, kQueryTempo, bucket, kQueryNone, 0));
        // A structured binding cannot be captured by name in C++17, so the lambda takes a copy of
        // bucket as b.
        EXPECT_EQ(Sorted(Names(m_pController->GetCueSubList())),
                  Expected([b = bucket](const SStarterCue& c) { return SLibraryMgr::TempoBucket(c.tempo) == b; }))
            << "bucket " << bucket;
    }
    m_pController->SetTapTempo(120);
    ASSERT_TRUE(m_pController->GetCuesFromString(m_pController->GetTapTempoSearchString(), kTempestoAllScopes));
    // The text for 120 asks for 115-125, and the upper number counts as a whole beat: a cue at
    // 125.5 is still wanted, one at 126.0 is not.
    EXPECT_EQ(Sorted(Names(m_pController->GetCueSubList())),
              Expected([](const SStarterCue& c) { return c.tempo >= 115.0 && c.tempo < 126.0; }));
}

// A search with one criterion keeps the keyword category as its second one,
// while the library is asked for the one criterion alone.
TEST_F(TempestoSearchTest, NoSecondCriterionIsKeptAsKeywordButSearchedAsNone)
{
    const long cinematic = SLibraryMgr::Get()->GetIdForSearchName(SString(u"Cinematic"), kQueryStyle);
    ASSERT_GT(cinematic, 0);
    ASSERT_TRUE(m_pController->GetCues(kTempestoAllScopes, kQueryStyle, cinematic, kQueryNone, 0));
    // kQueryNone went in as the second type, yet kQueryKeyword with value 0 is read back; code
    // that compares the stored type with kQueryNone would miss this case.
    EXPECT_EQ(m_pController->GetCurrentSearch2Type(), kQueryKeyword);
    EXPECT_EQ(m_pController->GetCurrentSearch2Value(), 0);
    // Asked with a second keyword of value 0 the library would have stopped
    // at the second criterion and found nothing new.
    EXPECT_EQ(Sorted(Names(m_pController->GetCueSubList())),
              Expected([](const SStarterCue& c) { return std::string(c.style) == "Cinematic"; }));
}

TEST_F(TempestoSearchTest, HistoryKeepsTheNewestTwentySearches)
{
    // One save more than the history holds: search 1 falls out and 2 to 21 remain.
    for (int i = 1; i <= 21; ++i)
        SaveTextSearch("search " + std::to_string(i));
    EXPECT_EQ(m_pController->NumSavedSearches(), 20u);
    EXPECT_FALSE(m_pController->IsNextSearchAvailable());

    // Back from the live search: it is remembered first (the oldest goes),
    // then the newest saved search comes back.
    ASSERT_TRUE(m_pController->PreviousSearch());
    EXPECT_EQ(CurrentText(), "search 21");
    EXPECT_EQ(m_pController->NumSavedSearches(), 20u);
    std::string oldest;
    // The step back above added the live search 21 once more, which pushed out search 2, so the
    // history runs from 3 to 21 and then 21 again. The loop ends when no older search is left, and
    // oldest keeps the last text reached.
    while (m_pController->PreviousSearch())
        oldest = CurrentText();
    EXPECT_EQ(oldest, "search 3");
}

TEST_F(TempestoSearchTest, BackThenForwardRestoresTheLiveSearchAndTheCount)
{
    // With nothing saved, neither direction has anywhere to go, and both calls report that by
    // returning false.
    EXPECT_FALSE(m_pController->PreviousSearch());
    EXPECT_FALSE(m_pController->NextSearch());
    SaveTextSearch("harbour");
    SaveTextSearch("tide");
    ASSERT_TRUE(m_pController->GetCuesFromString(SString(u"lantern"), kTempestoAllScopes));
    // Taken before stepping back, because that step remembers the live search too: two saved
    // searches become three until the step forward takes lantern out again.
    const uint32_t saved = m_pController->NumSavedSearches();

    ASSERT_TRUE(m_pController->PreviousSearch());
    EXPECT_EQ(CurrentText(), "tide");
    EXPECT_TRUE(m_pController->IsCueSubChanged());
    // The cue list is checked as well as the text, because a step must bring back the results of
    // the search and not just its wording.
    EXPECT_EQ(Names(m_pController->GetCueSubList()), (std::vector<std::string>{"Slow Tide"}));
    EXPECT_TRUE(m_pController->IsNextSearchAvailable());

    ASSERT_TRUE(m_pController->NextSearch());
    EXPECT_EQ(CurrentText(), "lantern");
    EXPECT_TRUE(m_pController->IsCueSubChanged());
    EXPECT_EQ(Names(m_pController->GetCueSubList()), (std::vector<std::string>{"Lantern Walk"}));
    EXPECT_EQ(m_pController->NumSavedSearches(), saved);
    EXPECT_FALSE(m_pController->IsNextSearchAvailable());
    EXPECT_FALSE(m_pController->NextSearch());
}

TEST_F(TempestoSearchTest, BackTwiceThenASaveCutsTheSearchesAfterIt)
{
    for (const char* text : {"harbour", "tide", "lantern"})
        SaveTextSearch(text);
    ASSERT_TRUE(m_pController->GetCuesFromString(SString(u"copper"), kTempestoAllScopes));
    // Copper is live and is remembered by the first step, which shows lantern; the second shows
    // tide.
    ASSERT_TRUE(m_pController->PreviousSearch());
    ASSERT_TRUE(m_pController->PreviousSearch());
    EXPECT_EQ(CurrentText(), "tide");
    // harbour, tide, lantern, copper (the live search): the save drops tide
    // and everything after it, then appends the search shown.
    m_pController->SaveSearch();
    EXPECT_EQ(m_pController->NumSavedSearches(), 2u);
    EXPECT_FALSE(m_pController->IsNextSearchAvailable());
    // Tide is now both the live search and the newest saved one. Stepping back remembers the live
    // copy and shows the saved one, so the text stays tide and harbour comes only with the next
    // step.
    ASSERT_TRUE(m_pController->PreviousSearch());
    EXPECT_EQ(CurrentText(), "tide");
    ASSERT_TRUE(m_pController->PreviousSearch());
    EXPECT_EQ(CurrentText(), "harbour");
    EXPECT_FALSE(m_pController->PreviousSearch());

    m_pController->ClearSearches();
    EXPECT_FALSE(m_pController->IsPreviousSearchAvailable());
}

TEST_F(TempestoSearchTest, TapsOnABeatGiveTheTempoAndItsSearchText)
{
    // The clock counts in milliseconds and moves only when the test adds to it, so the intervals
    // are exact.
    double now = 1000.0;
    STimer::SetTimeSource([&now] { return now; });
    // The time source refers to the local variable now, so it must be gone before now is. The
    // destructor sees to that even when an assertion ends the test early.
    struct Restore {
        ~Restore() { STimer::SetTimeSource({}); }
    } restore;
    // A controller of its own has no earlier taps that could count towards the first interval.
    TestTempestoController tapper;
    tapper.SetNotification(&m_Window);

    // Taps 0.48 s apart: the fourth interval gives 125 beats per minute.
    std::vector<bool> ready;
    for (int tap = 0; tap < 5; ++tap) {
        now += 480.0;
        ready.push_back(tapper.TapButtonPressed());
    }
    // One beat in 480 ms is 60000 / 480 = 125 a minute. Only the fourth tap reports a tempo; the
    // fifth returns false again.
    EXPECT_EQ(ready, (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(tapper.GetTapTempo(), 125);
    EXPECT_EQ(tapper.GetTapTempoSearchString().ToUTF8(), "T 120-130, Tap = 125");

    // A pause of more than three seconds starts over and keeps the tempo.
    now += 5000.0;
    EXPECT_FALSE(tapper.TapButtonPressed());
    EXPECT_EQ(tapper.GetTapTempo(), 125);

    struct Text {
        long bpm;
        const char* text;
    };
    // The range is five beats either way, with its lower end held at 1: for 3 that is 1-8 instead
    // of -2-8. Zero and negative tempi give an empty text.
    for (const Text& t : {Text{120, "T 115-125, Tap = 120"}, Text{3, "T 1-8, Tap = 3"}, Text{1, "T 1-6, Tap = 1"},
                          Text{0, ""}, Text{-4, ""}}) {
        tapper.SetTapTempo(t.bpm);
        EXPECT_EQ(tapper.GetTapTempoSearchString().ToUTF8(), t.text) << t.bpm;
    }
}

TEST_F(TempestoSearchTest, TempoSearchFromTheTimelineAsksTheWindowAndOffsetsTheEngine)
{
    m_pController->SelectSearchUsingTempo(99.9f, STime(12.0), STime(30.0));
    // The fraction is cut off, not rounded: 99.9 becomes 99, and the range 94-104 is built from
    // that.
    EXPECT_EQ(m_Window.calls, (std::vector<std::string>{"TempoSearchRequested 99 [T 94-104, Tap = 99] 12.000 30.000"}));
    ASSERT_NE(Sound()->GetSoundEngine(), nullptr);
    EXPECT_EQ(Sound()->GetSoundEngine()->GetSlaveOffset(), STime(12.0));

    // Without a window only the engine follows.
    m_pController->SetNotification(nullptr);
    m_pController->SelectSearchUsingTempo(80.0f, STime(3.0), STime(30.0));
    // The count is still the one call from before, while the engine's offset has moved on to 3
    // seconds.
    EXPECT_EQ(m_Window.calls.size(), 1u);
    EXPECT_EQ(Sound()->GetSoundEngine()->GetSlaveOffset(), STime(3.0));
}

TEST_F(TempestoSearchTest, MessagesForTheWindowArePassedOnWithOrWithoutOne)
{
    struct Message {
        eBroadcastMessage number;
        const char* call;
    };
    const Message messages[] = {{kMsgAppModeChange, "AppModeChanged"},
                                {kMsgFramerateChanged, "FramerateChanged"},
                                {kMsgCartChanged, "CartChanged"},
                                {kMsgLoginChanged, "LoginChanged"}};
    for (const Message& m : messages) {
        SBroadcast::Get()->BroadcastGlobal(m.number, false, nullptr, nullptr);
        EXPECT_EQ(m_Window.Count(m.call), 1u) << m.call;
    }
    m_pController->SetNotification(nullptr);
    for (const Message& m : messages)
        SBroadcast::Get()->BroadcastGlobal(m.number, false, nullptr, nullptr);
    // Four calls in all: one for each message of the first round, nothing besides them, and none
    // from the second round, which must also get by without a window.
    EXPECT_EQ(m_Window.calls.size(), 4u);
}

} // namespace
} // namespace tf::test
