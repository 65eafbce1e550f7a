/*
 * Exercises a track of timed values through SParamTrack's public calls: lookups and interpolation,
 * edits to the points, selection and locking, change events, and a round trip through XML. Many of
 * the tests start from the three points set by Fill and compare the outcome with Points, which
 * renders the whole track as text, so one comparison covers order, times, values and selection.
 * Change events wait in a queue, so a test that counts them empties the queue, makes its change
 * and empties it again. The XML tests use a derived fixture that starts the XML framework before
 * parsing and closes the document before stopping it.
 */
#include "BroadcastTestSupport.h"
#include "ElementTestSupport.h"
#include "REVODatabase.h"
#include "SParamTrack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

class ParamTrackTest : public BroadcastTest {
protected:
    // A volume track with 0 s = 1.0, 1 s = 0.0 and 3 s = 2.0.
    static void Fill(SParamTrack& track)
    {
        // A new volume track already holds a point of 1.0 at 0 s, so this call adds nothing and
        // returns false. The other two times are free and return true.
        ASSERT_FALSE(track.AddParam(STime(0.0), 1.0f, false));
        ASSERT_TRUE(track.AddParam(STime(1.0), 0.0f, false));
        ASSERT_TRUE(track.AddParam(STime(3.0), 2.0f, false));
    }
    // The cast is unchecked and the pointer is dereferenced, so callers must pass a point that
    // exists and is an SParam.
    static float Value(const SParamPtr& param) { return static_cast<const SParam&>(*param).GetValue(); }
    // "start=value" of every point, in order.
    static std::vector<std::string> Points(const SParamTrack& track)
    {
        std::vector<std::string> points;
        for (const SParamPtr& p : track.GetParams()) {
            char text[64];
            // GetStart(true) is relative to the parent element: with an element starting at 10 s,
            // a point at 12 s prints as 2. %g drops trailing zeros, and a selected point gets a
            // star, so a selected point of value 0 at 2 s reads "2=0*".
            std::snprintf(text, sizeof text, "%g=%g%s", p->GetStart(true).GetDoubleValue(),
                          static_cast<double>(Value(p)), p->IsSelected() ? "*" : "");
            points.push_back(text);
        }
        return points;
    }
    using Strings = std::vector<std::string>;
    static std::string N(const SString& s) { return s.ToUTF8(); }
};

TEST_F(ParamTrackTest, LookupsByQualifierAndValuesBetweenPoints)
{
    SParamTrack track(SSeqTrackBase::kUsageVolumeTrack);
    Fill(track);
    // The value -1 can stand for "no point" because the points of Fill hold 1, 0 and 2.
    struct Lookup {
        double time;
        uint32_t qualifier;
        float value; // -1: no point
    };
    // The points lie at 0, 1 and 3 s. Qualifier 0 asks for a point at the time itself, 1 for that
    // or the next one, 3 for that or the previous one, 2 for a point strictly after and 4 for one
    // strictly before; 5 finds nothing even at 1 s. A microsecond still counts as being at the
    // point: with qualifier 1, 3.000001 finds the point at 3 s and 3.1 finds none.
    const std::vector<Lookup> lookups{
        {0.0, 0, 1.0f}, {1.0, 0, 0.0f},       {3.0, 0, 2.0f}, {1.5, 0, -1},        {0.000001, 0, 1.0f}, {0.0, 1, 1.0f},
        {3.0, 1, 2.0f}, {0.9, 1, 0.0f},       {1.1, 1, 2.0f}, {3.000001, 1, 2.0f}, {3.1, 1, -1},        {0.0, 3, 1.0f},
        {1.0, 3, 0.0f}, {-0.000001, 3, 1.0f}, {-0.1, 3, -1},  {5.0, 3, 2.0f},      {2.9, 3, 0.0f},      {-1.0, 2, 1.0f},
        {0.0, 2, 0.0f}, {1.5, 2, 2.0f},       {4.0, 2, -1},   {3.0, 2, -1},        {-1.0, 4, -1},       {0.0, 4, -1},
        {1.5, 4, 0.0f}, {4.0, 4, 2.0f},       {3.0, 4, 0.0f}, {1.0, 5, -1},
    };
    for (const Lookup& row : lookups) {
        // GetParam gives a null pointer when nothing matches, so the result is tested before Value
        // dereferences it.
        const SParamPtr found = track.GetParam(STime(row.time), row.qualifier, false);
        EXPECT_EQ(found ? Value(found) : -1.0f, row.value) << row.time << " qualifier " << row.qualifier;
    }
    // Values run linearly between neighbours and hold outside them: 2.5 s is three quarters of the
    // way from 0 at 1 s to 2 at 3 s, which gives 1.5. At 0.000001 s plain interpolation would give
    // 0.999999; the exact 1.0 shows that the time is taken as the point's own.
    const std::vector<std::pair<double, float>> values{{-1.0, 1.0f}, {0.0, 1.0f}, {0.000001, 1.0f}, {6.0, 2.0f},
                                                       {2.0, 1.0f},  {2.5, 1.5f}, {0.25, 0.75f}};
    for (const auto& [time, value] : values)
        EXPECT_EQ(track.GetParamValue(STime(time), false), value) << time;

    EXPECT_EQ(track.GetNumParams(), 3u);
    EXPECT_EQ(track.GetLength(), STime(3.0));
    EXPECT_EQ(Value(track.GetParam(1)), 0.0f);
    // The index is checked: with three points, 3 is one past the end and gives null. GetNextParam
    // likewise gives null after the last point and for a null argument.
    EXPECT_FALSE(track.GetParam(3));
    EXPECT_EQ(Value(track.GetNextParam(track.GetParam(1))), 2.0f);
    EXPECT_FALSE(track.GetNextParam(track.GetParam(2)));
    EXPECT_FALSE(track.GetNextParam(SParamPtr()));
    // Point ends and lengths: the last point runs on without a parent element.
    EXPECT_EQ(track.GetParam(0)->GetEnd(), STime(1.0));
    EXPECT_EQ(track.GetParam(1)->GetLength(), STime(2.0));
    EXPECT_GT(track.GetParam(2)->GetLength().GetDoubleValue(), 1e300);
}

TEST_F(ParamTrackTest, TheTrackSelfTestPasses)
{
    EXPECT_TRUE(SParamTrack::Tester());
}

TEST_F(ParamTrackTest, LimitsAndDefaultsFollowTheUsage)
{
    struct Row {
        uint32_t usage;
        float min, max, def;
        float in, clamped;
    };
    // The usage alone decides limits and default. Each input lies outside its row's range, so the
    // stored value must be the nearer limit: 2.5 becomes 2, -3 becomes -1, and 0.5 becomes 0 where
    // both limits are 0.
    const std::vector<Row> rows{
        {0x10010, 0.0f, 2.0f, 1.0f, 2.5f, 2.0f},
        {0x20010, -1.0f, 1.0f, 0.0f, -3.0f, -1.0f},
        {0x10, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f},
    };
    for (const Row& row : rows) {
        SParamTrack track(row.usage);
        EXPECT_EQ(track.GetClass(), SSeqTrackBase::kParamTrack);
        EXPECT_EQ(track.GetParamLimitMin(), row.min);
        EXPECT_EQ(track.GetParamLimitMax(), row.max);
        EXPECT_EQ(track.GetParamDefault(), row.def);
        // Equal limits count as not valid, which is the case in the last row.
        EXPECT_EQ(track.IsParamLimitsValid(), row.max > row.min);
        ASSERT_EQ(track.GetNumParams(), 1u);
        EXPECT_EQ(Value(track.GetParam(0)), row.def);
        // The return value is what was stored after limiting, not what was passed in.
        EXPECT_EQ(track.ChangeParamValue(track.GetParam(0), row.in), row.clamped);
        EXPECT_EQ(Value(track.GetParam(0)), row.clamped);
        EXPECT_FALSE(track.IsChanged() && track.GetParamValue(STime(-1.0), false) != row.def);
    }
}

TEST_F(ParamTrackTest, ThePointAtZeroStaysAndTogglingAddsOrRemoves)
{
    SParamTrack track(SSeqTrackBase::kUsageVolumeTrack);
    Fill(track);
    EXPECT_FALSE(track.SlideParam(track.GetParam(0), STime(0.5), false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "1=0", "3=2"}));
    // The value is moved off the default first. Reading 1 again after the detach then proves that
    // a new default point took the place of the old one, which held 0.5.
    ASSERT_TRUE(track.ChangeParamValue(track.GetParam(0), 0.5f) == 0.5f);
    EXPECT_TRUE(track.DetachParam(track.GetParam(0)));
    EXPECT_EQ(Points(track), (Strings{"0=1", "1=0", "3=2"})); // a default point came back

    // Nothing lies at 2 s, so toggling adds a point there and selects it. Its value is 0, not the
    // 1 that interpolation between 1 s and 3 s would give.
    EXPECT_TRUE(track.ToggleParam(STime(2.0), false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "1=0", "2=0*", "3=2"}));
    // A point does lie at 1 s, so the same call removes it. The selection of the point at 2 s is
    // untouched.
    EXPECT_TRUE(track.ToggleParam(STime(1.0), false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0*", "3=2"}));
    EXPECT_TRUE(track.ToggleParam(STime(-4.0), false)); // limited to 0: the point there goes, a default returns
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0*", "3=2"}));

    // Clearing still leaves one default point at 0, so the track does not become empty.
    track.ClearParams();
    EXPECT_EQ(Points(track), (Strings{"0=1"}));
}

TEST_F(ParamTrackTest, SlidingMovesAPointUnlessThePlaceIsTaken)
{
    SParamTrack track(SSeqTrackBase::kUsageVolumeTrack);
    Fill(track);
    EXPECT_TRUE(track.SlideParam(track.GetParam(1), STime(2.0), false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0", "3=2"}));
    // Onto another point: refused, and the point stays where it was.
    EXPECT_FALSE(track.SlideParam(track.GetParam(1), STime(3.0), false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0", "3=2"}));
    // This overload takes the point by reference and keeps to the same limit and the same refusal
    // as the one taking a pointer.
    EXPECT_FALSE(track.SlideParam(*track.GetParam(2), STime(-1.0), false)); // limited to 0, which is taken
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0", "3=2"}));
    EXPECT_FALSE(track.SlideParam(SParamPtr(), STime(1.0), false));
}

TEST_F(ParamTrackTest, SettingAPointsLengthMovesTheNextPoint)
{
    struct Row {
        const char* name;
        uint32_t point;
        double length;
        bool result;
        Strings after;
    };
    // The next point moves to the start of the given point plus the length, and points that are
    // passed on the way are dropped. In "past later points" the new end is 0 + 4.5; the points at
    // 1 s and 3 s both lie before it, so the later one moves to 4.5 with its value 2, the one at 1
    // s goes, and the one at 5 s stays. A length that is already right, is not positive or belongs
    // to the last point changes nothing and returns false.
    const std::vector<Row> rows{
        {"shorter", 1, 1.0, true, {"0=1", "1=0", "2=2", "5=0.5"}},
        {"longer", 1, 2.5, true, {"0=1", "1=0", "3.5=2", "5=0.5"}},
        {"past later points", 0, 4.5, true, {"0=1", "4.5=2", "5=0.5"}},
        {"unchanged", 1, 2.0, false, {"0=1", "1=0", "3=2", "5=0.5"}},
        {"not positive", 1, 0.0, false, {"0=1", "1=0", "3=2", "5=0.5"}},
        {"last point", 3, 1.0, false, {"0=1", "1=0", "3=2", "5=0.5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SParamTrack track(SSeqTrackBase::kUsageVolumeTrack);
        Fill(track);
        ASSERT_TRUE(track.AddParam(STime(5.0), 0.5f, false));
        EXPECT_EQ(track.SetParamLength(track.GetParam(row.point), STime(row.length)), row.result);
        EXPECT_EQ(Points(track), row.after);
    }
}

TEST_F(ParamTrackTest, SelectionAndLocking)
{
    SParamTrack track(SSeqTrackBase::kUsageVolumeTrack);
    Fill(track);
    // Both ends of the range count, so the points at exactly 1 s and 3 s are selected.
    track.SetParamsSelected(SRangeTime(STime(1.0), STime(3.0)), true, false);
    EXPECT_EQ(Points(track), (Strings{"0=1", "1=0*", "3=2*"}));
    EXPECT_EQ(track.GetNumSelectedParams(), 2u);
    // The set starts with an unselected point in it. Ending with two entries and not three shows
    // that GetSelectedParams empties the set before filling it.
    SParamTrackBase::ParamSet selected{track.GetParam(0)};
    track.GetSelectedParams(selected);
    EXPECT_EQ(selected.size(), 2u);
    track.SetOnlyParamSelected(track.GetParam(0));
    EXPECT_EQ(Points(track), (Strings{"0=1*", "1=0", "3=2"}));
    // This adds to the selection: the point at 0 s was selected before and still counts, which
    // makes three.
    track.SetParamsSelectedToEnd(STime(1.0), true, false);
    EXPECT_EQ(track.GetNumSelectedParams(), 3u);

    // Locking drops the selection and blocks a new one, so SetAllParamsSelected has no effect
    // until the track is unlocked.
    EXPECT_TRUE(track.SetLocked(true));
    EXPECT_FALSE(track.HasSelectedParams());
    track.SetAllParamsSelected(true);
    EXPECT_FALSE(track.HasSelectedParams());
    EXPECT_TRUE(track.SetLocked(false));
    track.SetAllParamsSelected(true);
    EXPECT_EQ(track.GetNumSelectedParams(), 3u);
}

// Records the flags of each change event of the track.
class RecordingParamTrack : public SParamTrack {
public:
    RecordingParamTrack() : SParamTrack(kUsageVolumeTrack) {}
    void HandleChange() override
    {
        // The flags are copied before the base class handles the change, so the record does not
        // depend on what it does with them.
        handled.push_back(GetChangedFlags().GetFlags());
        SParamTrack::HandleChange();
    }
    std::vector<uint32_t> handled;
};

TEST_F(ParamTrackTest, PointChangesReachTheTrackWithTheirRange)
{
    struct Row {
        const char* name;
        std::function<void(SParamTrack&)> change;
        uint32_t flags;
        double rangeStart, rangeEnd; // negative: no range cached
    };
    // A changed value or selection caches the span from the point to the next one, 1 to 3 s here.
    // A move caches the span from the new start, 2 to 3 s. Adding and removing cache none, and
    // setting the value a point already has raises no event at all.
    const std::vector<Row> rows{
        {"add", [](SParamTrack& t) { t.AddParam(STime(2.0), 0.5f, false); }, 256, -1, -1},
        {"remove", [](SParamTrack& t) { t.DetachParam(t.GetParam(1)); }, 128, -1, -1},
        {"value", [](SParamTrack& t) { t.ChangeParamValue(t.GetParam(1), 0.5f); }, 512, 1.0, 3.0},
        {"same value", [](SParamTrack& t) { t.ChangeParamValue(t.GetParam(1), 0.0f); }, 0, -1, -1},
        {"select", [](SParamTrack& t) { t.GetParam(1)->SetSelected(true); }, 1024, 1.0, 3.0},
        {"move", [](SParamTrack& t) { t.GetParam(1)->SetStart(STime(2.0)); }, 512, 2.0, 3.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingParamTrack track;
        Fill(track);
        // Fill queues events of its own. They are delivered and forgotten here so that the record
        // holds what the row's change causes.
        B()->BroadcastAllWaiting();
        track.handled.clear();
        row.change(track);
        // The range is looked at while the event still waits in the queue.
        if (row.rangeStart >= 0) {
            ASSERT_NE(track.GetOriginalRange(), nullptr);
            EXPECT_EQ(track.GetOriginalRange()->GetStart(), STime(row.rangeStart));
            EXPECT_EQ(track.GetOriginalRange()->GetEnd(), STime(row.rangeEnd));
        } else {
            EXPECT_EQ(track.GetOriginalRange(), nullptr);
        }
        B()->BroadcastAllWaiting();
        if (row.flags == 0)
            EXPECT_TRUE(track.handled.empty());
        else
            EXPECT_EQ(track.handled, std::vector<uint32_t>{SChanges::kChangedAny | row.flags});
    }
}

// An element's track: times relative to the element and limited to it.
class ElementChangeRecorder : public TestElement {
public:
    void HandleChange() override
    {
        handled.push_back(GetChangedFlags().GetFlags());
        TestElement::HandleChange();
    }
    std::vector<uint32_t> handled;
};

TEST_F(ParamTrackTest, ATrackOfAnElementKeepsItsPointsWithinIt)
{
    ElementChangeRecorder element;
    // The element covers 10 to 15 s. Times passed in below are on the project's timeline unless a
    // flag makes them relative, so 12 s is stored as 2 s into the element.
    element.SetDuration(STime(5.0));
    element.SetRange(STime(10.0), STime(15.0));
    SParamTrack track(SSeqTrackBase::kUsageVolumeTrack);
    track.SetParentElement(&element);
    EXPECT_TRUE(track.HasParentElement());
    ASSERT_TRUE(track.AddParam(STime(12.0), 0.5f, false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0.5"}));
    EXPECT_EQ(track.GetParam(1)->GetStart(), STime(12.0));
    // With a parent element the last point ends where the element does: at 15 s, or 5 s relative,
    // which makes it 3 s long.
    EXPECT_EQ(track.GetParam(1)->GetEnd(), STime(15.0));
    EXPECT_EQ(track.GetParam(1)->GetEnd(true), STime(5.0));
    EXPECT_EQ(track.GetParam(1)->GetLength(), STime(3.0));
    // Both calls ask for the same place, once as project time and once relative to the element. It
    // is halfway between 1 at 0 s and 0.5 at 2 s, hence 0.75.
    EXPECT_FLOAT_EQ(track.GetParamValue(STime(11.0), false), 0.75f);
    EXPECT_FLOAT_EQ(track.GetParamValue(STime(1.0), true), 0.75f);
    EXPECT_TRUE(track.CreateParam(STime(30.0), 2.0f, false)); // limited to the element's end
    EXPECT_EQ(Points(track), (Strings{"0=1", "2=0.5", "5=2"}));
    EXPECT_FALSE(track.SlideParam(track.GetParam(1), STime(4.0), false)); // before the element: 0, taken
    EXPECT_TRUE(track.SlideParam(track.GetParam(1), STime(14.0), false));
    EXPECT_EQ(Points(track), (Strings{"0=1", "4=0.5", "5=2"}));
    B()->BroadcastAllWaiting();

    // The element shrinks: the next addition drops the points beyond it, and
    // the element hears of the track's changes.
    element.handled.clear();
    element.SetDuration(STime(3.0));
    element.SetEnd(STime(13.0));
    // The shrinking raises events for the element itself. They are delivered and cleared so that
    // the later check sees those caused by the track.
    B()->BroadcastAllWaiting();
    element.handled.clear();
    // The element now ends 3 s after its start, so the points at relative 4 s and 5 s are dropped
    // while the new one lands at 1 s.
    ASSERT_TRUE(track.AddParam(STime(11.0), 0.25f, false));
    track.SetLocked(true);
    B()->BroadcastAllWaiting();
    EXPECT_EQ(Points(track), (Strings{"0=1", "1=0.25"}));
    EXPECT_FALSE(track.GetParam(0)->IsSelected());
    ASSERT_FALSE(element.handled.empty());
    // Both bits must be in the last event, so the addition and the lock arrive together. 0x100 is
    // the 256 that an added point raises on the track.
    EXPECT_EQ(element.handled.back() & 0x200100u, 0x200100u); // a point added; locked, translated
}

class ParamTrackXMLTest : public ParamTrackTest {
protected:
    void SetUp() override
    {
        ParamTrackTest::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    }
    void TearDown() override
    {
        // The members are destroyed after TearDown, which would be too late: Xerces objects must
        // be released before the framework is terminated.
        m_Db.Close();
        REVODatabase::TerminateXMLFramework();
        ParamTrackTest::TearDown();
    }
    // Parses the text; the accessor's default node is its root.
    void Parse(const std::string& xml)
    {
        // The size is in bytes without the terminating zero. If the import fails, the ASSERT
        // leaves this function and m_Xml is not set to the document.
        ASSERT_TRUE(
            m_Db.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())));
        m_Xml.Initialize(&m_Db, m_Db.GetDocumentRootNode());
    }
    // The search starts at the accessor's default node, so Parse must have run.
    xercesc::DOMNode* FirstTrack() { return m_Xml.FindOneOf(SString(u"SeqTrack")); }
    REVODatabase m_Db;
    REVOBase m_Xml;
};

TEST_F(ParamTrackXMLTest, ATrackIsWrittenAndReadBackAndCopied)
{
    SParamTrack written(SSeqTrackBase::kUsagePanTrack);
    written.SetName(SString(u"Pan"));
    ASSERT_TRUE(written.AddParam(STime(0.5), -0.25f, false));
    ASSERT_TRUE(written.AddParam(STime(2.125), 1.0f, false));
    // A selected point gives the lock below something to clear; the points read back carry no
    // star.
    written.GetParam(1)->SetSelected(true);
    written.SetLocked(true);
    Parse("<Project/>");
    ASSERT_TRUE(written.Serialize(false, &m_Xml, m_Db.GetDocumentRootNode(), nullptr, 101));
    // Writing must leave the default node at the root, since the relative paths below and
    // FirstTrack start from it.
    EXPECT_EQ(m_Xml.GetDefaultNode(), m_Db.GetDocumentRootNode());
    EXPECT_EQ(N(m_Xml.GetAttributeString(SString(u"class"), SString(u"SeqTrack"))), "Param");
    EXPECT_EQ(m_Xml.GetCountOf(SString(u"SeqTrack/Param")), 3u);

    // Made without a usage: the pan usage, and the limits that follow from it, come from the XML.
    SParamTrack read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, FirstTrack(), nullptr, 101));
    EXPECT_EQ(read.GetUsage(), SSeqTrackBase::kUsagePanTrack);
    EXPECT_EQ(read.GetParamLimitMin(), -1.0f);
    EXPECT_EQ(read.GetName(), SString(u"Pan"));
    EXPECT_TRUE(read.IsLocked());
    EXPECT_EQ(Points(read), Points(written));
    EXPECT_EQ(Points(read), (Strings{"0=0", "0.5=-0.25", "2.125=1"})); // locking deselected

    const auto copy = boost::dynamic_pointer_cast<SParamTrack>(read.MakeCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(Points(*copy), Points(read));
    EXPECT_EQ(copy->GetParamLimitMin(), -1.0f);
    // The points of a copy must name the copy as their parent, not the track they came from.
    EXPECT_EQ(copy->GetParam(1)->GetParentTrack(), copy.get());
    // A volume track has a lower limit of 0, so the -1 read below shows that the limits are taken
    // over with the points.
    SParamTrack other(SSeqTrackBase::kUsageVolumeTrack);
    other.CopyInternally(&read);
    EXPECT_EQ(Points(other), Points(read));
    EXPECT_EQ(other.GetParamLimitMin(), -1.0f);
}

TEST_F(ParamTrackXMLTest, DamagedPointsAreLeftOutAndAPointAtZeroIsKept)
{
    // 1e999 is beyond the range of a double, so the point with that value and the one with that
    // negative start are left out. The point at -1 s leaves no trace either: 0 s keeps the default
    // 1, not 0.75. The one at 1.000001 s counts as the same place as 1 s, where the first point
    // read keeps its 0.5.
    Parse("<Project><SeqTrack class='Param' name='V' enabled='true'><usage>Param</usage><usage>Volume</usage>"
          "<Param selected='false'><start>1.0</start><value>0.5</value></Param>"
          "<Param selected='false'><start>2.0</start><value>1e999</value></Param>"
          "<Param selected='false'><start>-1e999</start><value>0.5</value></Param>"
          "<Param selected='false'><start>-1.0</start><value>0.75</value></Param>"
          "<Param selected='false'><start>1.000001</start><value>0.25</value></Param>"
          "<Param selected='true'><start>3.0</start><value>1.5</value></Param>"
          "</SeqTrack></Project>");
    SParamTrack read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, FirstTrack(), nullptr, 101));
    EXPECT_EQ(Points(read), (Strings{"0=1", "1=0.5", "3=1.5*"}));
    EXPECT_FALSE(read.Serialize(true, nullptr, FirstTrack(), nullptr, 101));
    EXPECT_FALSE(read.Serialize(true, &m_Xml, nullptr, nullptr, 101));
}

} // namespace
