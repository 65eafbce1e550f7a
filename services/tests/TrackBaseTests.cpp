/*
 * Exercises the state every track shares: name, flags, usage, parent link and its "SeqTrack" XML
 * element. Setters mark a track as changed and queue a message; a tick of the shared SBroadcast
 * delivers it, and TestTrack records the flags it handled. A change then climbs the parent links
 * with its bits translated on the first step. The XML tests write tracks under one project root
 * and read them back, checking both the stored words and the default node that Serialize leaves
 * behind.
 */
#include "BroadcastTestSupport.h"
#include "REVODatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using BaseTrack = SSeqTrackBase;

class TrackBaseTest : public BroadcastTest {};

// Five bits, 0x1000 to 0x10000, move five places up on their way to a parent, so a parent can tell
// a change below it from one of its own: 0x1000 becomes 0x20000. The other bits pass unchanged. In
// 0x8001F07F the five together turn into 0x3E0000 and 0x8000007F stays, which gives 0x803E007F.
TEST_F(TrackBaseTest, TheFiveTrackFlagsAreTranslatedForTheParent)
{
    struct Row {
        uint32_t in, out;
    };
    const std::vector<Row> rows{
        {0x4000, 0x80000},        {0x10000, 0x200000},      {0x8000, 0x100000},   {0x2000, 0x40000}, {0x1000, 0x20000},
        {0x80000021, 0x80000021}, {0x8001F07F, 0x803E007F}, {0x200000, 0x200000}, // translated bits stay as they are
    };
    for (const Row& row : rows)
        EXPECT_EQ(BaseTrack::TranslateChangeFlags(row.in), row.out) << std::hex << row.in;
}

// t0 <- t1 <- t2 <- t3: a change of a track goes to its parent when that
// parent has a parent of its own.
TEST_F(TrackBaseTest, ChangesGoUpTheTreeTranslatedOnce)
{
    // The change is made on the leaf t3. leafFlags is what t3 handles itself, parentFlags what
    // each track above it handles.
    struct Row {
        const char* name;
        std::function<bool(BaseTrack&)> change;
        uint32_t leafFlags;
        uint32_t parentFlags;
    };
    const std::vector<Row> rows{
        {"lock", [](BaseTrack& t) { return t.SetLocked(true); }, 0x80010000, 0x80200000},
        {"disable", [](BaseTrack& t) { return t.SetEnabled(false); }, 0x80004000, 0x80080000},
        {"select", [](BaseTrack& t) { return t.SetSelected(true); }, 0x80008000, 0x80100000},
        {"rename", [](BaseTrack& t) { return t.SetName(SString(u"Brass")); }, 0x80010000, 0x80200000},
        {"element change",
         [](BaseTrack& t) {
             // 0x21 holds none of the five translated bits, so leaf and parents see the same
             // value; the top bit is added by the change itself.
             t.Changed(0x21, true);
             return true;
         },
         0x80000021, 0x80000021},
        {"two changes before a tick",
         [](BaseTrack& t) {
             // Both changes wait for the same tick and arrive as one call with their bits joined:
             // 0x10000 | 0x8000 for the leaf, 0x200000 | 0x100000 for its parents.
             t.SetLocked(true);
             return t.SetSelected(true);
         },
         0x80018000, 0x80300000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTrack t0, t1, t2, t3;
        // Four levels are needed: t3 to t2 shows the translation, t2 to t1 shows that it isn't
        // applied again, and t0 shows where the climb ends.
        t1.SetParentTrack(&t0);
        t2.SetParentTrack(&t1);
        t3.SetParentTrack(&t2);
        ASSERT_TRUE(row.change(t3));
        // Setters only queue; nothing is handled until this delivers the waiting messages.
        SBroadcast::Get()->BroadcastAllWaiting();
        // Comparing with a vector of one entry also checks that the track was called just once.
        EXPECT_EQ(t3.handled, std::vector<uint32_t>{row.leafFlags});
        EXPECT_EQ(t2.handled, std::vector<uint32_t>{row.parentFlags});
        // t2 passes the same bits on to t1, whose parent t0 is the top.
        EXPECT_EQ(t1.handled, std::vector<uint32_t>{row.parentFlags});
        // t1's parent t0 has no parent of its own, so the change stops at t1.
        EXPECT_TRUE(t0.handled.empty());
        // Delivery clears the pending flags on the whole chain, so a later change starts from
        // nothing.
        for (TestTrack* t : {&t0, &t1, &t2, &t3})
            EXPECT_FALSE(t->IsChanged());
    }
}

TEST_F(TrackBaseTest, SettersReportOnlyRealChanges)
{
    TestTrack track;
    // A new track is enabled, unlocked and unselected. Setting a state it already has returns
    // false, marks nothing and queues nothing.
    EXPECT_FALSE(track.SetEnabled(true));
    EXPECT_FALSE(track.SetLocked(false));
    EXPECT_FALSE(track.SetSelected(false));
    EXPECT_FALSE(track.IsChanged());
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 0u);

    // The default name is a state as well as a text. Setting the same text "Track" by hand is no
    // change and keeps that state; only a different name ends it.
    EXPECT_TRUE(track.SetNameToDefault());
    EXPECT_EQ(track.GetName(), SString(u"Track"));
    EXPECT_TRUE(track.IsUsingDefaultName());
    EXPECT_FALSE(track.SetName(SString(u"Track")));
    EXPECT_TRUE(track.IsUsingDefaultName());
    EXPECT_TRUE(track.SetName(SString(u"Drums")));
    EXPECT_FALSE(track.IsUsingDefaultName());
    // The base track holds no solo state: SetSolo refuses, and IsSolo stays false.
    EXPECT_FALSE(track.IsSolo());
    EXPECT_FALSE(track.SetSolo(true));
}

TEST_F(TrackBaseTest, AChildTakesItsParentsMessageIdAndLeavesWithIt)
{
    // Declared before the tracks so that it is destroyed after them; they keep its address.
    TestMessageId doc("doc");
    TestTrack parent, child;
    // The parent needs its id before the link is made, since the child takes the id at the moment
    // it gets its parent.
    parent.SetMessageID(&doc);
    child.SetParentTrack(&parent);
    EXPECT_EQ(child.GetParentTrack(), &parent);
    EXPECT_EQ(child.GetMessageID(), &doc);
    EXPECT_EQ(child.GetParentProject(), nullptr);
    // Without a project a track announces nothing itself.
    EXPECT_EQ(child.ChangeMessage(), kMsgNone);
    child.SetParentTrack(nullptr);
    EXPECT_EQ(child.GetParentTrack(), nullptr);
}

TEST_F(TrackBaseTest, ClassAndUsageTexts)
{
    // A number outside 1 to 4 gives "UnknownType" instead of failing.
    const std::vector<std::pair<int32_t, std::string>> classes{{0, "UnknownType"}, {1, "Edit"}, {2, "Sequence"},
                                                               {3, "Param"},       {4, "Mix"},  {9, "UnknownType"}};
    for (const auto& [value, text] : classes)
        EXPECT_EQ(BaseTrack::SeqTrackClassToString(value).ToUTF8(), text);
    // Names must match in case: "edit" reads as 0, as an empty text does.
    const std::vector<std::pair<std::string, int32_t>> classNames{{"Edit", 1}, {"Sequence", 2}, {"Param", 3},
                                                                  {"Mix", 0},  {"edit", 0},     {"", 0}};
    for (const auto& [text, value] : classNames)
        EXPECT_EQ(BaseTrack::StringToSeqTrackClass(SString::FromUTF8(text)), value) << text;

    // One kind bit decides the word, and two kinds at once, such as 0x3, give "None". The Volume
    // and Pan bits count only next to Param (0x10): 0x10000 alone is "None", and Volume wins when
    // both are set, as in 0x30010. The top 8 bits are ignored, so 0xFF000002 is "Audio".
    const std::vector<std::pair<uint32_t, std::string>> usages{
        {0x1, "Group"},       {0x2, "Audio"},           {0x4, "Mix"},          {0x8, "Markers"},
        {0x10, "Param"},      {0x10010, "ParamVolume"}, {0x20010, "ParamPan"}, {0x30010, "ParamVolume"},
        {0x3, "None"},        {0x41, "None"},           {0x0, "None"},         {0x10000, "None"},
        {0xFF000002, "Audio"}};
    for (const auto& [value, text] : usages)
        EXPECT_EQ(BaseTrack::SeqTrackUsageToString(value).ToUTF8(), text) << std::hex << value;
    // Volume has two accepted spellings, "ParamVolume" and "VolumeParam", and both read as
    // 0x10010. Text that matches nothing, in case as well, reads as 0.
    const std::vector<std::pair<std::string, uint32_t>> usageNames{{"Group", 1},
                                                                   {"Audio", 2},
                                                                   {"Markers", 8},
                                                                   {"Mix", 4},
                                                                   {"Param", 16},
                                                                   {"ParamVolume", 0x10010},
                                                                   {"ParamPan", 0x20010},
                                                                   {"VolumeParam", 0x10010},
                                                                   {"None", 0},
                                                                   {"group", 0},
                                                                   {"", 0}};
    for (const auto& [text, value] : usageNames)
        EXPECT_EQ(BaseTrack::StringToSeqTrackUsage(SString::FromUTF8(text)), value) << text;
}

TEST_F(TrackBaseTest, UsageAndCriteriaTests)
{
    TestTrack pan(0xAB020010); // a pan track with bits in the top 8
    // GetUsage drops the top 8 bits, while GetFullUsage keeps them.
    EXPECT_EQ(pan.GetUsage(), 0x020010u);
    EXPECT_EQ(pan.GetFullUsage(), 0xAB020010u);
    // Asked for Volume, a pan track still answers yes, because the shared Param bit 0x10 is
    // enough.
    EXPECT_TRUE(pan.IsUsage(0x10010)); // any parameter track
    // Asking for usage 0 sets no condition, so it matches this track too.
    EXPECT_TRUE(pan.IsUsage(0));
    EXPECT_FALSE(pan.IsUsage(0x10000)); // the Volume bit never decides alone
    EXPECT_FALSE(pan.IsUsage(BaseTrack::kUsageAudio));

    TestTrack track;
    track.SetSelected(true);
    track.SetEnabled(false);
    // The answers belong to a track that is selected, disabled and otherwise new; a number such as
    // -1 gives false.
    const std::vector<std::pair<int32_t, bool>> criteria{{0, true}, {1, true},  {2, false}, {3, false},
                                                         {4, true}, {5, false}, {6, false}, {-1, false}};
    for (const auto& [criterion, expected] : criteria)
        EXPECT_EQ(track.IsCriteria(criterion), expected) << criterion;
}

TEST_F(TrackBaseTest, CopiesTakeStatesButNotLinksAndCopyInternallyTakesUsage)
{
    TestTrack parent;
    TestTrack source(0xFF000002);
    source.SetName(SString(u"Keys"));
    source.SetSelected(true);
    source.SetLocked(true);
    source.SetEnabled(false);
    // Parent and class are set so that their absence from the copy means something.
    source.SetParentTrack(&parent);
    source.SetClass(BaseTrack::kEditTrack);

    // Copy construction takes the name and the selected, locked and enabled states. Parent, class
    // and usage start afresh, and the copy has no change pending.
    TestTrack copy(source);
    EXPECT_EQ(copy.GetName(), SString(u"Keys"));
    EXPECT_FALSE(copy.IsUsingDefaultName());
    EXPECT_TRUE(copy.IsSelected());
    EXPECT_TRUE(copy.IsLocked());
    EXPECT_FALSE(copy.IsEnabled());
    EXPECT_EQ(copy.GetParentTrack(), nullptr);
    EXPECT_EQ(copy.GetClass(), BaseTrack::kBaseTrack);
    EXPECT_EQ(copy.GetFullUsage(), 0u);
    EXPECT_FALSE(copy.IsChanged());

    TestTrack target;
    // Unlike the constructor, this works on a track already in use: it takes name, selection and
    // usage and leaves enabled and locked alone. The usage loses its top 8 bits, 0xFF000002
    // becoming 0x2.
    target.CopyInternally(&source);
    EXPECT_EQ(target.GetName(), SString(u"Keys"));
    EXPECT_TRUE(target.IsSelected());
    EXPECT_EQ(target.GetFullUsage(), 0x2u);
    EXPECT_TRUE(target.IsEnabled()); // enabled and locked are not copied
    EXPECT_FALSE(target.IsLocked());
    // The new name (0x10000) and the selection (0x8000) are reported like changes made through the
    // setters.
    EXPECT_EQ(target.GetChangedFlags().GetFlags(), 0x80018000u);
    // A null source leaves the target as it was.
    target.CopyInternally(nullptr);
    EXPECT_EQ(target.GetName(), SString(u"Keys"));
}

TEST_F(TrackBaseTest, FindTrackIndexCountsTheTracksBeforeTheOneSought)
{
    TestTrack a, b;
    // The counter is carried from track to track: one that isn't the track sought adds 1, the one
    // sought adds nothing. After a walk it therefore holds the index, here 1 for b behind a.
    uint32_t counter = 0;
    EXPECT_FALSE(a.FindTrackIndex(&b, counter));
    EXPECT_EQ(counter, 1u);
    EXPECT_TRUE(b.FindTrackIndex(&b, counter));
    EXPECT_EQ(counter, 1u);
}

TEST_F(TrackBaseTest, ATrackThatDiesTakesItsQueuedMessagesWithIt)
{
    TestMessageId doc("doc");
    auto track = std::make_unique<TestTrack>();
    // Locking queues the first of the three messages; the next call names the track, and the last
    // one has nothing to do with it.
    track->SetLocked(true);
    SBroadcast::Get()->BroadcastSChanges(kMsgTrackChanged, &doc, track.get());
    SBroadcast::Get()->BroadcastGlobal(kMsgCartChanged, nullptr, nullptr);
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 3u);
    // Deleting the track must remove both messages tied to it, or a later tick would deliver to a
    // dead object. The global one remains.
    track.reset();
    EXPECT_EQ(SBroadcast::Get()->NumStoredMessages(), 1u);
}

// The "SeqTrack" element of the project file.
class TrackXMLTest : public ProjectXMLTest {};

TEST_F(TrackXMLTest, ATrackIsWrittenAndReadBack)
{
    struct Row {
        uint32_t usage;
        bool enabled, selected, locked;
        const char* name;
        std::vector<std::string> words;
    };
    // The usage is stored as one word for each known bit, in a fixed order that puts Markers (0x8)
    // before Mix (0x4). 0x3007F yields all seven words, and its bits 0x20 and 0x40 have none. A
    // usage with no known bit is written as "None".
    const std::vector<Row> rows{
        {0x1, true, false, false, "Cue", {"Group"}},
        {0x2, false, true, true, "Strings & \"Brass\" <1>", {"Audio"}},
        {0x10010, true, true, false, "Volume", {"Param", "Volume"}},
        {0x3007F, false, false, true, "", {"Group", "Audio", "Markers", "Mix", "Param", "Volume", "Pan"}},
        {0x40 | 0x20 | 0xFF000000, true, false, false, "Preview", {"None"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestTrack written(row.usage);
        written.SetClass(BaseTrack::kSequenceTrack);
        written.SetName(SString::FromUTF8(row.name));
        written.SetEnabled(row.enabled);
        written.SetSelected(row.selected);
        written.SetLocked(row.locked);
        // The first argument chooses the direction: false writes, true reads.
        ASSERT_TRUE(written.Serialize(false, &m_Xml, m_Root, nullptr, 101));
        // Writing must put the default node back, or the next row's track would land inside this
        // one's element.
        EXPECT_EQ(m_Xml.GetDefaultNode(), m_Root);

        // Each row appends to the same document, so the last SeqTrack is the one just written.
        xercesc::DOMNode* element = m_Xml.FindOneOf(SString(u"SeqTrack[last()]"));
        ASSERT_NE(element, nullptr);
        REVOBase at(&m_Db, element);
        EXPECT_EQ(at.GetAttributeString(SString(u"class")).ToUTF8(), "Sequence");
        std::vector<SString> words;
        at.GetValueStrings(SString(u"usage"), words);
        std::vector<std::string> texts;
        for (const SString& w : words)
            texts.push_back(w.ToUTF8());
        EXPECT_EQ(texts, row.words);

        TestTrack read;
        ASSERT_TRUE(read.Serialize(true, &m_Xml, element, nullptr, 101));
        EXPECT_EQ(m_Xml.GetDefaultNode(), m_Root);
        // Bits 32 and 64 and the top 8 are not stored.
        EXPECT_EQ(read.GetFullUsage(), row.usage & 0x3001Fu);
        EXPECT_EQ(read.GetName().ToUTF8(), row.name);
        EXPECT_EQ(read.IsEnabled(), row.enabled);
        EXPECT_EQ(read.IsSelected(), row.selected);
        EXPECT_EQ(read.IsLocked(), row.locked);
        // Reading queues one change event for the track.
        EXPECT_TRUE(read.IsChanged());
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_EQ(read.handled.size(), 1u);
    }
}

TEST_F(TrackXMLTest, MissingAttributesReadAsEmptyOrFalseAndUnknownWordsAddNothing)
{
    // The element has no name, enabled, selected or locked attribute. Of its usage words only
    // Audio is known, so the usage is 0x2; "Banjo" and "None" add nothing.
    const std::string xml = R"(<Project><SeqTrack class="Edit"><usage>Audio</usage><usage>Banjo</usage>)"
                            R"(<usage>None</usage><ViewExtras zoom="2"/></SeqTrack></Project>)";
    REVODatabase db;
    ASSERT_TRUE(db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())));
    REVOBase acc(&db, db.GetDocumentRootNode());
    xercesc::DOMNode* element = acc.FindOneOf(SString(u"SeqTrack"));
    ASSERT_NE(element, nullptr);

    TestTrack track;
    // Given a name first, so that the empty one found later shows that reading replaced it.
    track.SetNameToDefault();
    ASSERT_TRUE(track.Serialize(true, &acc, element, nullptr, 101));
    EXPECT_EQ(track.GetFullUsage(), 0x2u);
    EXPECT_TRUE(track.GetName().IsEmpty());
    EXPECT_FALSE(track.IsEnabled());
    EXPECT_FALSE(track.IsSelected());
    EXPECT_FALSE(track.IsLocked());
    // The view extras of a track outside a project are ignored.
    EXPECT_FALSE(track.HasViewExtras());
    db.Close();
}

TEST_F(TrackXMLTest, SerializeRefusesMissingArgumentsAndKeepsTheDefaultNodeWhenAsked)
{
    TestTrack track;
    // A missing database accessor or a missing node is refused, in turn.
    EXPECT_FALSE(track.Serialize(false, nullptr, m_Root, nullptr, 101));
    EXPECT_FALSE(track.Serialize(false, &m_Xml, nullptr, nullptr, 101));
    // The final true asks that the default node stay on the new element.
    ASSERT_TRUE(track.Serialize(false, &m_Xml, m_Root, nullptr, 101, true));
    // The track's element stays the default node for a subclass's content.
    ASSERT_NE(m_Xml.GetDefaultNode(), m_Root);
    EXPECT_EQ(SString(m_Xml.GetDefaultNode()->getNodeName()).ToUTF8(), "SeqTrack");
}

} // namespace
