/*
 * Checks what timeline elements have in common: type words, fades, stretching, cutting, reports to
 * the track, the gain envelope, fade handles, copies and the project file node. A setter stores
 * its value in the element at once, while the element's range and the track's report follow when
 * the waiting broadcasts are delivered. Checks of length or end after a change of duration
 * therefore come after a tick. Table rows normally build a fresh element each, but the track test
 * runs its rows on one shared element, so their order matters there. The XML tests either write
 * into the fixture's document or parse a short text and read it into an element.
 */
#include "ElementTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

class ElementBaseTest : public BroadcastTest {
protected:
    // Delivers the changes still waiting, which is when an element's range catches up with its
    // duration and the track hears of a change. Without this call, checks on length, end or the
    // track's record would see the state before the change.
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
};

TEST_F(ElementBaseTest, ANewElementIsEnabledUnselectedAtUnityWithoutFadesOrFile)
{
    TestElement element;
    EXPECT_TRUE(element.IsEnabled());
    EXPECT_FALSE(element.IsSelected());
    EXPECT_EQ(element.GetBlockVolume(), 1.0f);
    EXPECT_EQ(element.GetLeftFadeLength(), STime(0.0));
    EXPECT_EQ(element.GetRightFadeLength(), STime(0.0));
    EXPECT_TRUE(element.IsPlaceHolder());
    // The handles count as stale from the start because they have not been built yet; the first
    // GetParticles call builds them.
    EXPECT_TRUE(element.AreParticlesStale());
    EXPECT_FALSE(element.GetRunOnly());
    EXPECT_EQ(element.GetTrack(), nullptr);
}

TEST_F(ElementBaseTest, TypeWords)
{
    // Each type that has a word is a single bit. A combination such as 3 (1 + 2), no bit at all,
    // and the unused bit 32 give an empty word.
    const std::vector<std::pair<uint32_t, std::string>> rows{{1, "VantrelBlock"},
                                                             {2, "FileBlock"},
                                                             {4, "ElementBlock"},
                                                             {8, "Marker"},
                                                             {16, "MoodMarker"},
                                                             {3, ""},
                                                             {0, ""},
                                                             {32, ""}};
    for (const auto& [type, word] : rows) {
        EXPECT_EQ(SElementBase::ElementTypeToString(type).ToUTF8(), word) << type;
        // Only real words are turned back into a type: 3, 0 and 32 share the empty word, so it
        // could not lead back to any one of them.
        if (!word.empty()) {
            EXPECT_EQ(SElementBase::StringToElementType(SString::FromUTF8(word)), type);
        }
    }
    // The lookup minds the case, and 0 means that no type has this word.
    EXPECT_EQ(SElementBase::StringToElementType(SString(u"marker")), 0u);
    TestElement block(SElementBase::kBlockElement);
    // IsType takes a mask, so one call can ask for a group of types; the block type is among the
    // audio elements and the marker type is not.
    EXPECT_TRUE(block.IsType(SElementBase::kAudioElements));
    EXPECT_FALSE(block.IsType(SElementBase::kMarkerElement));
    EXPECT_EQ(block.GetTypeName(), SString(u"ElementBlock"));
}

// Fades on an element of 10 s: the setter clamps into 0..duration and
// shortens the other fade so that both fit.
TEST_F(ElementBaseTest, FadeSettersClampAndRepair)
{
    // The starting pair, the fade to set with its value, and the outcome. Where both cannot fit,
    // the fade being set wins: with right at 6, setting left to 6 makes 12 s on a 10 s element, so
    // right drops to 10 - 6 = 4. Left at 12 is first cut to 10, which leaves 0 for right.
    struct Row {
        const char* name;
        double left, right; // set before, directly through the setters
        bool setLeft;
        double value;
        // What the setter returns, judged on the stored value and not on the argument: -1 is
        // clamped to 0, which the fade already was, so the result is false.
        bool changed;
        double expectLeft, expectRight;
    };
    const std::vector<Row> rows{
        {"negative left", 0, 0, true, -1, false, 0, 0},
        {"left beyond the duration", 0, 3, true, 12, true, 10, 0},
        {"left shortens right", 0, 6, true, 6, true, 6, 4},
        {"right shortens left", 7, 0, false, 5, true, 5, 5},
        {"right beyond", 2, 0, false, 11, true, 0, 10},
        {"fits", 3, 3, true, 4, true, 4, 3},
        {"unchanged", 3, 3, false, 3, false, 3, 3},
        {"nan refused", 3, 3, true, std::numeric_limits<double>::quiet_NaN(), false, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto element = TestElement::Make(0, 10);
        // Each starting pair sums to at most 10 s, so setting right after left does not shorten
        // left. A new row must keep to this, or it would start from other fades than it names.
        element->SetLeftFadeLength(STime(row.left));
        element->SetRightFadeLength(STime(row.right));
        const bool changed =
            row.setLeft ? element->SetLeftFadeLength(STime(row.value)) : element->SetRightFadeLength(STime(row.value));
        EXPECT_EQ(changed, row.changed);
        EXPECT_NEAR(element->GetLeftFadeLength().GetDoubleValue(), row.expectLeft, 1e-9);
        EXPECT_NEAR(element->GetRightFadeLength().GetDoubleValue(), row.expectRight, 1e-9);
    }
}

TEST_F(ElementBaseTest, SuggestedFadeLimitAndDurationChangesRepairFades)
{
    auto element = TestElement::Make(0, 60);
    element->SetLeftFadeLength(STime(2.0));
    element->SetRightFadeLength(STime(2.0));
    // The suggestion is 10 s here although the element lasts 60 s. Once a fade is longer than
    // that, as with 12 s below, the suggestion rises to the full duration.
    EXPECT_EQ(element->SuggestedMaxFadeLength(), STime(10.0));
    element->SetLeftFadeLength(STime(12.0));
    EXPECT_EQ(element->SuggestedMaxFadeLength(), STime(60.0));

    // Shortening to 10 s leaves fades of 12 + 2: the longer is halved.
    EXPECT_TRUE(element->SetDuration(STime(10.0)));
    // The 5 is half of the new 10 s duration, as half of 12 would be 6. With right kept at 2 the
    // pair sums to 7 and fits.
    EXPECT_EQ(element->GetLeftFadeLength(), STime(5.0));
    EXPECT_EQ(element->GetRightFadeLength(), STime(2.0));
    // SetDuration has repaired the fades itself, so a further repair finds nothing to do and
    // returns false; so does setting the same duration again.
    EXPECT_FALSE(element->FixFadeLengthsIfInvalid());
    EXPECT_FALSE(element->SetDuration(STime(10.0)));
}

TEST_F(ElementBaseTest, ExtendingRefusesZeroAndLengthsBelowOneSample)
{
    // ExtendRight adds its argument to the duration. ExtendLeft moves the start by it and keeps
    // the end, so a positive value shortens: 4 turns 5..15 into 9..15, duration 6.
    struct Row {
        const char* name;
        std::function<bool(SElementBase&)> extend;
        bool done;
        // A refused row repeats the original 5 and 10, which proves that nothing was changed.
        // Moving left by -7 from start 5 uses only 5 of it, giving start 0 and duration 10 + 5 =
        // 15, whereas an infinite move is refused and not stopped at 0.
        double start, duration; // afterwards
    };
    const std::vector<Row> rows{
        {"right by minus the duration", [](SElementBase& e) { return e.ExtendRight(STime(-10.0)); }, false, 5, 10},
        {"right to half a sample", [](SElementBase& e) { return e.ExtendRight(STime(-10.0 + 0.5 / 44100)); }, false, 5,
         10},
        {"right by 0", [](SElementBase& e) { return e.ExtendRight(STime(0.0)); }, false, 5, 10},
        {"right by 2", [](SElementBase& e) { return e.ExtendRight(STime(2.0)); }, true, 5, 12},
        {"right to two samples", [](SElementBase& e) { return e.ExtendRight(STime(-10.0 + 2.0 / 44100)); }, true, 5,
         2.0 / 44100},
        {"left by 0", [](SElementBase& e) { return e.ExtendLeft(STime(0.0)); }, false, 5, 10},
        {"left by the duration", [](SElementBase& e) { return e.ExtendLeft(STime(10.0)); }, false, 5, 10},
        {"left earlier by 2", [](SElementBase& e) { return e.ExtendLeft(STime(-2.0)); }, true, 3, 12},
        {"left later by 4", [](SElementBase& e) { return e.ExtendLeft(STime(4.0)); }, true, 9, 6},
        // The left edge stops at time 0; the right edge stays.
        {"left past time 0", [](SElementBase& e) { return e.ExtendLeft(STime(-7.0)); }, true, 0, 15},
        {"left to just before 0", [](SElementBase& e) { return e.ExtendLeft(STime(-5.0 - 1e-9)); }, true, 0, 15},
        {"left by infinity",
         [](SElementBase& e) { return e.ExtendLeft(STime(-std::numeric_limits<double>::infinity())); }, false, 5, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The element spans 5..15. At 44100 samples per second one sample is about 22.7
        // microseconds; the half sample row would leave about 11.3 and is refused, while two
        // samples are accepted.
        auto element = TestElement::Make(5, 10);
        EXPECT_EQ(row.extend(*element), row.done);
        EXPECT_NEAR(element->GetStart().GetDoubleValue(), row.start, 1e-9);
        EXPECT_NEAR(element->GetDuration().GetDoubleValue(), row.duration, 1e-9);
        // The range follows the duration at the element's change event.
        Tick();
        EXPECT_NEAR(element->GetLength().GetDoubleValue(), row.duration, 1e-9);
    }
}

TEST_F(ElementBaseTest, RazorCutsInsideTheElementOnly)
{
    struct Row {
        // Measured from the element's start, not from time 0. The offsets 0 and 10 lie on the
        // edges and cut nothing, just like -1 and 12 outside.
        double offset;
        bool makeCopy;
        // Whether a right part comes back, not whether the element was shortened: offset 4 without
        // a copy returns null and still leaves only 4 s.
        bool cut;
        double keptDuration;
    };
    const std::vector<Row> rows{{0, true, false, 10},  {4, true, true, 4},    {4, false, false, 4},
                                {10, true, false, 10}, {12, true, false, 10}, {-1, true, false, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        auto element = TestElement::Make(20, 10);
        element->SetName(SString(u"Intro"));
        element->SetBlockVolume(0.5f);
        const SElementPtr right = element->Razor(STime(row.offset), row.makeCopy);
        EXPECT_EQ(right != nullptr, row.cut);
        EXPECT_NEAR(element->GetDuration().GetDoubleValue(), row.keptDuration, 1e-9);
        Tick();
        EXPECT_EQ(element->GetStart(), STime(20.0));
        EXPECT_NEAR(element->GetEnd().GetDoubleValue(), 20 + row.keptDuration, 1e-9);
        // With offset 4 the element keeps 20..24 and the right part covers 24..30, so the two meet
        // without a gap. The right part also carries the name and the volume.
        if (right) {
            EXPECT_EQ(right->GetStart(), STime(20.0 + row.offset));
            EXPECT_EQ(right->GetDuration(), STime(10.0 - row.offset));
            EXPECT_EQ(right->GetEnd(), STime(30.0));
            EXPECT_EQ(right->GetName(false), SString(u"Intro"));
            EXPECT_EQ(right->GetBlockVolume(), 0.5f);
        }
    }
}

TEST_F(ElementBaseTest, ChangesReachTheTrackAndSelectionIsRefusedOnALockedTrack)
{
    TestMessageId doc("doc");
    RecordingEditTrack track(SSeqTrackBase::kUsageMarkers);
    track.SetMessageID(&doc);
    auto element = TestElement::Make(0, 10);
    // Placing the 10 s element at 5 gives it the range 5..15, which the duration row further down
    // relies on.
    track.AddElement(element, STime(5.0));
    EXPECT_EQ(element->GetTrack(), &track);
    EXPECT_EQ(element->GetMessageID(), &doc);
    Tick();
    // Placing and the new range are two changes, but they arrive as one entry with both bits set,
    // because nothing is delivered until the tick.
    ASSERT_EQ(track.handled.size(), 1u);
    EXPECT_EQ(track.handled[0] & 0x7F, 0x6u); // placed (2) and range (4)
    track.handled.clear();

    // A change and the bits it must report. Volume, enabled state, flags and fades share the bit
    // 8, while selection, name and duration have bits of their own.
    struct Row {
        const char* name;
        std::function<bool(SElementBase&)> change;
        uint32_t flags;
    };
    const std::vector<Row> rows{
        {"volume", [](SElementBase& e) { return e.SetBlockVolume(0.25f); }, 8},
        {"disable", [](SElementBase& e) { return e.SetEnabled(false); }, 8},
        {"flag", [](SElementBase& e) { return e.SetFlag(0x10, true); }, 8},
        {"fade", [](SElementBase& e) { return e.SetLeftFadeLength(STime(1.0)); }, 8},
        {"select", [](SElementBase& e) { return e.SetSelected(true); }, 16},
        {"rename", [](SElementBase& e) { return e.SetName(SString(u"Verse")); }, 32},
        {"duration", [](SElementBase& e) { return e.SetDuration(STime(8.0)); }, 4},
    };
    // The rows build on each other, as all change the same element. The record is emptied after
    // each one, so that a single entry can only come from the row at hand.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.change(*element));
        // Asked before the tick on purpose: the track must already hold an original range while
        // the report is still waiting.
        EXPECT_TRUE(track.HasOriginalRange());
        Tick();
        ASSERT_EQ(track.handled.size(), 1u);
        EXPECT_EQ(track.handled[0] & 0x7F, row.flags);
        track.handled.clear();
    }
    // Start 5 plus the new duration 8.
    EXPECT_EQ(element->GetEnd(), STime(13.0)); // the duration reached the range

    // The select row left the element selected. It is cleared first, so that the check after the
    // refusal can show that the locked track kept it unselected.
    element->SetSelected(false);
    track.SetLocked(true);
    EXPECT_FALSE(element->SetSelected(true));
    EXPECT_FALSE(element->IsSelected());
    track.SetLocked(false);
    EXPECT_TRUE(element->SetSelected(true));
    Tick();
    // Drops the reports of the selection changes, so that the first entry below belongs to the
    // detaching.
    track.handled.clear();

    // Detaching a selected element is reported at once, with its selection.
    EXPECT_TRUE(track.DetachElement(element));
    EXPECT_EQ(element->GetTrack(), nullptr);
    Tick();
    ASSERT_FALSE(track.handled.empty());
    // 0x11 is 16, the selection bit from the table above, plus 1 for leaving the track.
    EXPECT_EQ(track.handled[0] & 0x7F, 0x11u);
}

TEST_F(ElementBaseTest, EnvelopeFollowsFadesAndVolume)
{
    auto element = TestElement::Make(10, 20);
    SEnvelope envelope;
    // Without fades and at volume 1 the envelope is inactive, yet it still receives the element's
    // range, in timeline time: 10..30.
    element->GetEnvelope(envelope);
    EXPECT_FALSE(envelope.IsActive());
    EXPECT_EQ(envelope.GetRange(), SRangeTime(STime(10.0), STime(30.0)));

    element->SetLeftFadeLength(STime(2.0));
    element->SetRightFadeLength(STime(4.0));
    element->SetBlockVolume(0.5f);
    element->GetEnvelope(envelope);
    EXPECT_TRUE(envelope.IsActive());
    EXPECT_EQ(envelope.GetFadeInLength(), STime(2.0));
    EXPECT_EQ(envelope.GetFadeOutLength(), STime(4.0));
    EXPECT_EQ(envelope.GetSustainStartGain(), 0.5f);
    EXPECT_EQ(envelope.GetSustainEndGain(), 0.5f);
    EXPECT_EQ(envelope.GetStartGain(), 0.0f);
    // Time 11 is 1 s into the 2 s fade that starts at 10, so the gain is half of the volume: 0.5 *
    // 0.5 = 0.25.
    EXPECT_FLOAT_EQ(envelope.GetLinearGainAtTime(STime(11.0)), 0.25f);

    // A negative volume is refused and the old one stays, unlike a negative fade length, which is
    // clamped to 0.
    EXPECT_FALSE(element->SetBlockVolume(-0.1f));
    EXPECT_FALSE(element->SetBlockVolume(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(element->GetBlockVolume(), 0.5f);
}

TEST_F(ElementBaseTest, ParticlesAreTheFadeHandlesAndStayInsideTheElement)
{
    auto element = TestElement::Make(0, 10);
    EXPECT_TRUE(element->GetParticles().empty());
    element->SetLeftFadeLength(STime(1.5));
    element->SetRightFadeLength(STime(3.0));
    EXPECT_TRUE(element->AreParticlesStale());
    // Reading the handles rebuilds them from the current fades and clears the stale mark that the
    // two setters left.
    const SParticleSet& particles = element->GetParticles();
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles.begin()->GetType(), SParticle::kFadeIn);
    EXPECT_EQ(particles.begin()->GetPosition(), STime(1.5));
    EXPECT_EQ(particles.rbegin()->GetType(), SParticle::kFadeOut);
    EXPECT_FALSE(element->AreParticlesStale());

    // Positions from 0 to the duration are accepted, the end included: 10.0 fits on a 10 s
    // element, -0.5 and 10.5 do not.
    EXPECT_FALSE(element->AddParticle(SParticle(SParticle::kBeat, STime(-0.5), true, true)));
    EXPECT_FALSE(element->AddParticle(SParticle(SParticle::kBeat, STime(10.5), true, true)));
    EXPECT_TRUE(element->AddParticle(SParticle(SParticle::kBeat, STime(10.0), true, true)));
    SParticleSet beats;
    element->CopyParticles(beats, SParticle::kBeat);
    EXPECT_EQ(beats.size(), 1u);
    // The type passed differs from that of the stored beat at 10.0, and the beat is removed all
    // the same, so the type does not have to match.
    EXPECT_TRUE(element->RemoveParticle(SParticle(SParticle::kLeftEdge, STime(10.0), false, false)));
    EXPECT_FALSE(element->RemoveParticle(SParticle(SParticle::kLeftEdge, STime(7.0), false, false)));
}

TEST_F(ElementBaseTest, CriteriaAndCopies)
{
    auto element = TestElement::Make(3, 7);
    element->SetSelected(true);
    element->SetEnabled(false);
    // These answers hold for an element that is selected and disabled; changing either setter
    // above may change them.
    const std::vector<std::pair<int32_t, bool>> criteria{{0, true},  {1, true}, {2, false},
                                                         {3, false}, {4, true}, {5, false}};
    for (const auto& [criterion, expected] : criteria)
        EXPECT_EQ(element->IsCriteria(criterion), expected) << criterion;

    element->SetName(SString(u"Bridge"));
    element->SetFlags(0x30);
    element->SetRightFadeLength(STime(2.0));
    element->SetRunOnly(true);
    const SElementPtr copy = element->MakeCopy();
    EXPECT_EQ(copy->GetRange(), element->GetRange());
    EXPECT_EQ(copy->GetDuration(), STime(7.0));
    EXPECT_EQ(copy->GetName(false), SString(u"Bridge"));
    EXPECT_EQ(copy->GetFlags().GetFlags(), 0x30u);
    EXPECT_EQ(copy->GetRightFadeLength(), STime(2.0));
    EXPECT_TRUE(copy->IsSelected());
    EXPECT_FALSE(copy->IsEnabled());
    EXPECT_TRUE(copy->GetRunOnly());
    EXPECT_EQ(copy->GetType(), SElementBase::kFileElement);
}

// The "Element" node of the project file.
class ElementXMLTest : public ProjectXMLTest {
protected:
    // Parses an "Element" node from text and reads it into the element.
    bool Read(SElementBase& element, const std::string& xml)
    {
        // The database is declared before the access object that is given its address, so it is
        // destroyed after it. It ends with this call, so the element must not depend on the parsed
        // document afterwards.
        REVODatabase db;
        const std::string doc = "<Project>" + xml + "</Project>";
        if (!db.ImportXMLString(reinterpret_cast<const uint8_t*>(doc.data()), static_cast<uint32_t>(doc.size())))
            return false;
        REVOBase access(&db, db.GetDocumentRootNode());
        xercesc::DOMNode* node = access.FindOneOf(SString(u"Element"));
        // A false result means that the text did not parse, that it holds no such node, or that
        // the element refused the values.
        return node != nullptr && element.Serialize(true, &access, node, nullptr, 0);
    }
};

TEST_F(ElementXMLTest, WrittenAndReadBack)
{
    auto element = TestElement::Make(12.5, 30.25, SElementBase::kBlockElement);
    element->SetName(SString(u"Main \"A\" & <B>"));
    element->SetSelected(true);
    element->SetLeftFadeLength(STime(1.25));
    element->SetRightFadeLength(STime(2.5));
    element->SetBlockVolume(0.75f);
    element->SetFlags(0xFFFFFFF0u);
    // The first argument picks the direction, and the node means something different in each:
    // writing takes the parent and adds a child to it, reading takes the element's own node.
    ASSERT_TRUE(element->Serialize(false, &m_Xml, m_Root, nullptr, 0));
    // Writing goes into a new child node but must leave the default node at the root.
    EXPECT_EQ(m_Xml.GetDefaultNode(), m_Root);
    xercesc::DOMNode* node = m_Xml.FindOneOf(SString(u"Element"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(m_Xml.GetAttributeString(SString(u"type"), node), SString(u"ElementBlock"));
    // Flags are written as a signed 32-bit number: 0xFFFFFFF0 is 4294967280, and less 4294967296
    // that is -16. Reading has to bring back the same bits.
    EXPECT_EQ(m_Xml.GetValueString(SString(u"Element/flags")), SString(u"-16"));

    TestElement read(SElementBase::kBlockElement);
    ASSERT_TRUE(read.Serialize(true, &m_Xml, node, nullptr, 0));
    Tick();
    EXPECT_EQ(read.GetName(false), element->GetName(false));
    EXPECT_TRUE(read.IsEnabled());
    EXPECT_TRUE(read.IsSelected());
    EXPECT_EQ(read.GetRange(), element->GetRange());
    EXPECT_EQ(read.GetDuration(), STime(30.25));
    EXPECT_EQ(read.GetLeftFadeLength(), STime(1.25));
    EXPECT_EQ(read.GetRightFadeLength(), STime(2.5));
    EXPECT_EQ(read.GetBlockVolume(), 0.75f);
    EXPECT_EQ(read.GetFlags().GetFlags(), 0xFFFFFFF0u);
    // Reading brings in new fades, so the handles must be marked for rebuilding.
    EXPECT_TRUE(read.AreParticlesStale());
}

TEST_F(ElementXMLTest, OptionalValuesAreWrittenOnlyWhenTheyDifferFromTheDefault)
{
    struct Row {
        SElementBase::eElementType type;
        double fade;
        float volume;
        // Names of child nodes that must or must not be there; a name in neither list is not
        // checked. A file element writes length, duration and flags even at their defaults, while
        // fades appear only when not 0 and the volume only when not 1.
        std::vector<std::string> present, absent;
    };
    const std::vector<Row> rows{
        {SElementBase::kFileElement,
         0,
         1.0f,
         {"start", "length", "duration", "flags"},
         {"fadeLeft", "fadeRight", "volume", "SoundFileIndex"}},
        {SElementBase::kFileElement, 1, 0.5f, {"fadeLeft", "fadeRight", "volume"}, {}},
        {SElementBase::kMarkerElement, 0, 1.0f, {"start"}, {"length", "duration", "flags", "SoundFileIndex"}},
        {SElementBase::kMoodMarkerElement, 0, 1.0f, {"start"}, {"length", "duration", "flags"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.type));
        auto element = TestElement::Make(1, 5, row.type);
        element->SetLeftFadeLength(STime(row.fade));
        element->SetRightFadeLength(STime(row.fade));
        element->SetBlockVolume(row.volume);
        // All rows write into one document, so each gets a parent of its own; the search below
        // could otherwise find the element of an earlier row.
        xercesc::DOMNode* parent = m_Xml.CreateNode(SString(u"Case"), m_Root);
        ASSERT_TRUE(element->Serialize(false, &m_Xml, parent, nullptr, 0));
        xercesc::DOMNode* node = m_Xml.FindOneOf(SString(u"Element"), parent);
        ASSERT_NE(node, nullptr);
        for (const std::string& name : row.present)
            EXPECT_TRUE(m_Xml.Exists(SString::FromUTF8(name), node)) << name;
        for (const std::string& name : row.absent)
            EXPECT_FALSE(m_Xml.Exists(SString::FromUTF8(name), node)) << name;
    }
}

TEST_F(ElementXMLTest, ReadingTakesMissingValuesAsEmptyAndRefusesBadNumbers)
{
    // A missing start, length or duration reads as 0 and a missing enabled state as false, but a
    // missing volume keeps the old one. A bad number refuses the whole node: with only a volume of
    // -1 given, start stays 1 and does not become 0, so nothing may be stored before every value
    // has passed. Overlapping fades are not refused: 6 and 6 on 10 s become 5 and 5, with neither
    // side favoured.
    struct Row {
        const char* name;
        std::string xml;
        bool ok;
        double start, length, duration, left, right;
        float volume;
        bool enabled;
    };
    // Every element starts as [1, 5) with duration 4, volume 0.5, enabled.
    const std::vector<Row> rows{
        {"missing everything", "<Element type='FileBlock'/>", true, 0, 0, 0, 0, 0, 0.5f, false},
        {"no volume leaves it",
         "<Element enabled='true'><start>2</start><length>3</length><duration>3</duration></Element>", true, 2, 3, 3, 0,
         0, 0.5f, true},
        {"fades overlapping are repaired",
         "<Element><length>10</length><duration>10</duration><fadeLeft>6</fadeLeft><fadeRight>6</fadeRight></Element>",
         true, 0, 10, 10, 5, 5, 0.5f, false},
        {"fades beyond the duration and negative are clamped",
         "<Element><length>10</length><duration>10</duration><fadeLeft>-3</fadeLeft><fadeRight>40</fadeRight></"
         "Element>",
         true, 0, 10, 10, 0, 10, 0.5f, false},
        {"volume read", "<Element><volume>1.5</volume></Element>", true, 0, 0, 0, 0, 0, 1.5f, false},
        {"nan start", "<Element enabled='true'><start>nan</start></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"infinite length", "<Element><length>inf</length></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"negative start", "<Element><start>-2</start></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"negative duration", "<Element><duration>-2</duration></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"huge start", "<Element><start>1e12</start></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"nan fade", "<Element><fadeLeft>NaN</fadeLeft></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"overflowing fade", "<Element><fadeRight>1e999</fadeRight></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"text for a length", "<Element><length>ten</length></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"negative volume", "<Element><volume>-1</volume></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
        {"infinite volume", "<Element><volume>-inf</volume></Element>", false, 1, 4, 4, 0, 0, 0.5f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto element = TestElement::Make(1, 4);
        // Differs from the default of 1, so that a volume left alone can be told from one that was
        // reset.
        element->SetBlockVolume(0.5f);
        EXPECT_EQ(Read(*element, row.xml), row.ok);
        Tick();
        EXPECT_DOUBLE_EQ(element->GetStart().GetDoubleValue(), row.start);
        EXPECT_DOUBLE_EQ(element->GetLength().GetDoubleValue(), row.length);
        EXPECT_DOUBLE_EQ(element->GetDuration().GetDoubleValue(), row.duration);
        EXPECT_DOUBLE_EQ(element->GetLeftFadeLength().GetDoubleValue(), row.left);
        EXPECT_DOUBLE_EQ(element->GetRightFadeLength().GetDoubleValue(), row.right);
        EXPECT_EQ(element->GetBlockVolume(), row.volume);
        EXPECT_EQ(element->IsEnabled(), row.enabled);
        EXPECT_TRUE(element->GetName(false).IsEmpty());
    }
}

TEST_F(ElementXMLTest, AMarkerReadsNoLengthAndAMissingNodeFails)
{
    // The object's own type decides what is read: a marker takes the start and the name, and
    // ignores the length and duration present in the node.
    TestElement marker(SElementBase::kMarkerElement);
    ASSERT_TRUE(Read(marker, "<Element name='Hit'><start>4</start><length>9</length><duration>9</duration></Element>"));
    EXPECT_EQ(marker.GetStart(), STime(4.0));
    EXPECT_EQ(marker.GetDuration(), STime(0.0));
    EXPECT_EQ(marker.GetName(false), SString(u"Hit"));
    // Reading without a node and writing without a document both return false.
    EXPECT_FALSE(marker.Serialize(true, &m_Xml, nullptr, nullptr, 0));
    EXPECT_FALSE(marker.Serialize(false, nullptr, m_Root, nullptr, 0));
}

} // namespace
