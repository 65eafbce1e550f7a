/*
 * Checks the movie editing classes against sound whose value at each frame is known, so a
 * misplaced frame or a wrong offset shows up as a number. The fixture has ffmpeg make a small set
 * of movies once, and its tests open them through SMovieEdit, load ranges into an SSoundPackage,
 * write user data back into copies, or play them. The container helpers come as a pair: one builds
 * a container and the other checks the same values after a trip through a file. The tests outside
 * the fixture cover user data parsing, handles, start-up and progress, and file type rules.
 * Start-up state, the progress box and the movie count are shared by the whole process, so tests
 * compare counts with a starting value or set that state themselves.
 */
#include "SAtomArray2.h"
#include "SFileSpec.h"
#include "SMemoryHandle.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SMovieFile.h"
#include "SQuickTime.h"
#include "SSampleDesc.h"
#include "SSoundPackage.h"
#include "SString.h"
#include "STrackSound.h"
#include "SUserData.h"

#include "MovieTestSupport.h"
#include "RecordingProgress.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using movietest::Ramp;

// Packs the characters with the first one in the highest byte, so "abcd" becomes 0x61626364. The
// parameter takes a literal of exactly four characters plus its terminator, which is why shorter
// codes are padded, as in "sel ". The casts to uint8_t stop a negative char from spreading its
// sign bit over the other bytes.
constexpr uint32_t EditFourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// 132,300 frames, three seconds at 44,100 Hz. The expected durations of 3.0 s and the range cut
// off at the end of the movie both depend on this length.
constexpr long kRampFrames = 3 * 44100;

SFileSpec EditSpec(const fs::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// Movies made once for the whole suite.
class MovieFiles : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture. The && chain stops at the first command that
    // fails and leaves s_Made false, and SetUp then fails each test instead of letting it run on
    // absent files.
    static void SetUpTestSuite()
    {
        // This has to come first, because Path() dereferences s_Dir.
        s_Dir = std::make_unique<tf::test::ScopedTempDir>();
        const fs::path wav = Path("ramp.wav");
        movietest::WriteRampWav(wav, kRampFrames, 2, 44100);
        // PCM and ALAC are lossless, so those movies can be compared frame by frame with the ramp.
        // AAC is not, so it gets a tone that is judged by pitch and level. With +faststart the
        // movie box stands before the media, where a change in its size affects the media's
        // offsets.
        s_Made = movietest::Convert(wav, Path("ramp.mov"), {"-c:a", "pcm_s16le", "-f", "mov"}) &&
                 movietest::Convert(wav, Path("faststart.mov"),
                                    {"-c:a", "pcm_s16le", "-movflags", "+faststart", "-f", "mov"}) &&
                 movietest::Convert(wav, Path("ramp.mp4"), {"-c:a", "alac", "-f", "mp4"}) && MakeRamp48k() &&
                 movietest::MakeTone(Path("tone.mp4"), 1000.0, 2.0, {"-ac", "2", "-c:a", "aac", "-b:a", "192k"}) &&
                 movietest::FfmpegOnce({"-i", wav.string(), "-i", wav.string(), "-map", "0", "-map", "1", "-c:a",
                                    "pcm_s16le", "-f", "mov", Path("twotracks.mov").string()});
    }
    static void TearDownTestSuite() { s_Dir.reset(); }
    // Makes the one movie whose rate differs from the 44,100 Hz that the tests read at, so loading
    // from it has to resample.
    static bool MakeRamp48k()
    {
        const fs::path wav = Path("ramp48.wav");
        movietest::WriteRampWav(wav, 3 * 48000, 2, 48000);
        return movietest::Convert(wav, Path("ramp48.mov"), {"-c:a", "pcm_s16le", "-f", "mov"});
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without its
    // movies.
    void SetUp() override { ASSERT_TRUE(s_Made) << "the ffmpeg command could not make the test movies"; }

    static fs::path Path(const std::string& name) { return s_Dir->path() / name; }
    // A copy the test may change.
    static fs::path Copy(const std::string& name, const std::string& as)
    {
        // Overwriting lets a test that is repeated in the same directory start from an unchanged
        // copy. The shared originals must stay as they are, since other tests read them too.
        fs::copy_file(Path(name), Path(as), fs::copy_options::overwrite_existing);
        return Path(as);
    }

    // Static because GoogleTest builds a new fixture object for each test, while the movies have
    // to outlive them.
    static std::unique_ptr<tf::test::ScopedTempDir> s_Dir;
    static bool s_Made;
};

std::unique_ptr<tf::test::ScopedTempDir> MovieFiles::s_Dir;
bool MovieFiles::s_Made = false;

// The project container of the older format, built the way its writer built it.
std::unique_ptr<SAtomContainer> MakeProjectContainer()
{
    SAtomParams root;
    EXPECT_EQ(root.NewContainer(), 0);
    root.AddContainerVersionTag(3);
    root.AddAppVersionTag();
    root.SetLongParam(EditFourCC("tmpo"), -120);
    root.SetDoubleParam(EditFourCC("gain"), 0.25);
    root.SetRangeParam(EditFourCC("sel "), SRangeTime(STime(1.5), STime(2.0)));
    root.SetRectParam(EditFourCC("wind"), SRect(10, 20, 640, 480));
    root.SetStringParam(EditFourCC("name"), SString(u"Cue One"));
    SAtomArray2 markers;
    // The array works on root's container without owning it. It is destroyed at the end of this
    // function, while the container goes on to the caller.
    markers.SetContainer(root.Container(), false);
    markers.SetAtom(root.AddParamAtom(EditFourCC("mrks")));
    markers.Type() = EditFourCC("mark");
    // Set before the items go in. Each one is inserted at index 0, which alone would leave them as
    // bravo, charlie, alpha, delta; the reader expects them in alphabetical order.
    markers.SetKeepSorted(true);
    for (const char* name : {"delta", "alpha", "charlie", "bravo"})
        markers.AddAt(0, name, long(std::strlen(name)));
    // root gives up the container here, so its destructor leaves it alone and the unique_ptr
    // becomes the owner.
    return std::unique_ptr<SAtomContainer>(root.HandOffContainer());
}

// Reads back what MakeProjectContainer wrote, without taking ownership; the caller's pointer must
// outlive the call. The ASSERT on null leaves this function but not the calling test.
void ExpectProjectContainer(SAtomContainer* container)
{
    ASSERT_NE(container, nullptr);
    SAtomParams root;
    root.SetContainer(container, false);
    EXPECT_EQ(root.GetContainerVersionTag(), 3);
    // The writer passes no value to AddAppVersionTag, so this pins the number the class writes by
    // itself.
    EXPECT_EQ(root.GetAppVersionTag(), 0x00020000);
    EXPECT_EQ(root.GetLongParam(EditFourCC("tmpo")), -120);
    EXPECT_EQ(root.GetDoubleParam(EditFourCC("gain")), 0.25);
    // The second time of an SRangeTime is an end, not a length: 2.0 s reads back as 2.0 * 44100 =
    // 88200, where a length added to 1.5 s would give 154350.
    const SRangeTime selection = root.GetRangeParam(EditFourCC("sel "));
    EXPECT_EQ(selection.GetStart().GetTimeValue(44100), 66150);
    EXPECT_EQ(selection.GetEnd().GetTimeValue(44100), 88200);
    // The rectangle is given by its edges: the fourth value, 480, is the bottom itself and not a
    // height below the top of 20.
    const SRect window = root.GetRectParam(EditFourCC("wind"));
    EXPECT_EQ(window.Left(), 10);
    EXPECT_EQ(window.Bottom(), 480);
    SString name;
    EXPECT_TRUE(root.GetStringParam(EditFourCC("name"), name));
    EXPECT_EQ(name, SString(u"Cue One"));
    SAtomArray2 markers;
    markers.SetContainer(container, false);
    markers.SetAtom(root.GetParamAtom(EditFourCC("mrks")));
    markers.Type() = EditFourCC("mark");
    std::string order;
    for (markers.First(); !markers.Done(); markers.Next()) {
        long size = 0;
        // The text was stored without a terminator, so the string has to be built from the size
        // that GetData reports.
        const char* data = markers.Current().GetData(&size);
        order += std::string(data, data + size) + " ";
    }
    EXPECT_EQ(order, "alpha bravo charlie delta ");
}

// The frames of a package against the ramp written into the movies.
void ExpectRampFrames(const SSoundPackage& package, long firstFrame, long count)
{
    // Fatal, so that the loop below does not ask for frames the package lacks.
    ASSERT_EQ(package.NumFrames(), count);
    // Mismatches are counted and reported once; an EXPECT per frame could print tens of thousands
    // of failures. The second channel holds the negated ramp, so swapped or duplicated channels
    // are counted as wrong too.
    long wrong = 0;
    for (long k = 0; k < count; ++k)
        if (package.GetFrame(k, 0) != Ramp(firstFrame + k) || package.GetFrame(k, 1) != -Ramp(firstFrame + k))
            ++wrong;
    EXPECT_EQ(wrong, 0) << "of " << count << " frames from " << firstFrame;
}

TEST_F(MovieFiles, UserDataContainerIsWrittenAndReadBack)
{
    for (const char* source : {"ramp.mov", "faststart.mov"}) {
        SCOPED_TRACE(source);
        const fs::path movie = Copy(source, std::string("project-") + source);
        {
            // The inner scope ends this SMovieEdit before the file is read again, so the later
            // checks see what reached the disk and not its list in memory.
            SMovieEdit edit;
            ASSERT_EQ(edit.Open(EditSpec(movie), false), 0);
            const auto container = MakeProjectContainer();
            EXPECT_EQ(edit.StoreContainer(EditFourCC("TFpj"), *container), 0);
            edit.SetUserDataLong(0x0102, EditFourCC("cnt "));
            // Setting a string under a type that is already there adds an item instead of
            // replacing it. The reopened movie therefore counts two "note" items, and reading the
            // type gives the first.
            edit.SetUserDataString(SString(u"first"), EditFourCC("note"));
            edit.SetUserDataString(SString(u"second"), EditFourCC("note"));
            ASSERT_EQ(SMovieFile::WriteUserData(EditSpec(movie), *edit.TheUserData()), 0);
            // Written twice: the second replaces the first.
            ASSERT_EQ(SMovieFile::WriteUserData(EditSpec(movie), *edit.TheUserData()), 0);
        }
        // The container's bytes stand in the file as they were flattened.
        const std::string bytes = tf::test::ReadFileBytes(movie);
        // Building the container a second time has to give identical bytes, so a fresh one can
        // serve as the pattern to search for.
        const std::vector<uint8_t> flat = MakeProjectContainer()->Flatten();
        const std::string flatText(flat.begin(), flat.end());
        EXPECT_NE(bytes.find("TFpj" + flatText), std::string::npos);
        // The first and last match being the same position means there is exactly one copy; a list
        // left over from the first write would make them differ.
        EXPECT_EQ(bytes.find("TFpj" + flatText), bytes.rfind("TFpj" + flatText));

        SMovieEdit reopened;
        ASSERT_EQ(reopened.Open(EditSpec(movie), false), 0);
        const auto read = reopened.RetrieveContainer(EditFourCC("TFpj"));
        ExpectProjectContainer(read.get());
        EXPECT_EQ(reopened.GetUserDataLong(EditFourCC("cnt ")), 0x0102);
        SString note;
        EXPECT_TRUE(reopened.GetUserDataString(note, EditFourCC("note")));
        EXPECT_EQ(note, SString(u"first"));
        EXPECT_EQ(reopened.TheUserData()->CountType(EditFourCC("note")), 2);
        // An absent number reads as 0, the same as a stored 0, while removing an absent type
        // reports an error.
        EXPECT_EQ(reopened.GetUserDataLong(EditFourCC("none")), 0);
        EXPECT_EQ(reopened.RemoveUserDataType(EditFourCC("none")), SMovieErrors::kResNotFoundErr);

        // The media stayed where the movie's tables say it is.
        SSoundPackage package;
        // With no track given, the sound tracks are mixed; this movie has one. Starting at 1.0 s,
        // the package has to begin with ramp frame 44100 and hold half a second, 22050 frames.
        EXPECT_NEAR(reopened.LoadSoundBuffer(SRangeTime(STime(1.0), STime(1.5)), package, nullptr).GetDoubleValue(),
                    0.5, 1e-9);
        ExpectRampFrames(package, 44100, 22050);
        // A second opinion from a separate reader: ffmpeg decodes the whole file, discards the
        // result and, with -xerror, exits with a failure on an error.
        EXPECT_TRUE(
            movietest::Run({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", movie.string(), "-f", "null", "-"}));
    }
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Writes a big-endian number over four existing bytes, so 0x100 becomes 0, 0, 1, 0. The string
// does not grow, and at + 4 must not exceed its size.
void Put32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(uint8_t(value >> (24 - 8 * i)));
}

// Starts from one good file and breaks a single size or boundary at a time. For each damage the
// reader must give the same error, a write must fail without touching the file, and opening must
// leave no valid movie.
TEST_F(MovieFiles, DamagedBoxesAreRefused)
{
    const fs::path movie = Copy("ramp.mov", "damage-source.mov");
    {
        SMovieEdit edit;
        ASSERT_EQ(edit.Open(EditSpec(movie), true), 0);
        // Gives the movie a user data list with at least one item, so that there is an item size
        // to damage.
        edit.SetUserDataString(SString(u"tag"), EditFourCC("note"));
        ASSERT_EQ(SMovieFile::WriteUserData(EditSpec(movie), *edit.TheUserData()), 0);
    }
    const std::string good = tf::test::ReadFileBytes(movie);
    SMovieFile boxes;
    ASSERT_EQ(boxes.Read(EditSpec(movie)), 0);
    // The movie box is the last one in this file. That is why cutting ten bytes off the end lands
    // inside it, and why a size just one byte larger already runs past the end.
    const SMovieFile::Box moov = boxes.TopLevelBoxes().back();
    ASSERT_EQ(moov.type, SMovieFile::kMovieBox);
    // The search finds the type code; the box starts four bytes earlier, with its size field.
    // Writing at these offsets therefore changes the size of the box.
    const size_t udta = good.find("udta") - 4;
    const size_t trak = good.find("trak") - 4;
    const size_t tkhd = good.find("tkhd") - 4;

    // A size counts its own 8-byte header, so 3, 4 and 7 are too small for even an empty box. At
    // udta + 8, just after the list's own header, stands the size of its first item.
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
        {"file cut inside the movie box", [&](std::string& b) { b.resize(b.size() - 10); }},
        {"movie box smaller than its header", [&](std::string& b) { Put32(b, moov.offset, 4); }},
        {"movie box past the end", [&](std::string& b) { Put32(b, moov.offset, uint32_t(moov.size + 1)); }},
        {"64-bit size smaller than its header",
         [&](std::string& b) {
             // A 32-bit size of 1 says that a 64-bit size follows the type. The next two writes
             // set its halves to 0 and 12, which is less than the 16 bytes such a header takes.
             Put32(b, moov.offset, 1);
             Put32(b, moov.offset + 8, 0);
             Put32(b, moov.offset + 12, 12);
         }},
        {"user data larger than the movie box", [&](std::string& b) { Put32(b, udta, 0x7FFFFFF0); }},
        {"user data item past its list", [&](std::string& b) { Put32(b, udta + 8, 0x100); }},
        {"user data item smaller than its header", [&](std::string& b) { Put32(b, udta + 8, 3); }},
        {"track part past the track", [&](std::string& b) { Put32(b, tkhd, 0x10000); }},
        {"track smaller than its header", [&](std::string& b) { Put32(b, trak, 7); }},
        {"first box past the end", [&](std::string& b) { Put32(b, 0, 0xFFFFFFF0); }},
        {"two movie boxes", [&](std::string& b) { b += b.substr(moov.offset, moov.size); }},
    };
    for (const auto& [what, damage] : damages) {
        // A fresh copy for each round, so that one damage does not hide another.
        std::string bytes = good;
        damage(bytes);
        const fs::path damaged = Path("damaged.mov");
        tf::test::WriteFileBytes(damaged, bytes);
        SMovieFile reader;
        EXPECT_EQ(reader.Read(EditSpec(damaged)), SMovieErrors::kBadPublicMovieAtomErr) << what;
        SUserData userData;
        EXPECT_NE(SMovieFile::WriteUserData(EditSpec(damaged), userData), 0) << what;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files, over half a
        // megabyte each, on a failure.
        EXPECT_TRUE(tf::test::ReadFileBytes(damaged) == bytes) << what << ": a refused write changed the file";
        SMovieEdit edit;
        EXPECT_NE(edit.Open(EditSpec(damaged), false), 0) << what;
        EXPECT_FALSE(edit.ValidateMovie()) << what;
    }
}

// The list is a run of items, each a 32-bit size, a type and its data, and it may end in four zero
// bytes. A damaged list must leave nothing behind, neither its own sound items nor those of an
// earlier parse.
TEST(SUserData, ParsesItemsAndRefusesDamagedLists)
{
    SUserData list;
    // The literals are split after the hex escapes because "\x0Cabcd" would read the letters as
    // more hex digits. The explicit length of 24 is needed since the text contains zero bytes. The
    // temporary vector behind data() lives until the whole statement ends.
    EXPECT_TRUE(list.Parse(Bytes(std::string("\0\0\0\x0C"
                                             "abcd"
                                             "\0\0\1\2"
                                             "\0\0\0\x08"
                                             "abcd"
                                             "\0\0\0\0",
                                             24))
                               .data(),
                           24));
    EXPECT_EQ(list.CountType(EditFourCC("abcd")), 2);
    // Items of a type are numbered from 1. The size of 12 covers 8 bytes of header and these 4
    // bytes of data.
    EXPECT_EQ(*list.GetItem(EditFourCC("abcd"), 1), (std::vector<uint8_t>{0, 0, 1, 2}));
    // 12 + 8 bytes for the two items; the closing zeros that were parsed are not written out
    // again.
    EXPECT_EQ(list.Flatten().size(), 20u);
    // In order: a size of 13 with 12 bytes there, a size of 7 that is below the header, a list of
    // 7 bytes that cannot hold a header, and a good item followed by two stray bytes.
    for (const std::string& damaged : {std::string("\0\0\0\x0D"
                                                   "abcd"
                                                   "1234",
                                                   12),
                                       std::string("\0\0\0\x07"
                                                   "abcd",
                                                   8),
                                       std::string("\0\0\0\x08"
                                                   "abc",
                                                   7),
                                       std::string("\0\0\0\x08"
                                                   "abcd"
                                                   "\0\0",
                                                   10)}) {
        EXPECT_FALSE(list.Parse(Bytes(damaged).data(), damaged.size()));
        // In the first round this also shows that the two items parsed above are gone; in the
        // last, that the good first item was not kept.
        EXPECT_EQ(list.Count(), 0);
    }
}

// A holder of user data for the typed accessors.
class UserDataHolder : public SUserDataMixin {
public:
    SUserData* TheUserData() const override { return &m_Data; }
    // Mutable because TheUserData is const and yet has to return a pointer through which the list
    // can be changed.
    mutable SUserData m_Data;
};

// Numbers are stored as four bytes with the highest first, and strings as their bare characters.
// Setting a number changes the item in place, while setting a string adds one.
TEST(SUserDataMixin, LongsAreBigEndianAndStringsAddItems)
{
    UserDataHolder holder;
    holder.m_Data.AddItem(EditFourCC("long"), {0, 0, 1, 2});
    holder.m_Data.AddItem(EditFourCC("shrt"), {1, 2});
    EXPECT_EQ(holder.GetUserDataLong(EditFourCC("long")), 258);
    // An item of the wrong length reads as 0; the two bytes 1, 2 are not widened to 258.
    EXPECT_EQ(holder.GetUserDataLong(EditFourCC("shrt")), 0);
    holder.SetUserDataLong(-1, EditFourCC("long"));
    EXPECT_EQ(*holder.m_Data.GetItem(EditFourCC("long"), 1), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    holder.SetUserDataString(SString(u"one"), EditFourCC("name"));
    holder.SetUserDataString(SString(u"two"), EditFourCC("name"));
    SString text;
    EXPECT_TRUE(holder.GetUserDataString(text, EditFourCC("name")));
    EXPECT_EQ(text, SString(u"one"));
    // The second string went into its own item, with neither a length nor a terminator around the
    // three characters.
    EXPECT_EQ(*holder.m_Data.GetItem(EditFourCC("name"), 2), (std::vector<uint8_t>{'t', 'w', 'o'}));
    EXPECT_FALSE(holder.GetUserDataString(text, EditFourCC("none")));
    holder.m_Data.AddItem(EditFourCC("cont"), {1, 2, 3});
    EXPECT_EQ(holder.RetrieveContainer(EditFourCC("cont")), nullptr); // damaged bytes
}

// One range to load and what has to come back. The frame fields count at 44,100 Hz: the ramp frame
// that comes first, the number of frames held, and the extra frames kept ahead of them.
struct SoundCase {
    const char* file;
    double start, end;
    long firstFrame, frames, leadIn;
};

// Each range must start on the exact source frame, for PCM and ALAC alike and for both positions
// of the movie box.
TEST_F(MovieFiles, LoadSoundBufferGivesTheFramesOfTheRange)
{
    // In the third case 2.9 * 44100 = 127890, and only 4410 frames remain before frame 132300,
    // though the range asks for 0.6 s.
    const SoundCase cases[] = {
        {"ramp.mov", 0.5, 1.0, 22050, 22050, 100},
        {"ramp.mov", 0.0, 0.25, 0, 11025, 0},      // no lead-in at the start
        {"ramp.mov", 2.9, 3.5, 127890, 4410, 100}, // cut at the end of the movie
        {"faststart.mov", 1.25, 1.5, 55125, 11025, 100},
        {"ramp.mp4", 0.5, 1.0, 22050, 22050, 100},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from " + std::to_string(c.start));
        SMovieEdit edit;
        ASSERT_EQ(edit.Open(EditSpec(Path(c.file)), true), 0);
        SSoundPackage package;
        // The returned time is what the package really holds, which may be shorter than the range.
        // Tracks are numbered from 1.
        const STime held = edit.LoadSoundBuffer(SRangeTime(STime(c.start), STime(c.end)), package, edit.GetIndTrack(1));
        EXPECT_EQ(held.GetTimeValue(44100), c.frames);
        // Lead-in frames are counted as part of the header, at 4 bytes each for two 16-bit
        // channels. 100 frames add 400 bytes, and frame 0 of the package is still the first frame
        // of the range.
        EXPECT_EQ(package.GetBuffer().GetHeaderSize(), SMovieEdit::kSoundHeaderSize + 4 * c.leadIn);
        ExpectRampFrames(package, c.firstFrame, c.frames);
        const auto* header = reinterpret_cast<const uint8_t*>(package.GetBuffer().GetPtr());
        EXPECT_EQ(header[1], 1); // a sound resource of format 1
        // The rate is a 16.16 fixed-point number: 0xAC44 is 44100 in the upper half, and the
        // fraction is zero.
        EXPECT_EQ((std::vector<uint8_t>(header + 24, header + 32)),
                  (std::vector<uint8_t>{0, 0, 0, 2, 0xAC, 0x44, 0, 0})); // two channels at 44,100 Hz
        EXPECT_EQ(header[40], 0xFF);                                     // an extended sound header
    }
}

TEST_F(MovieFiles, LoadSoundBufferConvertsTheRateInPlace)
{
    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("ramp48.mov")), true), 0);
    SSoundPackage package;
    EXPECT_EQ(edit.LoadSoundBuffer(SRangeTime(STime(1.0), STime(2.0)), package, nullptr).GetTimeValue(44100), 44100);
    ASSERT_EQ(package.NumFrames(), 44100);
    // Frame k holds the ramp at 48 kHz source frame (1 s + k / 44100) * 48000. The ramp rises by one a source
    // frame, so frames placed one output frame late or early would be off by 1.09 on average. Frames near the
    // ramp's wrap ring and are left out.
    double sum = 0.0, worst = 0.0;
    long counted = 0;
    for (long k = 0; k < package.NumFrames(); ++k) {
        // The position in the ramp's 20,000-frame cycle, which rises from -10000. At k = 0 the
        // source frame is 48000, the phase is 8000 and the expected value is -2000.
        const double phase = std::fmod((1.0 + double(k) / 44100.0) * 48000.0, 20000.0);
        if (phase < 100.0 || phase > 19900.0)
            continue;
        const double error = double(package.GetFrame(k, 0)) - (phase - 10000.0);
        sum += error;
        worst = std::max(worst, std::abs(error));
        ++counted;
    }
    // The two limits catch different faults: the mean shows a shift of the whole buffer, which
    // single rounding errors cannot, and the worst error shows a bad frame that the mean would
    // hide.
    EXPECT_LT(std::abs(sum / double(counted)), 0.3);
    EXPECT_LE(worst, 2.0);
}

// Both tracks come from the same WAV file, so their mix is the ramp doubled. Frame 44100 has the
// value -5900 and has to come out as -11800; the largest sums stay near 20000, inside the 16-bit
// range, so nothing is clipped.
TEST_F(MovieFiles, LoadSoundBufferMixesAllSoundTracksWithoutATrack)
{
    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("twotracks.mov")), true), 0);
    EXPECT_EQ(edit.NumTracks(STrack::kSoundMedia), 2);
    SSoundPackage package;
    edit.LoadSoundBuffer(SRangeTime(STime(1.0), STime(1.1)), package, nullptr);
    ASSERT_EQ(package.NumFrames(), 4410);
    for (long k = 0; k < 4410; k += 441)
        EXPECT_EQ(package.GetFrame(k, 0), 2 * Ramp(44100 + k));
}

// AAC does not return exact samples, so the sound is judged by its pitch and its level. One second
// of a 1000 Hz tone crosses zero upwards about 1000 times.
TEST_F(MovieFiles, LoadSoundBufferDecodesCompressedSound)
{
    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("tone.mp4")), true), 0);
    SSoundPackage package;
    const STime held = edit.LoadSoundBuffer(SRangeTime(STime(0.5), STime(1.5)), package, nullptr);
    EXPECT_EQ(held.GetTimeValue(44100), 44100);
    ASSERT_EQ(package.NumFrames(), 44100);
    long upCrossings = 0;
    double sumSquares = 0.0;
    for (long k = 1; k < package.NumFrames(); ++k) {
        if (package.GetFrame(k - 1, 0) < 0 && package.GetFrame(k, 0) >= 0)
            ++upCrossings;
        // The first factor is made a double so that the product and the sum are formed in floating
        // point. Frame 0 is left out, which does not matter among 44,100.
        sumSquares += double(package.GetFrame(k, 0)) * package.GetFrame(k, 0);
    }
    EXPECT_NEAR(upCrossings, 1000, 3);
    // The generator's tone is at 1/8 of full scale (RMS 32768 / 8 / sqrt(2)), spread from mono to two
    // channels at -3 dB each: RMS 2048.
    EXPECT_NEAR(std::sqrt(sumSquares / double(package.NumFrames())), 2048.0, 100.0);
}

// A load that cannot be done returns a time of 0 and a package without frames. The causes tried
// are 8-bit samples, a range after the three seconds of the movie, and an object with no movie
// open.
TEST_F(MovieFiles, LoadSoundBufferFailsToASilentEmptyPackage)
{
    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("ramp.mov")), true), 0);
    const SRangeTime range(STime(0.5), STime(1.0));
    SSoundPackage eightBit;
    eightBit.SetSampleSize(8);
    EXPECT_EQ(edit.LoadSoundBuffer(range, eightBit, nullptr).GetDoubleValue(), 0.0);
    EXPECT_EQ(eightBit.NumFrames(), 0);
    SSoundPackage pastTheEnd;
    EXPECT_EQ(edit.LoadSoundBuffer(SRangeTime(STime(5.0), STime(6.0)), pastTheEnd, nullptr).GetDoubleValue(), 0.0);
    EXPECT_EQ(pastTheEnd.NumFrames(), 0);
    // The header is gone as well, so a failed load cannot be taken for a valid sound of length
    // zero.
    EXPECT_EQ(pastTheEnd.GetBuffer().GetHeaderSize(), 0);
    SMovieEdit empty;
    SSoundPackage none;
    EXPECT_EQ(empty.LoadSoundBuffer(range, none, nullptr).GetDoubleValue(), 0.0);
}

TEST_F(MovieFiles, SoundDescriptionsAndCompatibleTracks)
{
    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("ramp.mov")), true), 0);
    Track track = edit.GetIndTrack(1);
    ASSERT_NE(track, nullptr);
    SSoundDesc desc;
    ASSERT_TRUE(STrackSound(track).SoundDescription(desc));
    // "sowt" is QuickTime's code for little-endian 16-bit PCM, which is what pcm_s16le becomes in
    // a MOV file.
    EXPECT_EQ(desc.GetDataFormat(), EditFourCC("sowt"));
    EXPECT_EQ(desc.GetNumChannels(), 2);
    EXPECT_EQ(desc.GetSampleSize(), 16);
    EXPECT_EQ(desc.GetSampleRate(), 44100);
    const long id = track->trackID;
    // A track is compatible if its description matches and it has no media at the given time. At
    // 10 s this three-second track is free; at 2 s it is not, and the answer is -1.
    EXPECT_EQ(edit.LocateCompatibleSoundTrack(desc, STime(10.0)), id);
    EXPECT_EQ(edit.LocateCompatibleSoundTrack(track, STime(10.0)), id);
    EXPECT_EQ(edit.LocateCompatibleSoundTrack(desc, STime(2.0)), -1); // the track still runs at 2 s
    // Changes just this copy of the description. One channel no longer matches the stereo track,
    // even at a time when the track is free.
    desc.SetNumChannels(1);
    EXPECT_EQ(edit.LocateCompatibleSoundTrack(desc, STime(10.0)), -1);

    SMovieEdit aac;
    ASSERT_EQ(aac.Open(EditSpec(Path("tone.mp4")), true), 0);
    SSoundDesc compressed;
    ASSERT_TRUE(STrackSound(aac.GetIndTrack(1)).SoundDescription(compressed));
    EXPECT_EQ(compressed.GetDataFormat(), EditFourCC("mp4a"));
    EXPECT_EQ(aac.LocateCompatibleSoundTrack(desc, STime(10.0)), -1);
}

TEST_F(MovieFiles, TracksAreStreams)
{
    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("twotracks.mov")), true), 0);
    EXPECT_NEAR(edit.GetDuration().GetDoubleValue(), 3.0, 1e-3);
    // The index is a cursor: 0 starts the search, each hit sets it to the number of the track
    // found, and the end gives null and puts it back to 0, ready for another pass.
    long index = 0;
    ASSERT_NE(edit.GetNextTrack(&index, STrack::kSoundMedia), nullptr);
    EXPECT_EQ(index, 1);
    ASSERT_NE(edit.GetNextTrack(&index, STrack::kSoundMedia), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(edit.GetNextTrack(&index, STrack::kSoundMedia), nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(edit.GetNextTrack(nullptr, STrack::kVideoMedia), nullptr);

    STrack track(edit.GetIndTrack(2));
    EXPECT_TRUE(track.IsSound());
    EXPECT_EQ(edit.GetMovieTrack(track.TrackID()), track.GetTrack());
    EXPECT_EQ(track.GetVolume(), 100);
    // Volume is set in percent and kept in 256ths, with the fraction dropped: 101 * 256 / 100 =
    // 258.56 becomes 258, and 33 becomes 84. Values above 100 are not cut down.
    track.SetVolume(101);
    EXPECT_EQ(track.GetRawVolume(), 258);
    track.SetVolume(33);
    EXPECT_EQ(track.GetRawVolume(), 84);
    // Reading drops the fraction too: 255 * 100 / 256 = 99.6 gives 99.
    track.GetTrack()->volume = 255;
    EXPECT_EQ(track.GetVolume(), 99);
    EXPECT_TRUE(track.IsTimeBusyInTrack(STime(1.0)));
    EXPECT_FALSE(track.IsTimeBusyInTrack(STime(10.0)));
    // Past the end of the track there is no media time, and -1 says so.
    EXPECT_EQ(track.MediaTimeAt(STime(10.0)).GetTimeValue(44100), -1);
    EXPECT_EQ(track.MediaTimeAt(STime(1.0)).GetTimeValue(44100), 44100);
    track.Disable();
    EXPECT_FALSE(track.IsEnabled());

    // Takes the track out of the movie, which then counts one track.
    track.Dispose();
    EXPECT_EQ(edit.NumTracks(), 1);
    EXPECT_EQ(track.GetMediaType(), STrack::kSoundMedia); // the stale view still answers
}

// The count belongs to the whole process, so it is compared with its value at the start. One open
// movie counts once, however many objects refer to it.
TEST_F(MovieFiles, OpeningCountsOwnedMoviesAndReportsFailures)
{
    const long before = SQuickTime::GetMovieCount();
    {
        SMovieEdit owner;
        ASSERT_EQ(owner.Open(EditSpec(Path("ramp.mov")), true), 0);
        EXPECT_EQ(SQuickTime::GetMovieCount(), before + 1);
        SMovieEdit taker;
        // Set with true moves the ownership and leaves the source as a mere view; with false the
        // new object is the view. When the scope ends, the count must fall by one, not by three.
        taker.Set(owner, true);
        EXPECT_TRUE(taker.OwnsMovie());
        EXPECT_FALSE(owner.OwnsMovie());
        SMovieEdit viewer;
        viewer.Set(taker, false);
        EXPECT_FALSE(viewer.OwnsMovie());
        EXPECT_EQ(viewer.GetMovie(), taker.GetMovie());
    }
    EXPECT_EQ(SQuickTime::GetMovieCount(), before);

    SMovieEdit edit;
    ASSERT_EQ(edit.Open(EditSpec(Path("ramp.mov")), true), 0);
    EXPECT_EQ(edit.Open(EditSpec(Path("missing.mov")), true), SMovieErrors::kFileNotFoundErr);
    // The error is a static member, so it tells of the last operation and not of one particular
    // object.
    EXPECT_EQ(SMovieEdit::m_err, SMovieErrors::kFileNotFoundErr);
    EXPECT_FALSE(edit.ValidateMovie()); // the earlier movie went first
    EXPECT_EQ(SQuickTime::GetMovieCount(), before);
    tf::test::WriteFileBytes(Path("text.mov"), "not a movie at all");
    // A file that exists but holds no movie gives a different error from a missing file.
    EXPECT_EQ(edit.Open(EditSpec(Path("text.mov")), true), SMovieErrors::kCantFindHandlerErr);
    EXPECT_FALSE(SQuickTime::IsQuickTimeSupportedFile(EditSpec(Path("text.mov"))));
    EXPECT_TRUE(SQuickTime::IsQuickTimeSupportedFile(EditSpec(Path("ramp.mp4"))));
}

TEST(SHandleWrapper, DescriptionsAndHandOver)
{
    const STextDesc text;
    EXPECT_EQ(text.Size(), 60);
    EXPECT_EQ(text.GetPtr()->header.descSize, 60);
    EXPECT_EQ(text.GetDataFormat(), EditFourCC("text"));
    const STimeCodeDesc timeCode;
    EXPECT_EQ(timeCode.Size(), 38);
    EXPECT_EQ(timeCode.GetDataFormat(), EditFourCC("tmcd"));
    // Writes through the typed view of a const wrapper, then finds the value at byte 32 of the raw
    // memory. Padding in the structure would move it.
    timeCode.GetTimeCodeDef().numFrames = 25;
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(timeCode.GetPtr())[32], 25);
    EXPECT_EQ(SSampleDesc().Size(), 16);
    EXPECT_EQ(SQTHandle().Size(), 255);

    short** taken = nullptr;
    {
        SBufferShorts buffer;
        buffer.NewArray(4);
        buffer[3] = 7;
        // The wrapper gives up the handle, so leaving the scope must not free it. From here on the
        // test is responsible for the memory until another wrapper adopts it.
        taken = buffer.TakeHandle();
        EXPECT_FALSE(buffer.Owns());
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ((*taken)[3], 7); // alive after the wrapper went
    SBufferShorts adopted(taken, true);
    EXPECT_TRUE(adopted.Owns());
    EXPECT_EQ(adopted[3], 7);
}

TEST(SQuickTime, StartsOverFFmpegAndChecksTheVersion)
{
    // Another test may have started the library already, and the version is checked just at the
    // start, so it is shut down first.
    SQuickTime::Terminate_QuickTime();
    EXPECT_FALSE(SQuickTime::IsQuickTimeAvailable());
    // A minimum version that cannot be met makes the start fail and leaves the library off.
    EXPECT_FALSE(SQuickTime::Initialize_QuickTime(false, 0x7FFFFFFF, false));
    EXPECT_FALSE(SQuickTime::IsQuickTimeAvailable());
    ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0x07200000, false));
    EXPECT_TRUE(SQuickTime::IsQuickTimeAvailable());
    EXPECT_TRUE(SQuickTime::Initialize_QuickTime(false, 0x7FFFFFFF, false)); // started already
    // The top byte is the major version of libavformat: 0x3B is 59.
    EXPECT_GE(SQuickTime::QuickTimeVersion(), 0x3B000000);                   // libavformat 59 or later
    EXPECT_TRUE(SQuickTime::NecessaryComponentsAreAvailable());
    EXPECT_NE(SQuickTime::IsComponentAvailable(EditFourCC("spit"), EditFourCC("WAVE"), EditFourCC("soun"), 0), nullptr);
    EXPECT_NE(SQuickTime::IsComponentAvailable(EditFourCC("spit"), EditFourCC("mpg4"), EditFourCC("soun"), 16), nullptr);
    // The type and the subtype both have to match: "spit" finds WAVE but not an unknown subtype,
    // and WAVE under "eat " finds nothing.
    EXPECT_EQ(SQuickTime::IsComponentAvailable(EditFourCC("spit"), EditFourCC("xxxx"), EditFourCC("soun"), 16), nullptr);
    EXPECT_EQ(SQuickTime::IsComponentAvailable(EditFourCC("eat "), EditFourCC("WAVE"), EditFourCC("soun"), 0), nullptr);
    SQuickTime::Terminate_QuickTime();
    EXPECT_FALSE(SQuickTime::IsQuickTimeAvailable());
}

TEST(SQuickTime, ProgressGoesToTheRegisteredBox)
{
    // With no box registered, progress is accepted and the work goes on.
    EXPECT_EQ(SQuickTime::CustomProgressProc(nullptr, SQuickTime::kProgressUpdate, 0, 0x8000, 0), 0);
    SQuickTime::RegisterProgressBox(nullptr);
    EXPECT_FALSE(SQuickTime::HasProgressProc());
    // The box cancels at 75 percent. Progress arrives as a 16-bit fraction, so 0x8000 is 50 and
    // passes, while 0xC000 is 75 and returns the cancel error.
    RecordingProgress box(75);
    SQuickTime::RegisterProgressBox(&box);
    EXPECT_TRUE(SQuickTime::HasProgressProc());
    SQuickTime::SetProgressString(SString(u"Reading"));
    EXPECT_EQ(SQuickTime::CustomProgressProc(nullptr, SQuickTime::kProgressOpen, 3, 0, 9), 0);
    EXPECT_EQ(box.GetRefCon(), 9);
    EXPECT_EQ(box.GetOperation(), 3);
    EXPECT_EQ(box.maximum, 100);
    EXPECT_EQ(SQuickTime::CustomProgressProc(nullptr, SQuickTime::kProgressUpdate, 3, 0x8000, 9), 0);
    EXPECT_EQ(box.values.back(), 50);
    EXPECT_EQ(SQuickTime::CustomProgressProc(nullptr, SQuickTime::kProgressUpdate, 3, 0xC000, 9),
              SMovieErrors::kUserCanceledErr);
    // The close call still arrives after a cancel and still succeeds, so the box gets its Finish.
    EXPECT_EQ(SQuickTime::CustomProgressProc(nullptr, SQuickTime::kProgressClose, 3, 0, 9), 0);
    EXPECT_EQ(box.calls.front(), "Begin");
    EXPECT_NE(std::find(box.calls.begin(), box.calls.end(), "SetTaskMessage Reading"), box.calls.end());
    EXPECT_EQ(box.calls.back(), "Finish");
    // Shutting down also drops the registered box. That matters here because the box is a local
    // variable, and a pointer kept after the test would dangle.
    SQuickTime::Terminate_QuickTime();
    EXPECT_EQ(SQuickTime::GetRegisteredProgressBox(), nullptr);
    SQuickTime::SetProgressString(SString());
}

TEST(SQuickTime, ExportBoxGuardRestoresTheSetting)
{
    ASSERT_TRUE(SQuickTime::GetUseQTExportBox());
    {
        StUseQTExportBoxGuard guard(false);
        EXPECT_FALSE(SQuickTime::GetUseQTExportBox());
    }
    EXPECT_TRUE(SQuickTime::GetUseQTExportBox());
    char** text = SQuickTime::CopyCStringHandle(SString(u"file:///a"));
    ASSERT_NE(text, nullptr);
    // Nine characters and the terminator. The caller owns the handle and has to release it.
    EXPECT_EQ(SMemoryHandle::Size(text), 10u);
    EXPECT_STREQ(*text, "file:///a");
    SMemoryHandle::Release(text);
}

// The type decides the extension, and just the last one is replaced: "mix.final.wav" keeps
// "mix.final". A type with no extension of its own strips it, type 0 gives ".avi", and ".kds" is
// accepted for WAVE in either case but replaced for AIFF.
TEST(SMovieEdit, FileExtensionsFollowTheFileType)
{
    const struct {
        const char* name;
        uint32_t type;
        const char* result;
    } cases[] = {
        {"clip.wav", EditFourCC("MooV"), "clip.mov"}, {"take.kds", EditFourCC("WAVE"), "take.kds"},
        {"TAKE.KDS", EditFourCC("WAVE"), "TAKE.KDS"}, {"take.kds", EditFourCC("AIFF"), "take.aif"},
        {"a.wav", EditFourCC("xxxx"), "a"},           {"a.wav", EditFourCC("snd "), "a"},
        {"reel.mov", EditFourCC("VfW "), "reel.avi"}, {"reel.mov", 0, "reel.avi"},
        {"song", EditFourCC("WAVE"), "song.wav"},     {"song.aif", EditFourCC("OggS"), "song.ogg"},
        {"song.aif", EditFourCC("mpg4"), "song.mp4"}, {"mix.final.wav", EditFourCC("AIFF"), "mix.final.aif"},
    };
    for (const auto& c : cases) {
        SFileSpec file(SString::FromUTF8(std::string("/tmp/") + c.name));
        // Changes the file name inside the object. The test creates no files at these paths.
        SMovieEdit::ValidateFileExtension(file, c.type);
        EXPECT_EQ(file.GetFileName().ToUTF8(), c.result) << c.name;
    }
    EXPECT_EQ(SMovieEdit::FileTypeForExtension(SString(u"AIFF")), EditFourCC("AIFF"));
    EXPECT_EQ(SMovieEdit::FileTypeForExtension(SString(u"avi")), EditFourCC("VfW "));
    // 0 stands for an unknown extension, although ValidateFileExtension treats type 0 as AVI.
    EXPECT_EQ(SMovieEdit::FileTypeForExtension(SString(u"kds")), 0u);
}

TEST(SMovieEdit, DVInAVIFilesIsNotSupported)
{
    tf::test::ScopedTempDir dir;
    // Files of 120 bytes with a handler code at 112, and shorter ones.
    const auto make = [&](const std::string& name, const std::string& code, size_t size) {
        // The code is put in just when all of its four bytes fit, so from 116 bytes on. The
        // 112-byte file ends where the code would begin.
        std::string bytes(size, 'x');
        if (size >= 116)
            bytes.replace(112, 4, code);
        tf::test::WriteFileBytes(dir.path() / name, bytes);
        return EditSpec(dir.path() / name);
    };
    // The extension and the code are both matched without regard to case. The same DV code in a
    // ".mov" file is not refused, nor is an AVI file too short to hold a code.
    const struct {
        const char* name;
        const char* code;
        size_t size;
        bool supported;
    } cases[] = {
        {"dv.avi", "dvsd", 120, false},   {"dv25.AVI", "dv25", 120, false}, {"cdvc.Avi", "CDVC", 120, false},
        {"other.avi", "XVID", 120, true}, {"dv.mov", "dv25", 120, true},    {"short.avi", "dv25", 112, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMovieEdit::IsSupportedFileFormat(make(c.name, c.code, c.size)), c.supported) << c.name;
    // A file that cannot be read is not refused here; the check turns away just what it
    // recognises.
    EXPECT_TRUE(SMovieEdit::IsSupportedFileFormat(EditSpec(dir.path() / "missing.avi")));

    // A real DV movie in an AVI file: its handler is "dvsd", and its picture track's codec is refused there.
    const fs::path avi = dir.path() / "real.avi";
    // The DV encoder accepts a few fixed formats, and 720x480 at 30000/1001 frames a second with
    // yuv411p is one of them.
    ASSERT_TRUE(movietest::Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=0.2", "-c:v",
                                   "dvvideo", "-pix_fmt", "yuv411p", "-f", "avi", avi.string()}));
    EXPECT_FALSE(SMovieEdit::IsSupportedFileFormat(EditSpec(avi)));
    // Another test may have shut the library down. A minimum version of 0 accepts what is there.
    SQuickTime::Initialize_QuickTime(false, 0, false);
    SMovieEdit movie;
    // Opening succeeds even for DV in AVI; the refusal comes from the separate codec check.
    ASSERT_EQ(movie.Open(EditSpec(avi), true), 0);
    EXPECT_EQ(movie.IsSupportedVideoCodec(), SMovieErrors::kNoCodecErr);
    // The same picture read from a file of another name is fine.
    fs::copy_file(avi, dir.path() / "real.mov");
    ASSERT_EQ(movie.Open(EditSpec(dir.path() / "real.mov"), true), 0);
    EXPECT_EQ(movie.IsSupportedVideoCodec(), 0);
    SMovieEdit none;
    // With no movie open there is no codec to refuse, so the result is 0.
    EXPECT_EQ(none.IsSupportedVideoCodec(), 0);
}

TEST_F(MovieFiles, PlayingRunsToTheActiveSegmentsEnd)
{
    SMovieEdit movie;
    // Without a movie these calls must answer rather than fail: not ready, an error state, and -1
    // for the percentage.
    EXPECT_FALSE(movie.PreparePlay());
    EXPECT_EQ(movie.GetMovieLoadState(), SMovieEdit::kMovieLoadStateError);
    EXPECT_EQ(movie.GetMovieLoadPercent(), -1);
    EXPECT_FALSE(movie.PlayToggle());
    ASSERT_EQ(movie.Open(EditSpec(Path("ramp.mov")), true), 0);
    EXPECT_TRUE(movie.IsMovieLoadComplete());
    EXPECT_EQ(movie.GetMovieLoadPercent(), 100);
    EXPECT_TRUE(movie.WaitUntilMovieLoadCompleted());

    // [1, 1.15) plays from 1 s and stops at its end: TaskToEnd returns there.
    movie.Play(STime(1.0), STime(1.15));
    EXPECT_TRUE(movie.IsPlaying());
    movie.TaskToEnd();
    EXPECT_FALSE(movie.IsPlaying());
    EXPECT_NEAR(movie.GetTime().GetDoubleValue(), 1.15, 1e-4);
    EXPECT_FALSE(movie.Stop()); // it was not playing any more

    // A start within another active segment; the whole movie again with an active segment from -1.
    movie.SetActiveSegment(STime(0.5), STime(2.5));
    movie.Play(STime(1.0), STime(0.0));
    EXPECT_TRUE(movie.IsPlaying());
    EXPECT_TRUE(movie.Stop());
    EXPECT_FALSE(movie.IsPlaying());
    const STime stopped = movie.GetTime();
    // How far it played depends on timing, so just the limits are checked: not before the start
    // given to Play, and not past the end of the active segment.
    EXPECT_GE(stopped, STime(1.0));
    EXPECT_LE(stopped, STime(2.5));
    movie.SetActiveSegment(STime(-1.0), STime(0.0));
    // The result says whether the movie plays after the call: true when the toggle started it,
    // false when it stopped it.
    EXPECT_TRUE(movie.PlayToggle()); // plays on from where it stood
    EXPECT_GE(movie.GetTime(), stopped);
    EXPECT_FALSE(movie.PlayToggle());
    movie.PlayStart();
    // The movie stood at 1 s or later, so a time under 0.5 s shows that PlayStart went back to the
    // beginning.
    EXPECT_LT(movie.GetTime(), STime(0.5));
    movie.Stop();

    movie.SetSelectionAll();
    SRangeTime selection;
    movie.GetSelection(selection);
    EXPECT_NEAR(selection.GetEnd().GetDoubleValue(), 3.0, 1e-3);

    // The shared time base: a view of the movie sees where it stands.
    const SMovieEdit view(movie);
    movie.SetTime(STime(2.0));
    EXPECT_NEAR(view.GetTime().GetDoubleValue(), 2.0, 1e-6);
}

TEST_F(MovieFiles, CopiesWithOwnershipShareTheMovie)
{
    const long before = SQuickTime::GetMovieCount();
    auto owner = std::make_unique<SMovieEdit>();
    ASSERT_EQ(owner->Open(EditSpec(Path("ramp.mov")), true), 0);
    const SMovieEdit viewer(*owner);
    EXPECT_FALSE(viewer.OwnsMovie());
    SMovieEdit assigned;
    assigned = *owner;
    EXPECT_FALSE(assigned.OwnsMovie());
    EXPECT_EQ(assigned.GetMovie(), owner->GetMovie());
    // Unlike Set with true, this constructor leaves the source an owner as well, so two objects
    // now keep one movie alive.
    const SMovieEdit sharer(*owner, true);
    EXPECT_TRUE(sharer.OwnsMovie());
    EXPECT_TRUE(owner->OwnsMovie());
    EXPECT_EQ(SQuickTime::GetMovieCount(), before + 1);
    owner.reset();
    // The movie lives on with its other owner.
    EXPECT_EQ(SQuickTime::GetMovieCount(), before + 1);
    EXPECT_NEAR(sharer.GetLength().GetDoubleValue(), 3.0, 1e-3);
    EXPECT_EQ(sharer.NumTracks(), 1);
    // Building from the bare movie also adds an owner. Its Dispose gives up that share alone, and
    // the count stays as it was because sharer still holds the movie.
    SMovieEdit taker(sharer.GetMovie());
    EXPECT_TRUE(taker.OwnsMovie());
    taker.Dispose();
    EXPECT_EQ(SQuickTime::GetMovieCount(), before + 1);
}

TEST_F(MovieFiles, MovieBoxOffscreenAndMeterLevel)
{
    SMovieEdit movie;
    ASSERT_EQ(movie.Open(EditSpec(Path("tone.mp4")), true), 0);
    const SMovieMedia::Box placed{10, 20, 170, 140};
    movie.SetMovieBox(&placed);
    EXPECT_EQ(movie.GetMovieBox().left, 10);
    // Null moves the box to the origin. The 160 by 120 that comes back equals the size of the
    // placed box, 170 - 10 by 140 - 20.
    movie.SetMovieBox(nullptr);
    EXPECT_EQ(movie.GetMovieBox().left, 0);
    EXPECT_EQ(movie.GetMovieBox().top, 0);
    EXPECT_EQ(movie.GetMovieBox().right, 160);
    EXPECT_EQ(movie.GetMovieBox().bottom, 120);
    movie.SetDisplayOffscreen();
    EXPECT_TRUE(movie.GetMovie()->IsOffscreen());

    // The tone's peak (2048 x sqrt 2 of 32767) as 0 to 255, at the track's volume.
    long left = 0, right = 0;
    // The meter reads the sound at the current time, so the movie is first moved well into the
    // tone.
    movie.SetTime(STime(1.0));
    movie.MeterLevel(left, right);
    // 255 * 2896 / 32767 is 22 in integer arithmetic, and 11 at half volume; the tolerance of 3
    // leaves room for the AAC coding.
    EXPECT_NEAR(left, 255 * 2896 / 32767, 3);
    EXPECT_NEAR(right, left, 1);
    STrack track(movie.GetFirstSoundTrack());
    track.SetVolume(50);
    movie.MeterLevel(left, right);
    EXPECT_NEAR(left, 255 * 2896 / 32767 / 2, 3);
    track.SetVolume(0);
    movie.MeterLevel(left, right);
    EXPECT_EQ(left, 0);
    // The volume goes back to full first, so that the silence that follows can come just from the
    // disabled track.
    track.SetVolume(100);
    track.Disable();
    movie.MeterLevel(left, right);
    EXPECT_EQ(left + right, 0);
}

} // namespace
