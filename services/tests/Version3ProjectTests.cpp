// Version-3 projects kept in movies: movies made by ffmpeg get the project's
// user data written in the layout the older program stored (atom
// containers of typed parameters, alias records), then open as projects.
#include "AliasRecordSupport.h"
#include "BroadcastTestSupport.h"
#include "MovieTestSupport.h"
#include "REVODatabase.h"
#include "SAtomArray2.h"
#include "SElementFactory.h"
#include "SElementMarker.h"
#include "SElementMixLegacy.h"
#include "SLibraryMgr.h"
#include "SLocatorBase.h"
#include "SMarkersTNR3.h"
#include "SMemoryHandle.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SMovieFile.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SQuickTime.h"
#include "SResult.h"
#include "SSeqElementBlock.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SoundFileMgrTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// Writes QuickTime user data in the layout of a version-3 project into a copy of a small movie,
// and checks what comes out when that movie is opened. A test describes the project as an
// OldProject, MakeUserData turns it into typed items, Write attaches them to a fresh copy of the
// suite's base movie, and SProjectData reads the copy back. Positions in the descriptions are
// samples at 44100 per second, while the expected values are in seconds. The fixture starts the
// XML framework and the movie engine for each test and ends them afterwards, since they are shared
// by the whole process.
constexpr uint32_t T(const char* code)
{
    // The first character goes into the top byte, so "File" becomes 0x46696C65. The casts through
    // uint8_t keep a negative char from spreading its sign over the other bytes. The code must
    // have at least four characters.
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

// Samples per second of the stored positions: 22050 samples are expected back as STime(0.5).
constexpr long kV3Rate = 44100;

// One element record: the parameters in the order given.
using Record = std::function<void(SAtomParams&)>;

// Takes a start and a length in samples but stores a start and an end in seconds: 44100 and 132300
// give 1.0 to 4.0. A negative length is passed through as an end before the start, which the
// refusal test relies on.
void Range(SAtomParams& p, uint32_t type, long start, long length)
{
    p.SetRangeParam(type, SRangeTime(STime(double(start) / kV3Rate), STime(double(start + length) / kV3Rate)));
}

// The common part of a record: kind, name, range on the track, duration.
Record Base(int32_t kind, const char* name, long start, long duration, std::function<void(SAtomParams&)> more)
{
    // The record runs later, when MakeUserData builds the sequence, so everything is captured by
    // copy. Of the name only the pointer is copied, so it must point to text that outlives the
    // record, such as a literal.
    return [=](SAtomParams& p) {
        p.SetLongParam(T("Etyp"), kind);
        p.SetStringParam(T("Enam"), SString::FromUTF8(name));
        Range(p, T("Erng"), start, duration);
        // The duration is stored in whole samples, unlike the range above, which is in seconds.
        p.SetLongParam(T("Edur"), duration);
        // A null "more" is allowed for records with only the common part; calling an empty
        // std::function would throw.
        if (more)
            more(p);
    };
}

// Also carries the points of the volume curve, where length holds the volume value instead of a
// duration.
struct Marker {
    long start, length;
    const char* name;
};

// What a version-3 project movie holds; raw items replace what the fields
// would write (damaged data).
struct OldProject {
    // Bytes of one alias record per sound file. The "Esrc" of a record counts from 1 in this
    // order, so 1 means files[0].
    std::vector<std::vector<uint8_t>> files;
    std::vector<Marker> markers;
    // 256 is unity, so 128 is a volume of 0.5.
    std::vector<std::pair<long, long>> volume; // start, value in 1/256
    // False leaves out the whole "sDoc" item, and with it both volumes and the reference video.
    bool settings = true;
    // Percentages: 150 means 1.5. An empty value leaves the parameter out, which is read
    // differently from a stored number.
    std::optional<long> videoVolume, soundTrackVolume;
    std::vector<uint8_t> video;
    std::vector<Record> records;
    // Keyed by item type. An entry also adds an item that the fields would not have written.
    std::map<uint32_t, std::vector<uint8_t>> raw;
};

std::vector<uint8_t> Flat(const SAtomBase& atoms)
{
    return atoms.Container()->Flatten();
}

// Passes the bytes on through a memory handle, which is released again here, so the caller has
// nothing to free.
void AddHandle(SAtomParams& params, uint32_t type, const std::vector<uint8_t>& bytes)
{
    char** handle = SMemoryHandle::New(bytes.size());
    std::memcpy(*handle, bytes.data(), bytes.size());
    params.SetHandleParam(type, handle);
    SMemoryHandle::Release(handle);
}

// An item is written only for a part the project has. A default OldProject therefore gives just
// the version and an empty settings item, which is still a project that opens.
SUserData MakeUserData(const OldProject& project)
{
    SUserData data;
    // The number 3 in four bytes, most significant byte first.
    data.AddItem(T("sVer"), {0, 0, 0, 3});
    if (!project.files.empty()) {
        SAtomParams files;
        files.NewContainer();
        // The entries all have the type "File", so their order alone tells them apart, and the
        // records' "Esrc" numbers depend on it.
        for (const auto& alias : project.files)
            AddHandle(files, T("File"), alias);
        data.AddItem(T("filL"), Flat(files));
    }
    // Markers and the volume curve share this layout. With values set, the number in length is
    // written a second time as the start value, so the point {66150, 128} becomes a marker at
    // sample 66150 with start value 128.
    const auto markerList = [](const std::vector<Marker>& markers, bool values) {
        SMarkersTNR3 list;
        list.AddVersionTags();
        for (const Marker& m : markers) {
            // The new marker becomes the current one, so it must be added before its parameters
            // are set.
            list.AddMarker(m.start);
            list.Current().SetLongParam(SMarkerTypeTNR3::kLength, m.length);
            list.Current().SetStringParam(SMarkerTypeTNR3::kName, SString::FromUTF8(m.name));
            if (values)
                list.Current().SetLongParam(SMarkerTypeTNR3::kStartValue, m.length);
        }
        return Flat(list);
    };
    if (!project.markers.empty())
        data.AddItem(T("marK"), markerList(project.markers, false));
    if (!project.volume.empty()) {
        std::vector<Marker> points;
        for (const auto& [start, value] : project.volume)
            points.push_back({start, value, ""});
        data.AddItem(T("volU"), markerList(points, true));
    }
    // The item is written even if no parameter goes into it, because a movie without it is refused
    // with kProjectNoVersion3Settings.
    if (project.settings) {
        SAtomParams settings;
        settings.NewContainer();
        if (project.videoVolume)
            settings.SetLongParam(T("xxx1"), *project.videoVolume);
        if (project.soundTrackVolume)
            settings.SetLongParam(T("xxx5"), *project.soundTrackVolume);
        if (!project.video.empty())
            AddHandle(settings, T("RefV"), project.video);
        data.AddItem(T("sDoc"), Flat(settings));
    }
    if (!project.records.empty()) {
        SAtomArray2 sequence;
        for (const Record& record : project.records) {
            // Adds an empty entry and makes it current, so that the record has a place to put its
            // parameters.
            sequence.AddAt(0, nullptr, 0);
            record(sequence.Current());
        }
        data.AddItem(T("seqL"), Flat(sequence));
    }
    // Must come last, so that the raw bytes win over what the fields have written.
    for (const auto& [type, bytes] : project.raw) {
        // Without the removal the movie would hold two items of the type. The index counts from 1.
        // The item may be absent, as "volU" is in the refusal test, so the result is not checked.
        data.RemoveItem(type, 1);
        data.AddItem(type, bytes);
    }
    return data;
}

// The base movie is made once for the suite and is only copied from; what a test writes goes into
// its own m_Dir.
class Version3ProjectTest : public BroadcastTest {
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new ScopedTempDir;
        s_Movie = s_Dir->path() / "base.mov";
        // A failure is only remembered here, and SetUp then reports it for each test.
        s_Made = movietest::MakeTone(s_Movie, 440.0, 0.2, {"-c:a", "pcm_s16le", "-f", "mov"});
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Made) << "ffmpeg could not make the movie";
        BroadcastTest::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
        ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0, false));
    }
    void TearDown() override
    {
        // A test may have installed a chooser that lives on its stack. It is gone by now, so the
        // pointer must be cleared before anything can ask it again.
        SLocatorBase::SetFileChooser(nullptr);
        // The movie engine and the managers go before the XML framework and the base fixture,
        // which were started ahead of the engine.
        SQuickTime::Terminate_QuickTime();
        SSoundFileMgr::Destroy();
        SLibraryMgr::Destroy();
        REVODatabase::TerminateXMLFramework();
        BroadcastTest::TearDown();
    }

    fs::path Path(const std::string& name) const { return m_Dir.path() / name; }
    static SFileSpec Spec(const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }

    // The movie of the project, named name.
    fs::path Write(const OldProject& project, const std::string& name = "old-project.mov")
    {
        const fs::path movie = Path(name);
        // Tests that loop over cases reuse the same name. Overwriting with the base movie starts
        // each case without the user data of the one before.
        fs::copy_file(s_Movie, movie, fs::copy_options::overwrite_existing);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(SMovieFile::WriteUserData(Spec(movie), MakeUserData(project)), 0);
        return movie;
    }
    fs::path Tone(const std::string& name, double seconds)
    {
        WriteTone(Path(name), seconds);
        return Path(name);
    }

    static inline ScopedTempDir* s_Dir = nullptr;
    static inline fs::path s_Movie;
    static inline bool s_Made = false;
    ScopedTempDir m_Dir;
};

// The root's direct children of a usage.
SSeqTrackBaseVector Children(const SProjectData& project, uint32_t usage)
{
    SSeqTrackBaseVector out;
    // Looks one level deep only, so the volume track below an audio track is not among the
    // results.
    for (const SSeqTrackBasePtr& child : project.GetTrack()->GetChildTracks()) {
        if (child->GetUsage() == usage)
            out.push_back(child);
    }
    return out;
}

TEST_F(Version3ProjectTest, OpensIntoTheTrackTree)
{
    OldProject old;
    old.files = {aliastest::PosixAlias(Tone("tone.wav", 10.0).string()),
                 // Moved: found by its name beside the movie.
                 aliastest::PosixAlias("/gone/volume/beside.wav")};
    Tone("beside.wav", 8.0);
    // Given out of order on purpose: the marker at 0 has to come first after opening. 88200 and
    // 44100 samples are a start of 2 s and a length of 1 s.
    old.markers = {{88200, 44100, "Hit"}, {0, 0, "Start"}};
    // Points at 0, 1.5 and 3 s. The last value is 5000/256, about 19.5, and is expected back as
    // 2.0.
    old.volume = {{0, 256}, {66150, 128}, {132300, 5000}};
    old.videoVolume = 150;
    fs::copy_file(s_Movie, Path("video.mov"));
    old.video = aliastest::PosixAlias(Path("video.mov").string());
    old.records = {
        Base(SElementFactory::kCodeFile, "Intro", 44100, 88200,
             [](SAtomParams& p) {
                 // With 0x200 set the left fade counts, so "Elfd" gives 0.5 s. The right fade has
                 // the same number stored but must come back as 0.
                 p.SetLongParam(T("Eflg"), 0x200);
                 p.SetLongParam(T("Elfd"), 22050);
                 p.SetLongParam(T("Erfd"), 22050); // flag 0x100 is clear: not read
                 p.SetLongParam(T("Esrc"), 1);
                 // The crossfade starts at 1 s and lasts 0.5 s; the 4410 samples of "Etrs" below
                 // become a clip start of 0.1 s.
                 p.SetLongParam(T("Ecrs"), 44100);
                 p.SetLongParam(T("Ecrl"), 22050);
                 p.SetLongParam(T("Etrs"), 4410);
             }),
        Base(SElementFactory::kCodeBlock, "Block", 441000, 132300,
             [](SAtomParams& p) {
                 p.SetLongParam(T("Esrc"), 2);
                 Range(p, T("Esrn"), 44100, 132300);
                 p.SetLongParam(T("Evti"), 3);
             }),
        Base(int32_t(T("eXXX")), "Unknown kind", 600000, 44100, nullptr),
        Base(SElementFactory::kCodeMoodMarker, "Mood", 882000, 0, nullptr),
        Base(SElementFactory::kCodeVantrel, "Cue", 1323000, 220500,
             [](SAtomParams& p) {
                 // Counted from 1 in the record: 3 is read as version index 2. The "Evti" of the
                 // block record is taken as it is, so its 3 stays 3.
                 p.SetLongParam(T("Evsi"), 3);
                 p.SetLongParam(T("Esrc"), 99); // no such file: a place holder
             }),
    };
    const fs::path movie = Write(old);

    SProjectData project;
    // A value other than unity, so that the 1.0 expected below shows that opening has set the
    // volume and not merely left it alone.
    project.SetSoundTrackVolume(0.5f, false);
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(project.Open(Spec(movie), SBitFlags(), saveType), 0);
    EXPECT_EQ(saveType, kSaveTypeMovie);
    // The project must not take the movie as its own file: either the file is invalid or its path
    // is empty.
    EXPECT_FALSE(project.GetFile().IsValid() && !project.GetFile().GetPath().IsEmpty());
    EXPECT_EQ(project.GetLastDefaultTrackNum(), 1u);

    // Settings and the reference video.
    EXPECT_FLOAT_EQ(project.GetRefVideoVolume(), 1.5f);
    EXPECT_FLOAT_EQ(project.GetSoundTrackVolume(), 1.0f); // no "xxx5"
    EXPECT_EQ(project.GetRefVideo().GetPath().ToUTF8(), Path("video.mov").string());

    // The master marker track, sorted by start.
    const SSeqTrackBaseVector markerTracks = Children(project, SSeqTrackBase::kUsageMarkers);
    ASSERT_EQ(markerTracks.size(), 1u);
    auto markers = boost::dynamic_pointer_cast<SSeqTrackEdit>(markerTracks.front());
    ASSERT_TRUE(markers);
    ASSERT_EQ(markers->GetNumElements(), 2u);
    EXPECT_EQ(markers->GetElement(0)->GetName(false).ToUTF8(), "Start");
    EXPECT_EQ(markers->GetElement(1)->GetName(false).ToUTF8(), "Hit");
    EXPECT_EQ(markers->GetElement(1)->GetStart(), STime(2.0));
    EXPECT_EQ(markers->GetElement(1)->GetLength(), STime(1.0));
    EXPECT_TRUE(dynamic_cast<SElementMarker*>(markers->GetElement(1).get()));

    // The sequence: one audio track named after the movie.
    const SSeqTrackBaseVector audio = Children(project, SSeqTrackBase::kUsageAudio);
    ASSERT_EQ(audio.size(), 1u);
    auto track = boost::dynamic_pointer_cast<SSeqTrack>(audio.front());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetName().ToUTF8(), "old-project");
    // Five records were written, and the one with the unknown kind yields no element without
    // failing the open.
    ASSERT_EQ(track->GetNumElements(), 4u) << "the unknown kind is left out";

    auto* file = dynamic_cast<SSeqElementFile*>(track->GetElement(0).get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetName(false).ToUTF8(), "Intro");
    EXPECT_EQ(file->GetStart(), STime(1.0));
    EXPECT_EQ(file->GetDuration(), STime(2.0));
    EXPECT_EQ(file->GetLeftFadeLength(), STime(0.5));
    EXPECT_EQ(file->GetRightFadeLength(), STime(0.0));
    EXPECT_EQ(file->GetCrossfadeTime(), STime(1.0));
    EXPECT_EQ(file->GetCrossfadeLength(), STime(0.5));
    EXPECT_EQ(file->GetClipStart(), STime(0.1));
    ASSERT_NE(file->GetSourceFile(), nullptr);
    EXPECT_EQ(file->GetSourceFile()->GetFile().GetPath().ToUTF8(), Path("tone.wav").string());

    auto* block = dynamic_cast<SSeqElementBlock*>(track->GetElement(1).get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetStart(), STime(10.0));
    EXPECT_EQ(block->GetBlockRange().GetStart(), STime(1.0));
    EXPECT_EQ(block->GetBlockRange().GetEnd(), STime(4.0));
    EXPECT_EQ(block->GetVantrelIndex(), 3);
    ASSERT_NE(block->GetSourceFile(), nullptr);
    EXPECT_EQ(block->GetSourceFile()->GetFile().GetPath().ToUTF8(), Path("beside.wav").string());

    auto* mood = dynamic_cast<SElementMixLegacy*>(track->GetElement(2).get());
    ASSERT_NE(mood, nullptr);
    EXPECT_EQ(mood->GetStart(), STime(20.0));

    auto* vantrel = dynamic_cast<SSeqElementVantrel*>(track->GetElement(3).get());
    ASSERT_NE(vantrel, nullptr);
    EXPECT_EQ(vantrel->GetStart(), STime(30.0));
    EXPECT_EQ(vantrel->GetVersionIndex(), 2);
    // "Esrc" 99 is beyond the two files, yet the element is kept at its time instead of the
    // project being refused.
    EXPECT_TRUE(vantrel->IsPlaceHolder());

    // The volume curve is the track's one volume track.
    SSeqTrackBaseVector volumes;
    track->GetChildTracks(volumes, SSeqTrackBase::kUsageVolumeTrack, SSeqTrackBase::kAnyTrack, false);
    // Guards against the curve being put into a second volume track beside the one that
    // GetVolumeTrack returns.
    ASSERT_EQ(volumes.size(), 1u);
    const SParamTrack* volume = track->GetVolumeTrack();
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->GetParamValue(STime(0.0), true), 1.0f);
    EXPECT_FLOAT_EQ(volume->GetParamValue(STime(1.5), true), 0.5f);
    EXPECT_FLOAT_EQ(volume->GetParamValue(STime(3.0), true), 2.0f) << "kept within the track's limits";
}

TEST_F(Version3ProjectTest, VolumesOfTheSettings)
{
    // The first two fields are the stored percentages, the last two the factors expected after
    // opening.
    const struct Case {
        std::optional<long> video, soundTrack;
        float videoVolume, soundTrackVolume;
    } cases[] = {
        {250, std::nullopt, 1.0f, 1.0f}, // 2.5 is refused; no soundtrack volume is unity
        {150, 50, 1.5f, 0.5f},
        {std::nullopt, 200, 1.0f, 2.0f}, // no video volume leaves it alone
        {-10, 201, 1.0f, 0.75f},
    };
    for (const Case& c : cases) {
        OldProject old;
        old.videoVolume = c.video;
        old.soundTrackVolume = c.soundTrack;
        SProjectData project;
        // 0.75 matches no stored value and is not unity, so the outcomes can be told apart: a
        // missing value gives 1.0, 200 gives 2.0, and the refused 201 leaves 0.75.
        project.SetSoundTrackVolume(0.75f, false);
        ASSERT_EQ(project.OpenOldSequenceFileFormat(Spec(Write(old))), 0);
        EXPECT_FLOAT_EQ(project.GetRefVideoVolume(), c.videoVolume);
        EXPECT_FLOAT_EQ(project.GetSoundTrackVolume(), c.soundTrackVolume);
        // Without a sequence only the master marker track is made.
        EXPECT_EQ(Children(project, SSeqTrackBase::kUsageMarkers).size(), 1u);
        EXPECT_TRUE(Children(project, SSeqTrackBase::kUsageAudio).empty());
    }
}

TEST_F(Version3ProjectTest, RefusedMoviesLeaveTheProjectAsItWas)
{
    const fs::path tone = Tone("tone.wav", 4.0);
    // The common starting point: one file, one marker and one element. Each case changes one thing
    // in it, so the expected code can be traced to that change.
    const auto good = [&] {
        OldProject old;
        old.files = {aliastest::PosixAlias(tone.string())};
        old.markers = {{44100, 0, "M"}};
        old.records = {
            Base(SElementFactory::kCodeFile, "F", 0, 44100, [](SAtomParams& p) { p.SetLongParam(T("Esrc"), 1); })};
        return old;
    };
    // The bad record comes after a good one, so the project must also stay unchanged when the
    // sequence has a readable element before the failure.
    const auto withRecord = [&](Record record) {
        OldProject old = good();
        old.records.push_back(std::move(record));
        return old;
    };
    std::vector<uint8_t> damagedAlias = aliastest::PosixAlias(tone.string());
    damagedAlias[6] = 9; // another version
    const std::vector<uint8_t> garbage = {0, 0, 0, 1, 2, 3};

    struct Case {
        const char* what;
        OldProject old;
        int16_t code;
        // Null where the open fails without filling in the result: the message key must then be
        // empty and the result's code 0.
        const char* key;
    };
    std::vector<Case> cases;
    cases.push_back({"no settings", good(), SProjectData::kProjectNoVersion3Settings, nullptr});
    cases.back().old.settings = false;
    cases.push_back({"missing sound file", good(), kFileNotFoundErr, "SM_CANT_OPEN_PROJECT"});
    // No record uses this second file; that it cannot be found is enough to refuse the project.
    cases.back().old.files.push_back(aliastest::PosixAlias("/gone/nowhere.wav"));
    cases.push_back({"damaged alias record", good(), kInvalidAtomContainerErr, "OpSq"});
    cases.back().old.files = {damagedAlias};
    cases.push_back({"damaged video alias", good(), kInvalidAtomContainerErr, "OpSq"});
    cases.back().old.video = garbage;
    for (const char* type : {"seqL", "marK", "volU", "filL", "sDoc"}) {
        cases.push_back({type, good(), kInvalidAtomContainerErr, "OpSq"});
        // Replaces the item that the good project writes, or adds it in the case of "volU", as
        // that project has no volume points.
        cases.back().old.raw[T(type)] = garbage;
    }
    cases.push_back({"negative marker start", good(), SProjectData::kProjectReadTracksFailed, "OpSq"});
    cases.back().old.markers.push_back({-44100, 0, "Before"});
    cases.push_back({"negative volume point", good(), SProjectData::kProjectReadTracksFailed, "OpSq"});
    // One sample before zero is already refused.
    cases.back().old.volume = {{-1, 256}};
    // Base uses the duration for the range too, so "Erng" here runs from 0 to -1 s as well.
    cases.push_back({"negative duration", withRecord(Base(SElementFactory::kCodeFile, "F", 0, -44100, nullptr)),
                     SProjectData::kProjectReadTracksFailed, "OpSq"});
    // Written without Base so that no negative duration is stored: only the range is wrong,
    // starting at sample 44100 and ending at 44000.
    cases.push_back({"range ending before it starts", withRecord([](SAtomParams& p) {
                         p.SetLongParam(T("Etyp"), SElementFactory::kCodeBlock);
                         Range(p, T("Erng"), 44100, -100);
                     }),
                     SProjectData::kProjectReadTracksFailed, "OpSq"});
    cases.push_back({"negative trim",
                     withRecord(Base(SElementFactory::kCodeFile, "F", 0, 100,
                                     [](SAtomParams& p) { p.SetLongParam(T("Etre"), -1); })),
                     SProjectData::kProjectReadTracksFailed, "OpSq"});
    cases.push_back({"negative block range",
                     withRecord(Base(SElementFactory::kCodeBlock, "B", 0, 100,
                                     [](SAtomParams& p) { Range(p, T("Esrn"), -4410, 100); })),
                     SProjectData::kProjectReadTracksFailed, "OpSq"});

    for (const Case& c : cases) {
        SProjectData project;
        // The printed tree serves as a snapshot: comparing the text after the failed open shows
        // any track or element left behind.
        const std::string before = SProjectTreePrinter::PrintProject(project);
        SResult result;
        eProjectSaveType saveType = kSaveTypeNone;
        EXPECT_EQ(project.Open(Spec(Write(c.old)), SBitFlags(), saveType, nullptr, &result), c.code) << c.what;
        EXPECT_EQ(saveType, kSaveTypeNone) << c.what;
        EXPECT_EQ(result.GetMessageKey().ToUTF8(), c.key ? c.key : "") << c.what;
        EXPECT_EQ(result.GetCode(), c.key ? c.code : 0) << c.what;
        EXPECT_EQ(SProjectTreePrinter::PrintProject(project), before) << c.what;
    }
}

TEST_F(Version3ProjectTest, FilesThatAreNoProjectsAndAStoppedEngine)
{
    WriteFileBytes(Path("noise.seq"), std::string(4096, '\x5A'));
    SProjectData project;
    SResult result;
    eProjectSaveType saveType = kSaveTypeNone;
    EXPECT_EQ(project.Open(Spec(Path("noise.seq")), SBitFlags(), saveType, nullptr, &result), kCantFindHandlerErr);
    EXPECT_EQ(result.GetMessageKey().ToUTF8(), "OpSq");

    // Without the movie engine a movie is not read at all.
    const fs::path movie = Write(OldProject());
    SQuickTime::Terminate_QuickTime();
    EXPECT_EQ(project.Open(Spec(movie), SBitFlags(), saveType), SProjectData::kProjectNoEmbedded);
    // The same movie now opens, so the refusal above came from the stopped engine and not from the
    // file. This also leaves the engine running for TearDown to end.
    ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0, false));
    EXPECT_EQ(project.Open(Spec(movie), SBitFlags(), saveType), 0);
}

TEST_F(Version3ProjectTest, AMovedFileIsFoundThroughTheLocator)
{
    // Neither in the movie's folder nor under the name in the alias, so looking beside the movie
    // cannot find it and the chooser has to be asked.
    const fs::path found = Tone("elsewhere/found.wav", 2.0);
    OldProject old;
    old.files = {aliastest::PosixAlias("/gone/volume/lost.wav")};
    old.records = {
        Base(SElementFactory::kCodeFile, "F", 0, 44100, [](SAtomParams& p) { p.SetLongParam(T("Esrc"), 1); })};
    const fs::path movie = Write(old);

    ScriptedChooser chooser;
    chooser.answer = Spec(found);
    // Only the pointer is handed over, so the chooser must stay alive while the project opens.
    SLocatorBase::SetFileChooser(&chooser);
    SProjectData project;
    ASSERT_EQ(project.OpenOldSequenceFileFormat(Spec(movie)), 0);
    // Compares the whole list, so it also checks that the user is asked just once for the file.
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Locate:  lost.wav"});
    const SSeqTrackBaseVector audio = Children(project, SSeqTrackBase::kUsageAudio);
    ASSERT_EQ(audio.size(), 1u);
    auto track = boost::dynamic_pointer_cast<SSeqTrackEdit>(audio.front());
    ASSERT_TRUE(track && track->GetNumElements() == 1);
    ASSERT_NE(track->GetElement(0)->GetSourceFile(), nullptr);
    EXPECT_EQ(track->GetElement(0)->GetSourceFile()->GetFile().GetPath().ToUTF8(), found.string());
}

TEST_F(Version3ProjectTest, FactoryKindsAndAMovieWithoutSequence)
{
    EXPECT_TRUE(dynamic_cast<SSeqElementFile*>(SElementFactory::CreateFromCode(SElementFactory::kCodeFile).get()));
    EXPECT_TRUE(dynamic_cast<SSeqElementBlock*>(SElementFactory::CreateFromCode(SElementFactory::kCodeBlock).get()));
    EXPECT_TRUE(
        dynamic_cast<SSeqElementVantrel*>(SElementFactory::CreateFromCode(SElementFactory::kCodeVantrel).get()));
    EXPECT_TRUE(dynamic_cast<SElementMixLegacy*>(SElementFactory::CreateFromCode(16).get()));
    // Codes without an element kind give a null pointer instead of an error.
    for (int32_t code : {0, 8, 2, int32_t(T("eMRK")), -1})
        EXPECT_FALSE(SElementFactory::CreateFromCode(code)) << code;

    SMovieEdit movie;
    ASSERT_EQ(movie.Open(Spec(Write(OldProject())), false), 0);
    // Starts at a value other than 0, so that the 0 expected below must have been written by the
    // call.
    int16_t error = 1;
    // A null track together with error 0 means that the movie has no sequence, which is not a
    // failure.
    EXPECT_FALSE(SElementFactory::CreateSequenceFromMovieTNR3(movie, SSoundFileTable(), &error));
    EXPECT_EQ(error, 0);
}

} // namespace
