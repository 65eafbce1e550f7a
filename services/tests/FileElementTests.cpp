/*
 * Checks how a sequence element that plays an audio file chooses which parts of the file to play.
 * The fixture writes one 60 s sine file and opens it, and the tests build elements on it with
 * chosen length, flags, trims and crossfade. They then read the resulting clips back, or the
 * values the setters kept, so the expected numbers follow from those 60 s. Further tests take
 * elements through a left-edge drag on a track, through XML and back, and through copying. The
 * elements refer to the opened file by plain pointer, so the file has to outlive them.
 */
#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "SElementFactory.h"
#include "SSeqElementFile.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tf::test;

namespace {

// Owns the one source file and the elements made from it, so a test can hold plain references to
// elements until TearDown.
class FileElementTest : public ProjectXMLTest {
protected:
    void SetUp() override
    {
        ProjectXMLTest::SetUp();
        const auto path = m_Dir.path() / "take.wav";
        writeAudioFile(path, makeSine(60 * 8000, 8000, 330.0, 0.3), "wav"); // 60 s
        m_File = std::make_shared<SSoundFile>();
        ASSERT_EQ(m_File->Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
        // The expected source ranges are worked out from a file of exactly 60 s, so a wrong length
        // stops the test here instead of failing each sum later.
        ASSERT_EQ(m_File->GetFileLength(), STime(60.0));
    }
    void TearDown() override
    {
        // The elements were made from m_File.get(), which shares no ownership, so they are dropped
        // before the file is.
        m_Elements.clear();
        m_File.reset();
        ProjectXMLTest::TearDown();
    }
    // A file element of the given length, flags, trims and crossfade.
    SSeqElementFile& Make(double length, uint32_t flags, double clipStart = 0.0, double clipEnd = 0.0)
    {
        // Starts from the whole file, then sets the trims before the duration, because the
        // duration is limited to what the trims leave. Asking for 30 s with trims of 10 and 5
        // leaves room for 45 and gives 30; trims of 50.33 and 3 give only about 6.67.
        auto element = SSeqElementFile::Make(STime(60.0), m_File.get());
        element->SetFlags(flags);
        element->SetClipStart(STime(clipStart));
        element->SetClipEnd(STime(clipEnd));
        element->SetDuration(STime(length));
        // Takes the duration that was accepted, which can be shorter than the length asked for.
        element->SetLength(element->GetDuration());
        element->PerformElementChangedTasks();
        // The vector keeps a share of the element, so the returned reference stays valid after the
        // local pointer is gone.
        m_Elements.push_back(element);
        return *element;
    }
    struct Clip {
        double start, sourceStart, sourceEnd, fadeIn, fadeOut;
    };
    // Turns each clip's timings into plain seconds, so that the tests can compare them with a
    // tolerance.
    static std::vector<Clip> Clips(SSeqElementFile& element)
    {
        std::vector<Clip> clips;
        for (uint32_t n = 0; n < element.GetNumSoundClips(); ++n) {
            SSoundClip clip;
            element.GetSoundClipTimings(n, clip);
            clips.push_back({clip.GetStart().GetDoubleValue(), clip.GetSourceRange().GetStart().GetDoubleValue(),
                             clip.GetSourceRange().GetEnd().GetDoubleValue(),
                             clip.GetEnvelope().GetFadeInLength().GetDoubleValue(),
                             clip.GetEnvelope().GetFadeOutLength().GetDoubleValue()});
        }
        return clips;
    }

    ScopedTempDir m_Dir;
    std::shared_ptr<SSoundFile> m_File;
    std::vector<boost::shared_ptr<SSeqElementFile>> m_Elements;
};

TEST_F(FileElementTest, AutoFitPlaysTheBeginningThenCrossfadesIntoTheEnding)
{
    // The crossfade runs from 10 to 14 s in the element. The first clip therefore plays the file
    // from 0 to 10 + 4 = 14. The second starts at 10 and has 30 - 10 = 20 s to fill up to the
    // file's end, so it reads from 60 - 20 = 40. Both sound during the 4 s of overlap.
    SSeqElementFile& element = Make(30.0, SSeqElementFile::kAutoFitFlags);
    element.SetCrossfadeTime(STime(10.0));
    element.SetCrossfadeLength(STime(4.0));
    element.PerformElementChangedTasks();
    ASSERT_TRUE(element.DoAutoFit());
    const std::vector<Clip> clips = Clips(element);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_NEAR(clips[0].start, 0.0, 1e-9);
    EXPECT_NEAR(clips[0].sourceStart, 0.0, 1e-9);
    EXPECT_NEAR(clips[0].sourceEnd, 14.0, 1e-9);
    EXPECT_NEAR(clips[0].fadeOut, 4.0, 1e-9);
    EXPECT_NEAR(clips[1].start, 10.0, 1e-9);
    EXPECT_NEAR(clips[1].sourceStart, 40.0, 1e-9);
    EXPECT_NEAR(clips[1].sourceEnd, 60.0, 1e-9);
    EXPECT_NEAR(clips[1].fadeIn, 4.0, 1e-9);

    // As long as the file: one clip of all of it.
    element.SetDuration(STime(60.0));
    // With nothing of the file to leave out, no jump is needed, and the auto-fit flags alone do
    // not split the element.
    element.PerformElementChangedTasks();
    EXPECT_FALSE(element.DoAutoFit());
    const std::vector<Clip> whole = Clips(element);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(whole[0].sourceStart, 0.0, 1e-9);
    EXPECT_NEAR(whole[0].sourceEnd, 60.0, 1e-9);
}

TEST_F(FileElementTest, OneStretchAnchoredAtAHeldEndOrCentred)
{
    struct Row {
        uint32_t flags;
        double clipStart, clipEnd, from, to;
    };
    // With the ending held, the stretch ends at the trim, 60 - 5 = 55, and starts 20 s earlier at
    // 35. With the beginning held, it starts at the trim, 3, and ends at 23. With neither flag,
    // the 40 s left over are shared equally, so it runs from 20 to 40.
    const Row rows[] = {{SSeqElementFile::kHoldEnding, 0.0, 5.0, 35.0, 55.0},
                        {SSeqElementFile::kHoldBeginning, 3.0, 0.0, 3.0, 23.0},
                        {0, 0.0, 0.0, 20.0, 40.0}};
    for (const Row& row : rows) {
        SSeqElementFile& element = Make(20.0, row.flags, row.clipStart, row.clipEnd);
        const std::vector<Clip> clips = Clips(element);
        ASSERT_EQ(clips.size(), 1u) << row.flags;
        EXPECT_NEAR(clips[0].sourceStart, row.from, 1e-9) << row.flags;
        EXPECT_NEAR(clips[0].sourceEnd, row.to, 1e-9) << row.flags;
    }
}

TEST_F(FileElementTest, LimitsOfLengthTrimsAndCrossfade)
{
    SSeqElementFile& element = Make(30.0, SSeqElementFile::kAutoFitFlags);
    // From time 0 there are 30 s of room, yet 12 s is cut to 10, so the element's end is not what
    // limits the crossfade here. The setter still answers true for a value it had to cut.
    element.SetCrossfadeTime(STime(0.0));
    EXPECT_TRUE(element.SetCrossfadeLength(STime(12.0)));
    EXPECT_EQ(element.GetCrossfadeLength(), STime(10.0));

    SSeqElementFile& shortOne = Make(8.0, SSeqElementFile::kAutoFitFlags);
    // Here the element's end is the limit: 8 - 5 leaves 3 s for the crossfade.
    shortOne.SetCrossfadeTime(STime(5.0));
    shortOne.SetCrossfadeLength(STime(12.0));
    EXPECT_EQ(shortOne.GetCrossfadeLength(), STime(3.0));

    // Longer than the trimmed file: stops there.
    SSeqElementFile& trimmed = Make(30.0, SSeqElementFile::kAutoFitFlags, 10.0, 5.0);
    // The trims leave 60 - 10 - 5 = 45 s, which is where a request for 100 stops. The crossfade
    // ends at 25 + 5 = 30, inside the 45, so it keeps its place.
    trimmed.SetCrossfadeTime(STime(25.0));
    trimmed.SetCrossfadeLength(STime(5.0));
    trimmed.SetDuration(STime(100.0));
    EXPECT_EQ(trimmed.GetDuration(), STime(45.0));
    EXPECT_EQ(trimmed.GetCrossfadeTime(), STime(25.0));
    // Shorter than the crossfade's end: the crossfade moves to the middle.
    trimmed.SetDuration(STime(28.0));
    // The crossfade would have ended at 30, past the new 28, so it now starts at 28 / 2.
    EXPECT_EQ(trimmed.GetCrossfadeTime(), STime(14.0));
    // ... and is cut to end within it.
    trimmed.SetDuration(STime(6.0));
    // From 14 the 5 s crossfade would end at 19. It moves to 6 / 2 = 3, and only 3 of its 5 s fit
    // before the end.
    EXPECT_EQ(trimmed.GetCrossfadeTime(), STime(3.0));
    EXPECT_EQ(trimmed.GetCrossfadeLength(), STime(3.0));
    // Back to the longest duration these trims allow, so that the larger start trim below has
    // something to cut: 60 - 20 - 5 = 35.
    trimmed.SetDuration(STime(45.0));
    // A trim that leaves less than the element shortens it.
    EXPECT_TRUE(trimmed.SetClipStart(STime(20.0)));
    EXPECT_EQ(trimmed.GetDuration(), STime(35.0));
    // Setting the value it already has reports no change.
    EXPECT_FALSE(trimmed.SetClipStart(STime(20.0)));

    // Trims from track times only inside the element.
    SSeqElementFile& placed = Make(20.0, SSeqElementFile::kHoldBeginning);
    // The element covers 100 to 120 on the track. Time 99 lies before it and leaves the trim
    // alone; 104 is 4 s inside and becomes a trim of 4.
    placed.SetStart(STime(100.0));
    placed.SetLength(STime(20.0));
    EXPECT_FALSE(placed.SetClipStartFromSequenceTime(STime(99.0)));
    EXPECT_EQ(placed.GetClipStart(), STime(0.0));
    EXPECT_TRUE(placed.SetClipStartFromSequenceTime(STime(104.0)));
    EXPECT_EQ(placed.GetClipStart(), STime(4.0));
}

// A left-edge drag lengthens the element only as far as its file reaches;
// the right edge stays where it was, and a refused drag moves nothing.
TEST_F(FileElementTest, ALeftEdgeDragStopsAtTheFilesLengthAndAtTimeZero)
{
    struct Row {
        const char* name;
        double length, start, delta;
        bool done;
        double startAfter, lengthAfter;
    };
    // A negative delta drags to the left. A drag that can go only part of the way still counts as
    // done: at 58 s only 2 of the 5 s are left in the file, and from 3 s only 3 remain before time
    // 0.
    const Row rows[] = {
        {"spans its whole file already", 60.0, 100.0, -5.0, false, 100.0, 60.0},
        {"room for 2 s of the file", 58.0, 100.0, -5.0, true, 98.0, 60.0},
        {"room for all of it", 40.0, 100.0, -5.0, true, 95.0, 45.0},
        {"stops at time 0", 40.0, 3.0, -5.0, true, 0.0, 43.0},
        {"shortened from the left", 40.0, 100.0, 5.0, true, 105.0, 35.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SSeqTrackEdit track(SSeqTrackBase::kUsageAudio);
        auto element = SSeqElementFile::Make(STime(row.length), m_File.get());
        track.AddElement(element, STime(row.start));
        Tick();
        // Taken before the drag, since the same right edge must come out afterwards in every row,
        // the refused one included.
        const double end = element->GetEnd().GetDoubleValue();
        EXPECT_EQ(track.ElementExtendLeft(element, STime(row.delta)), row.done);
        Tick();
        EXPECT_NEAR(element->GetStart().GetDoubleValue(), row.startAfter, 1e-9);
        EXPECT_NEAR(element->GetDuration().GetDoubleValue(), row.lengthAfter, 1e-9);
        EXPECT_NEAR(element->GetEnd().GetDoubleValue(), end, 1e-9);
    }
}

TEST_F(FileElementTest, MakeFitsTheLengthToTheFile)
{
    struct Row {
        double asked, got;
    };
    // Asking for half a second gives the whole file, as does asking for more than it holds; 12 s
    // is taken as asked. The crossfade starts halfway, at 30 or 6 s, and both halves exceed 5 s,
    // so its expected length is 5 in each row.
    for (const Row& row : {Row{0.5, 60.0}, Row{90.0, 60.0}, Row{12.0, 12.0}}) {
        auto element = SSeqElementFile::Make(STime(row.asked), m_File.get());
        ASSERT_TRUE(element);
        EXPECT_EQ(element->GetDuration(), STime(row.got)) << row.asked;
        EXPECT_EQ(element->GetCrossfadeTime(), STime(row.got / 2));
        EXPECT_EQ(element->GetCrossfadeLength(), STime(std::min(5.0, row.got / 2)));
        EXPECT_TRUE(element->GetFlags().IsFlagSet(SSeqElementFile::kHoldBeginning));
        EXPECT_EQ(element->GetSourceFile(), m_File.get());
    }
    EXPECT_FALSE(SSeqElementFile::Make(STime(5.0), nullptr));
    // The factory must build this very class for the type number; the cast gives null for another
    // class or for no element.
    EXPECT_TRUE(dynamic_cast<SSeqElementFile*>(SElementFactory::Create(SElementBase::kFileElement).get()));
}

TEST_F(FileElementTest, WrittenAndReadBackAndCopied)
{
    // The element is written and read with the same table, so the file read back must be the same
    // object, not merely an equal one.
    SSoundFileTable files{{SString(u"1"), m_File.get()}};
    SSeqElementFile& element = Make(30.0, SSeqElementFile::kAutoFitFlags, 2.0, 3.0);
    element.SetCrossfadeTime(STime(11.0));
    element.SetCrossfadeLength(STime(3.0));
    element.SetStart(STime(7.0));
    ASSERT_TRUE(element.Serialize(false, &m_Xml, m_Root, &files, 101));
    // Starts as a default element, so the values checked below must come from the XML.
    SSeqElementFile read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"Element")), &files, 101));
    const SElementPtr copy = element.MakeCopy();
    for (SSeqElementFile* other : {&read, static_cast<SSeqElementFile*>(copy.get())}) {
        EXPECT_EQ(other->GetDuration(), STime(30.0));
        EXPECT_EQ(other->GetClipStart(), STime(2.0));
        EXPECT_EQ(other->GetClipEnd(), STime(3.0));
        EXPECT_EQ(other->GetCrossfadeTime(), STime(11.0));
        EXPECT_EQ(other->GetCrossfadeLength(), STime(3.0));
        EXPECT_EQ(other->GetSourceFile(), m_File.get());
        EXPECT_EQ(other->GetNumSoundClips(), 2u);
    }

    // Damaged values are refused.
    for (const char* bad : {"nan", "-1", "1e300", "x"}) {
        // The same document is damaged anew each time, and each value is read into a fresh
        // element, so nothing carries over from the value before.
        m_Xml.SetValueString(SString::FromUTF8(bad), SString(u"Element/TrimEnd"));
        SSeqElementFile refused;
        EXPECT_FALSE(refused.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"Element")), &files, 101)) << bad;
    }
}

// A crossfade cut to end at the element's end, with times that ten decimals do
// not hold exactly: written, read back and written again gives the same values.
TEST_F(FileElementTest, ACutCrossfadeWrittenTwiceIsWrittenTheSame)
{
    SSoundFileTable files{{SString(u"1"), m_File.get()}};
    const char16_t* names[] = {u"duration", u"CrossFadeStart", u"CrossFadeLength", u"TrimStart", u"TrimEnd"};
    // Compares the stored text and not the numbers, so a difference in the last decimal or in a
    // sign shows up.
    const auto values = [&] {
        std::vector<std::string> texts;
        for (const char16_t* name : names)
            texts.push_back(m_Xml.GetValueString(SString(u"Element/") + SString(name)).ToUTF8());
        return texts;
    };
    struct Row {
        double clipStart, clipEnd;
    };
    // The trims leave 60 - 50.3333333333 - 3 = 6.6666666667 s and 60 - 52.7142857143 =
    // 7.2857142857 s, so half of either is shorter than the 5 s crossfade asked for.
    for (const Row& row : {Row{50.3333333333, 3.0}, Row{52.7142857143, 0.0}}) {
        SSeqElementFile& element = Make(30.0, SSeqElementFile::kAutoFitFlags, row.clipStart, row.clipEnd);
        element.SetCrossfadeLength(STime(5.0));
        ASSERT_LT(element.GetDuration(), STime(10.0));
        ASSERT_EQ(element.GetCrossfadeTime() + element.GetCrossfadeLength(), element.GetDuration());

        ASSERT_TRUE(element.Serialize(false, &m_Xml, m_Root, &files, 101));
        const std::vector<std::string> first = values();
        SSeqElementFile read;
        ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"Element")), &files, 101));
        // The first element leaves the document before the second is written, so values() finds
        // the new one. removeChild hands the node back, and release frees it.
        m_Root->removeChild(m_Root->getFirstChild())->release();
        ASSERT_TRUE(read.Serialize(false, &m_Xml, m_Root, &files, 101));
        EXPECT_EQ(values(), first) << row.clipStart << " " << row.clipEnd;
        // The length written is the cut one, to the last digit or one less.
        EXPECT_NEAR(std::stod(first[2]), element.GetCrossfadeLength().GetDoubleValue(), 1.5e-10);
        m_Root->removeChild(m_Root->getFirstChild())->release();
    }

    // A length read as "-0": the crossfade moves to 0, not to -0.
    SSeqElementFile& element = Make(30.0, SSeqElementFile::kAutoFitFlags);
    ASSERT_TRUE(element.Serialize(false, &m_Xml, m_Root, &files, 101));
    // Index 1, the crossfade start, is compared as text because -0 and 0 are equal as numbers.
    m_Xml.SetValueString(SString(u"-0.0000000000"), SString(u"Element/duration"));
    SSeqElementFile read;
    ASSERT_TRUE(read.Serialize(true, &m_Xml, m_Xml.FindOneOf(SString(u"Element")), &files, 101));
    m_Root->removeChild(m_Root->getFirstChild())->release();
    ASSERT_TRUE(read.Serialize(false, &m_Xml, m_Root, &files, 101));
    EXPECT_EQ(values()[1], "0.0000000000");
}

TEST_F(FileElementTest, VantrelRazorCopiesThePieces)
{
    SSeqElementFile& element = Make(30.0, SSeqElementFile::kAutoFitFlags);
    // The caller takes ownership of the returned track. It holds two elements because 30 s of a 60
    // s file play as two clips, beginning and ending.
    std::unique_ptr<SSeqTrackEdit> track(element.VantrelRazor());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetNumElements(), 2u);
    EXPECT_TRUE(element.CanVantrelExtend());
}

} // namespace
