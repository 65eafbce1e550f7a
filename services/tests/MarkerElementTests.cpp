/*
 * Checks how timeline markers, mood markers and external source records pick their shown names,
 * report changes, copy themselves and go through XML. The round-trip tests write an object under
 * m_Root through m_Xml, then read the same node into a fresh object and compare the two. Tests of
 * damaged or incomplete input go another way: Parse turns a short XML text into a document of its
 * own, and the object reads from it through m_Access. The three fixture names are aliases of one
 * class, so a change to FragmentTest reaches all of those suites.
 */
#include "ElementTestSupport.h"
#include "REVODatabase.h"
#include "SElementMarker.h"
#include "SElementMixLegacy.h"
#include "SExternalSourceInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses "<Project>" + fragment and returns the first "Element" (or the node
// the path names) with an accessor bound to the document.
class FragmentTest : public ProjectXMLTest {
protected:
    // Closes the fixture's own document first, while what the base fixture set up is still in
    // place; the base teardown comes last.
    void TearDown() override
    {
        m_Parsed.Close();
        ProjectXMLTest::TearDown();
    }
    // Returns null when the text is not well-formed XML. The node belongs to the document in
    // m_Parsed, so it must not be used after TearDown or kept across another Parse, which loads
    // into the same object.
    xercesc::DOMNode* Parse(const std::string& fragment, const char16_t* path = u"Element")
    {
        // The wrapper supplies the single root that XML demands, and the path is looked up from
        // that root, so callers name just the child, such as "Element".
        const std::string doc = "<Project>" + fragment + "</Project>";
        if (!m_Parsed.ImportXMLString(reinterpret_cast<const uint8_t*>(doc.data()), static_cast<uint32_t>(doc.size())))
            return nullptr;
        // The accessor has to be bound again after an import, because the root node it starts from
        // belongs to the document just loaded.
        m_Access.Initialize(&m_Parsed, m_Parsed.GetDocumentRootNode());
        return m_Access.FindOneOf(SString(path));
    }
    REVODatabase m_Parsed;
    // Refers to nodes of m_Parsed. Being declared after it, this member is destroyed before it.
    REVOBase m_Access;
};

using MarkerTest = FragmentTest;

// A marker's own name wins over its type: "Hit" stays "Hit" although the type is Music Out. With
// an empty name the type's text is shown, and both values of GetName's flag give the same result
// here.
TEST_F(MarkerTest, ShownNameIsItsOwnOrThatOfItsType)
{
    struct Row {
        const char16_t* name;
        SElementMarker::eMarkerType type;
        const char16_t* shown;
    };
    // The last but one row casts 7, which has no text, to the type: the name is then empty, just
    // as for kMarkerNone.
    const Row rows[] = {{u"", SElementMarker::kMarkerMusicOut, u"Music Out"},
                        {u"", SElementMarker::kMarkerMusicIn, u"Music In"},
                        {u"", SElementMarker::kMarkerNone, u""},
                        {u"", static_cast<SElementMarker::eMarkerType>(7), u""},
                        {u"Hit", SElementMarker::kMarkerMusicOut, u"Hit"}};
    for (const Row& row : rows) {
        SElementMarker marker;
        marker.SetName(SString(row.name));
        marker.SetMarkerType(row.type);
        EXPECT_EQ(marker.GetName(true), SString(row.shown)) << static_cast<int>(row.type);
        EXPECT_EQ(marker.GetName(false), SString(row.shown));
    }
}

// Texts are matched exactly. Lower case or a doubled space is enough to turn a known text into
// kMarkerNone, and a type out of range such as -1 gives an empty text.
TEST_F(MarkerTest, TypeTexts)
{
    EXPECT_EQ(SElementMarker::GetMarkerType(SString(u"Music Out")), SElementMarker::kMarkerMusicOut);
    EXPECT_EQ(SElementMarker::GetMarkerType(SString(u"Music In")), SElementMarker::kMarkerMusicIn);
    for (const char16_t* other : {u"music out", u"Music  In", u"", u"Marker"})
        EXPECT_EQ(SElementMarker::GetMarkerType(SString(other)), SElementMarker::kMarkerNone);
    EXPECT_EQ(SElementMarker::s_GetMarkerTypeName(SElementMarker::kMarkerMusicIn), SString(u"Music In"));
    EXPECT_TRUE(SElementMarker::s_GetMarkerTypeName(static_cast<SElementMarker::eMarkerType>(-1)).IsEmpty());
}

TEST_F(MarkerTest, SettingTheSameTypeTwiceReportsOneNameChange)
{
    RecordingEditTrack track(SSeqTrackBase::kUsageMarkers);
    SElementPtr element(new SElementMarker());
    track.AddElement(element, STime(3.0));
    // Lets the changes caused by adding the element arrive before the record is cleared, so that
    // they are not counted with the change of type below.
    Tick();
    track.handled.clear();
    auto* marker = static_cast<SElementMarker*>(element.get());
    EXPECT_TRUE(marker->SetMarkerType(SElementMarker::kMarkerMusicIn));
    // False means that nothing changed, so this call must add no second entry to the track's
    // record.
    EXPECT_FALSE(marker->SetMarkerType(SElementMarker::kMarkerMusicIn));
    Tick();
    ASSERT_EQ(track.handled.size(), 1u);
    // Tests the name bit alone, as other change bits may be set with it. A new type counts as a
    // name change because an unnamed marker shows its type's text.
    EXPECT_NE(track.handled[0] & SElementBase::kChangeName, 0u);
}

TEST_F(MarkerTest, ParticleAtItsStartAndCopies)
{
    SElementMarker marker;
    marker.SetName(SString(u"Cut"));
    marker.SetStart(STime(8.0));
    marker.SetMarkerType(SElementMarker::kMarkerMusicOut);
    marker.SetMarkerSubType(static_cast<SElementMarker::eMarkerSubType>(5));
    const SParticleSet& particles = marker.GetParticles();
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles.begin()->GetType(), SParticle::kLeftEdge);
    // The position is relative to the element: the marker starts at 8.0, yet its one particle lies
    // at 0.0.
    EXPECT_EQ(particles.begin()->GetPosition(), STime(0.0));
    EXPECT_TRUE(particles.begin()->IsAlignPoint());
    EXPECT_TRUE(particles.begin()->IsSnapPoint());

    // The cast gives an empty pointer if MakeCopy returned some other class, so the check below
    // also proves the class of the copy.
    auto copy = boost::dynamic_pointer_cast<SElementMarker>(marker.MakeCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(false), SString(u"Cut"));
    EXPECT_EQ(copy->GetMarkerType(), SElementMarker::kMarkerMusicOut);
    EXPECT_EQ(copy->GetMarkerSubType(), 5);
}

TEST_F(MarkerTest, WrittenAndReadBack)
{
    SElementMarker marker;
    marker.SetStart(STime(61.5));
    marker.SetMarkerType(SElementMarker::kMarkerMusicIn);
    // A negative subtype without a name of its own has to survive the trip as a plain number, so
    // -3 is expected both in the XML and after reading.
    marker.SetMarkerSubType(static_cast<SElementMarker::eMarkerSubType>(-3));
    ASSERT_TRUE(marker.Serialize(false, &m_Xml, m_Root, nullptr, 101));
    EXPECT_EQ(m_Xml.GetValueString(SString(u"Element/MarkerType")), SString(u"1"));
    EXPECT_EQ(m_Xml.GetValueString(SString(u"Element/MarkerSubType")), SString(u"-3"));
    // A marker is written without a length child.
    EXPECT_FALSE(m_Xml.Exists(SString(u"Element/length")));

    SElementMarker read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"Element")), nullptr, 101));
    EXPECT_EQ(read.GetStart(), STime(61.5));
    EXPECT_EQ(read.GetMarkerType(), SElementMarker::kMarkerMusicIn);
    EXPECT_EQ(read.GetMarkerSubType(), -3);
    // No name was set before writing, so this text is worked out from the type that was read.
    EXPECT_EQ(read.GetName(false), SString(u"Music In"));
}

// A missing type reads as 0. Text that is no whole number in range (nan, 1e300, 1.5, or
// 99999999999, which is beyond 32 bits) makes the whole read fail, and so does a start of -4
// beside a valid type.
TEST_F(MarkerTest, DamagedTypesAreRefusedAndMissingOnesReadAsNone)
{
    struct Row {
        const char* fragment;
        bool ok;
        int type;
    };
    const Row rows[] = {
        {"<Element name='A'><start>1</start></Element>", true, 0},
        {"<Element name='A'><start>1</start><MarkerType>2</MarkerType></Element>", true, 2},
        {"<Element name='A'><start>1</start><MarkerType>nan</MarkerType></Element>", false, 0},
        {"<Element name='A'><start>1</start><MarkerType>1e300</MarkerType></Element>", false, 0},
        {"<Element name='A'><start>1</start><MarkerType>1.5</MarkerType></Element>", false, 0},
        {"<Element name='A'><start>1</start><MarkerSubType>99999999999</MarkerSubType></Element>", false, 0},
        {"<Element name='A'><start>-4</start><MarkerType>1</MarkerType></Element>", false, 0},
    };
    for (const Row& row : rows) {
        SElementMarker marker;
        xercesc::DOMNode* node = Parse(row.fragment);
        // Tells a mistake in the fragment's XML from a refusal by the marker, which is what the
        // rows are about.
        ASSERT_NE(node, nullptr) << row.fragment;
        EXPECT_EQ(marker.Serialize(true, &m_Access, node, nullptr, 101), row.ok) << row.fragment;
        EXPECT_EQ(marker.GetMarkerType(), row.type) << row.fragment;
        if (!row.ok) {
            // The fragments carry the name 'A', so an empty name shows that a failed read did not
            // leave part of its values behind.
            EXPECT_TRUE(marker.GetName(false).IsEmpty()) << "a refused marker is left as it was";
        }
    }
}

using MoodMarkerTest = FragmentTest;

TEST_F(MoodMarkerTest, ANewOneIsAFullMixWithATwoSecondTransition)
{
    SElementMixLegacy mood;
    EXPECT_EQ(mood.GetName(false), SString(u"Full Mix"));
    EXPECT_EQ(mood.GetType(), SElementBase::kMoodMarkerElement);
    EXPECT_EQ(mood.GetPreset(), 0);
    EXPECT_FALSE(mood.IsCustomMix());
    EXPECT_EQ(mood.GetTransitionDuration(), STime(2.0));
    // Layers are numbered from 1 and kMaxLayers is itself a valid layer, hence the inclusive
    // bound.
    for (uint32_t layer = 1; layer <= SLayerMix::kMaxLayers; ++layer)
        EXPECT_EQ(mood.GetLayerMix().GetLayerValue(layer), 1.0f);
}

// Its own values survive a save (the first writers of this kind lost them).
TEST_F(MoodMarkerTest, WrittenAndReadBackWithItsMix)
{
    // The values differ from those of a new mood marker, so a field lost on the way would show up
    // as its default. The fractions 0.25, 0.5 and 1.25 are exact in binary, which lets the test
    // compare them for equality.
    SElementMixLegacy mood;
    mood.SetName(SString(u"Drums out"));
    mood.SetStart(STime(12.0));
    mood.SetDuration(STime(4.0));
    mood.SetLength(STime(4.0));
    mood.SetLeftFadeLength(STime(0.5));
    mood.SetPreset(3);
    mood.SetCustomMix(true);
    mood.SetTransitionDuration(STime(1.25));
    SLayerMix mix;
    mix.SetName(SString(u"custom"));
    mix.SetLayersUsed(3);
    mix.SetLayerValue(2, 0.25f);
    mood.SetLayerMix(mix);
    ASSERT_TRUE(mood.Serialize(false, &m_Xml, m_Root, nullptr, 101));
    EXPECT_EQ(m_Xml.GetAttributeString(SString(u"type"), SString(u"Element")), SString(u"MoodMarker"));

    SElementMixLegacy read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"Element")), nullptr, 101));
    EXPECT_EQ(read.GetName(false), SString(u"Drums out"));
    EXPECT_EQ(read.GetStart(), STime(12.0));
    EXPECT_EQ(read.GetDuration(), STime(4.0));
    EXPECT_EQ(read.GetLeftFadeLength(), STime(0.5));
    EXPECT_EQ(read.GetPreset(), 3);
    EXPECT_TRUE(read.IsCustomMix());
    EXPECT_EQ(read.GetTransitionDuration(), STime(1.25));
    EXPECT_TRUE(read.GetLayerMix() == mix);

    // Copies the object that was read, not the one first filled in, so values that came from XML
    // are shown to reach the copy as well.
    auto copy = boost::dynamic_pointer_cast<SElementMixLegacy>(read.MakeCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetPreset(), 3);
    EXPECT_TRUE(copy->IsCustomMix());
    EXPECT_EQ(copy->GetTransitionDuration(), STime(1.25));
    EXPECT_TRUE(copy->GetLayerMix() == mix);
    EXPECT_EQ(copy->GetName(false), SString(u"Drums out"));
}

// Reading replaces the defaults even where the XML has no value: the transition becomes 0.0 and
// does not keep the 2.0 s of a new mood marker.
TEST_F(MoodMarkerTest, AnOldOneWithoutItsValuesReadsAsZeros)
{
    SElementMixLegacy mood;
    // Parse binds m_Access while the arguments are being evaluated. That is early enough, since
    // Serialize gets the accessor's address and runs after all arguments are ready.
    ASSERT_TRUE(mood.Serialize(true, &m_Access, Parse("<Element type='MoodMarker' name='M'><start>3</start></Element>"),
                               nullptr, 100));
    EXPECT_EQ(mood.GetName(false), SString(u"M"));
    EXPECT_EQ(mood.GetDuration(), STime(0.0));
    EXPECT_EQ(mood.GetPreset(), 0);
    EXPECT_FALSE(mood.IsCustomMix());
    EXPECT_EQ(mood.GetTransitionDuration(), STime(0.0));

    SElementMixLegacy damaged;
    EXPECT_FALSE(damaged.Serialize(
        true, &m_Access, Parse("<Element name='M'><start>3</start><TransDuration>inf</TransDuration></Element>"),
        nullptr, 100));
    // 4294967296 is 2^32, one more than an unsigned 32-bit number holds; cut to 32 bits it would
    // pass as index 0.
    EXPECT_FALSE(damaged.Serialize(true, &m_Access,
                                   Parse("<Element name='M'><start>3</start><MixIndex>4294967296</MixIndex></Element>"),
                                   nullptr, 100));
    // After two refused reads the name is still the default and not the 'M' of the fragments.
    EXPECT_EQ(damaged.GetName(false), SString(u"Full Mix"));
    EXPECT_FALSE(damaged.SetTransitionDuration(STime(-1.0)));
}

// The dynamic cast is empty both for a null result and for an object of another class, so each
// check covers creation and class together.
TEST(ElementFactoryTest, MakesTheElementClassOfEachType)
{
    EXPECT_TRUE(boost::dynamic_pointer_cast<SElementMarker>(SElementFactory::Create(SElementBase::kMarkerElement)));
    EXPECT_TRUE(
        boost::dynamic_pointer_cast<SElementMixLegacy>(SElementFactory::Create(SElementBase::kMoodMarkerElement)));
    // For these numbers the factory returns an empty pointer, which callers have to expect for a
    // type without a class.
    for (uint32_t type : {0u, 3u, 5u, 32u, 0xFFFFFFFFu})
        EXPECT_FALSE(SElementFactory::Create(type)) << type;
    {
        // A stand-in kind takes the place of the real one while it is there.
        StTestElementKinds kinds;
        EXPECT_TRUE(boost::dynamic_pointer_cast<TestElement>(SElementFactory::Create(SElementBase::kMarkerElement)));
    }
    // The inner scope has ended and kinds is destroyed, so the factory must make the real marker
    // again.
    EXPECT_TRUE(boost::dynamic_pointer_cast<SElementMarker>(SElementFactory::Create(SElementBase::kMarkerElement)));
}

using ExternalSourceTest = FragmentTest;

TEST_F(ExternalSourceTest, WrittenAndReadBack)
{
    SExternalSourceInfo info;
    // Quotes and angle brackets have a meaning in XML, so this name comes back equal only if it is
    // escaped on writing and restored on reading.
    info.SetProjectName(SString(u"Trailer \"cut\" <3>"));
    info.SetSourceFile(SFileSpec(SString(u"/media/edits/trailer.prproj")));
    info.SetSequenceName(SString(u"Seq 01"));
    info.SetSourceApplication(SString(u"Editor"));
    info.SetTargetID(SString(u"{42}"));
    ASSERT_TRUE(info.Serialize(false, &m_Xml, m_Root, 101));
    EXPECT_EQ(m_Xml.GetAttributeString(SString(u"SourceFile"), SString(u"ExternalSource")),
              SString(u"/media/edits/trailer.prproj"));

    SExternalSourceInfo read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"ExternalSource")), 101));
    EXPECT_TRUE(read == info);
    SExternalSourceInfo copy(read);
    EXPECT_TRUE(copy == info);
    // Clear has to bring the object back to the state of a new one, including a source file that
    // is not valid.
    copy.Clear();
    EXPECT_TRUE(copy == SExternalSourceInfo());
    EXPECT_FALSE(copy.GetSourceFile().IsValid());
}

TEST_F(ExternalSourceTest, MissingAttributesAndAnEmptyFileReadAsEmpty)
{
    SExternalSourceInfo empty;
    ASSERT_TRUE(empty.Serialize(false, &m_Xml, m_Root, 101));
    // The attribute is written even when its value is empty; the "@" in the path selects an
    // attribute, not a child.
    EXPECT_TRUE(m_Xml.Exists(SString(u"ExternalSource/@TargetID")));
    SExternalSourceInfo readEmpty;
    // The old value shows that reading overwrites: an empty attribute must replace "old", not
    // leave it standing.
    readEmpty.SetTargetID(SString(u"old"));
    ASSERT_TRUE(readEmpty.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"ExternalSource")), 101));
    EXPECT_TRUE(readEmpty == SExternalSourceInfo());
    EXPECT_FALSE(readEmpty.GetSourceFile().IsValid());

    SExternalSourceInfo onlyName;
    // The path is passed because Parse looks for "Element" by default. Attributes that are absent
    // altogether read as empty, the same as those written empty above.
    ASSERT_TRUE(onlyName.Serialize(true, &m_Access, Parse("<ExternalSource ProjectName='P'/>", u"ExternalSource"), 0));
    EXPECT_EQ(onlyName.GetProjectName(), SString(u"P"));
    EXPECT_TRUE(onlyName.GetSequenceName().IsEmpty());
    EXPECT_TRUE(onlyName.GetSourceApplication().IsEmpty());
    EXPECT_TRUE(onlyName.GetTargetID().IsEmpty());
    EXPECT_FALSE(onlyName.GetSourceFile().IsValid());
}

} // namespace
