// The sound-file manager on a generated library: opening cues (main file,
// layers, blocks) and paths, sharing and usage bits, the messages it sends and
// reports, the close rules and sweeps, previews from a loopback server and the
// decoding of files the engine cannot read.
#include "SoundFileMgrTestSupport.h"

#include "RecordingProgress.h"
#include "SCueBlockingInfo.h"
#include "SCueInfo.h"
#include "SElementBase.h"
#include "SErrorCodes.h"
#include "SResult.h"
#include "SRunModeInfo.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "VideoFixtures.h"

#include "../../core/tests/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMgrDoc = SSoundFileFlags::kDocumentUsage;
constexpr uint32_t kTempesto = SSoundFileFlags::kExclusiveUsage;
constexpr uint32_t kTemp = SSoundFileFlags::kTemporaryProject;

SStretchSettings Tempo(float ratio)
{
    SStretchSettings stretch;
    stretch.SetTempoChange(ratio);
    return stretch;
}

// A cue record with the fields a preview needs.
class PreviewCue : public SCueInfo {
public:
    PreviewCue(long id, const std::string& url)
    {
        SetID(id);
        SetName(SString(u"Preview cue"));
        if (!url.empty())
            SetPreviewURL(SString::FromUTF8(url));
    }
};

} // namespace

class SoundFileMgrTest : public SoundFileMgrFixture {};

TEST_F(SoundFileMgrTest, ACueOpensByIdWithItsLayersAndBlocksAndIsSharedAfterwards)
{
    FileMessages messages;
    SSoundFile* cue = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(2, &cue, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()), kNoErr);
    ASSERT_TRUE(cue);
    EXPECT_EQ(Path(cue), (SoundFiles() / "Cue2.wav").string());
    EXPECT_TRUE(cue->IsFileOpen());
    EXPECT_NEAR(cue->GetFileLength().GetDoubleValue(), kCueSeconds, 1e-3);
    EXPECT_EQ(cue->GetCueID(), 2);
    ASSERT_TRUE(cue->HasBlocking());
    EXPECT_EQ(cue->GetBlocking()->GetNumBlocks(), 2u);
    EXPECT_EQ(cue->GetBlocking()->GetSoundFile(), cue);
    EXPECT_EQ(cue->GetDisplayName().ToUTF8(), "Layered");
    EXPECT_EQ(cue->GetIconNum(), 1u);
    EXPECT_TRUE(cue->GetShouldLoadWaveData());

    // The layers hang under the cue, in layer order, and are not registered themselves.
    ASSERT_EQ(cue->NumberOfChildLayers(), 2u);
    EXPECT_EQ(cue->GetLayerName(1).ToUTF8(), "Bass");
    EXPECT_EQ(cue->GetLayerName(2).ToUTF8(), "Drums");
    const SSoundFile* drums = (*cue->GetFileVector())[1].get();
    EXPECT_EQ(Path(drums), (SoundFiles() / "Cue2_Drums.wav").string());
    EXPECT_TRUE(drums->IsFileOpen());
    EXPECT_EQ(drums->GetLayerNumber(), 2u);
    EXPECT_EQ(drums->GetIconNum(), cue->GetIconNum());
    EXPECT_FALSE(drums->GetShouldLoadWaveData());
    EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), 1u);
    EXPECT_EQ(m_Mgr->GetSoundFile(2ul), drums);

    // The bin window's elements: one per block on the cue, one over the whole file on each layer. They belong
    // to the file's own track and count as no reference.
    const SSeqTrackEdit* track = cue->GetTrack();
    ASSERT_EQ(track->GetNumElements(), 2u);
    EXPECT_EQ(track->GetName().ToUTF8(), "Layered");
    EXPECT_NEAR(track->GetElement(1)->GetStart().GetDoubleValue(), 2.0, 1e-6);
    EXPECT_EQ(track->GetElement(0)->GetSourceFile(), cue);
    EXPECT_EQ(cue->RefCount(), 0);
    ASSERT_EQ(drums->GetTrack()->GetNumElements(), 1u);
    EXPECT_NEAR(drums->GetTrack()->GetElement(0)->GetDuration().GetDoubleValue(), kCueSeconds, 1e-3);
    EXPECT_EQ(drums->RefCount(), 0);
    EXPECT_EQ(m_Mgr->GetSoundFile(3ul), nullptr);

    // Message 8 is queued once however often the usage changes before the tick.
    EXPECT_TRUE(messages.imported.empty());
    SSoundFile* again = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(2, &again, SSoundFileMgr::kLayersRequired, kMgrDoc | kTemp, SStretchSettings()), kNoErr);
    EXPECT_EQ(again, cue);
    EXPECT_EQ(cue->GetFlags(), kMgrDoc | kTemp);
    Tick();
    EXPECT_EQ(messages.imported, std::vector<SSoundFile*>{cue});
    // The same usage once more changes nothing and sends nothing.
    ASSERT_EQ(
        m_Mgr->OpenFile(nullptr, cue->GetFile(), &again, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()),
        kNoErr);
    Tick();
    EXPECT_EQ(messages.imported.size(), 1u);

    // A cue found by its file name carries its blocks when opened as a plain path.
    SSoundFile* byName = nullptr;
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(SoundFiles() / "Cue1.kds"), &byName, SSoundFileMgr::kLayersOptional, kMgrDoc,
                              SStretchSettings()),
              kNoErr);
    EXPECT_EQ(byName->GetCueID(), 1);
    EXPECT_TRUE(byName->HasBlocking());
    EXPECT_EQ(byName->GetIconNum(), 2u);
}

TEST_F(SoundFileMgrTest, MissingCuesAndCuesWithoutBlocksGiveNotFoundAndLeaveNothingOutsidePlaceholderMode)
{
    struct Case {
        long cue;
        bool placeholder;
        size_t registered;
    };
    const Case cases[] = {{99, false, 0}, {3, false, 0}, {4, false, 0}, {99, true, 1}, {3, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cue " << c.cue << (c.placeholder ? " placeholder" : ""));
        m_Mgr->SetPlaceholderMode(c.placeholder);
        m_Mgr->SetPlaceholderLength(STime(12.5));
        SSoundFile* file = reinterpret_cast<SSoundFile*>(&m_Messages); // cleared by the open
        const short result = m_Mgr->OpenCue(c.cue, &file, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings());
        EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), c.registered);
        if (c.cue != 3 || !c.placeholder) {
            EXPECT_EQ(result, kFileNotFoundErr);
        }
        if (c.registered) {
            ASSERT_TRUE(file);
            EXPECT_EQ(file, m_Mgr->GetSoundFileVector().front().get());
            if (c.cue == 99) {
                EXPECT_FALSE(file->IsFileOpen());
                EXPECT_DOUBLE_EQ(file->GetFileLength().GetDoubleValue(), 12.5);
                // Elements placed from the placeholder keep their length until the file is found.
                ASSERT_EQ(file->GetTrack()->GetNumElements(), 1u);
                EXPECT_DOUBLE_EQ(file->GetTrack()->GetElement(0)->GetDuration().GetDoubleValue(), 12.5);
            } else {
                EXPECT_TRUE(file->IsFileOpen()); // an existing cue without blocks is kept while a project loads
                EXPECT_FALSE(file->HasBlocking());
            }
        } else {
            EXPECT_EQ(file, nullptr);
        }
        m_Mgr->CloseAllSoundFiles(0xFF, false, true);
    }
}

TEST_F(SoundFileMgrTest, PathsAreSharedByPathProtectedTypesRefusedAndHitFilesMarked)
{
    SSoundFile* file = nullptr;
    const SFileSpec tone = File(SoundFiles() / "Cue3.wav");
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, tone, &file, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()), kNoErr);
    EXPECT_FALSE(file->HasBlocking()); // no library file of that name: a file of the user's
    EXPECT_EQ(file->GetCueID(), 0);
    ASSERT_EQ(file->GetTrack()->GetNumElements(), 1u);
    const SElementPtr whole = file->GetTrack()->GetElement(0);
    EXPECT_EQ(whole->GetName(false).ToUTF8(), "Cue3.wav");
    EXPECT_TRUE(whole->GetAutoNameFlag());
    EXPECT_NEAR(whole->GetDuration().GetDoubleValue(), kCueSeconds, 1e-3);
    EXPECT_EQ(file->RefCount(), 0);

    struct Refused {
        const char* name;
        short code;
    };
    WriteText(SoundFiles() / "song.M4P", "protected");
    WriteText(SoundFiles() / "book.m4b", "protected");
    WriteText(SoundFiles() / "notes.txt", "no audio here");
    const Refused refused[] = {{"song.M4P", kProtectedMediaTypeErr},
                               {"book.m4b", kProtectedMediaTypeErr},
                               {"notes.txt", 1},
                               {"absent.wav", 1}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        SSoundFile* none = file;
        EXPECT_EQ(m_Mgr->OpenFile(nullptr, File(SoundFiles() / r.name), &none, SSoundFileMgr::kLayersOptional, kMgrDoc,
                                  SStretchSettings()),
                  r.code);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), 1u);
    }
    SSoundFile* empty = nullptr;
    EXPECT_EQ(m_Mgr->OpenFile(nullptr, SFileSpec(), &empty, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()),
              2);

    // A file of the hit-file folder is a hit file with its own icon; ordinary files cycle through 1 to 10.
    WriteTone(m_Common / "Hit Files" / "Doors" / "slam.wav", 0.2);
    SSoundFile* hit = nullptr;
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(m_Common / "Hit Files" / "Doors" / "slam.wav"), &hit,
                              SSoundFileMgr::kLayersOptional, 0, SStretchSettings()),
              kNoErr);
    EXPECT_TRUE(hit->IsHitFile());
    EXPECT_EQ(hit->GetIconNum(), 11u);
    EXPECT_FALSE(hit->IsDisplayInBinWindow());
    std::vector<uint32_t> icons;
    for (int i = 0; i < 10; ++i) {
        const fs::path path = SoundFiles() / ("take" + std::to_string(i) + ".wav");
        WriteTone(path, 0.1);
        SSoundFile* take = nullptr;
        ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(path), &take, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()),
                  kNoErr);
        icons.push_back(take->GetIconNum());
    }
    // Registry positions 3 to 12.
    EXPECT_EQ(icons, (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    SSoundFileVector shown;
    m_Mgr->GetDisplaySoundFilesVector(shown);
    EXPECT_EQ(shown.size(), 11u); // all but the hit file
}

TEST_F(SoundFileMgrTest, ExclusiveUsageReplacesThePreviousExclusiveSet)
{
    FileMessages messages;
    SSoundFile* first = nullptr;
    SSoundFile* second = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(1, &first, SSoundFileMgr::kLayersOptional, kTempesto, SStretchSettings()), kNoErr);
    SSoundFile* shared = nullptr;
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(SoundFiles() / "Cue3.wav"), &shared, SSoundFileMgr::kLayersOptional,
                              kMgrDoc | kTempesto, SStretchSettings()),
              kNoErr);
    EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), 1u); // cue 1 went: the set holds one exclusive file at a time
    ASSERT_EQ(messages.closed, std::vector<SSoundFile*>{first});
    ASSERT_EQ(m_Mgr->OpenCue(2, &second, SSoundFileMgr::kLayersOptional, kTempesto, SStretchSettings()), kNoErr);
    // The document keeps its file; only its exclusive bit went.
    ASSERT_EQ(m_Mgr->GetSoundFileVector().size(), 2u);
    EXPECT_EQ(shared->GetFlags(), kMgrDoc);
    EXPECT_EQ(second->GetFlags(), kTempesto);
}

// A close never destroys a file that an element (or a track bound to it)
// still holds: it stays registered without usage, is taken up again by the
// next user, and goes once nothing holds it.
TEST_F(SoundFileMgrTest, AFileHeldByAnElementOutlivesItsLastUsage)
{
    FileMessages messages;
    SSoundFile* shown = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(2, &shown, SSoundFileMgr::kLayersOptional, kTempesto, SStretchSettings()), kNoErr);
    ASSERT_TRUE(shown->IsMultiLayerParentFile());
    // A copy of the search's element, onto a track that is no document's.
    SSeqTrack track(SSeqTrackBase::kUsageGroup, shown);
    SSeqTrack layer(SSeqTrackBase::kUsageAudio, shown->GetFileVector()->front().get());

    // The search opens its next cue: the exclusive set is given up.
    SSoundFile* next = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(1, &next, SSoundFileMgr::kLayersOptional, kTempesto, SStretchSettings()), kNoErr);
    EXPECT_EQ(m_Mgr->GetRegisteredFile(shown), shown);
    EXPECT_EQ(m_Mgr->GetRegisteredFile(shown->GetFileVector()->front().get()), shown);
    EXPECT_FALSE(shown->IsFileUsed());
    EXPECT_FALSE(m_Mgr->IsFileInUse(shown));
    EXPECT_TRUE(messages.closed.empty());

    // Taken up again by the next user of its path.
    SSoundFile* again = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(2, &again, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()), kNoErr);
    EXPECT_EQ(again, shown);
    EXPECT_TRUE(m_Mgr->IsFileInUse(shown->GetFileVector()->front().get()));
    EXPECT_TRUE(m_Mgr->CloseSoundFile(kMgrDoc, shown, false, true));
    EXPECT_EQ(m_Mgr->GetRegisteredFile(shown), shown);
    m_Mgr->CloseFilesNoLongerReferenced();
    EXPECT_EQ(m_Mgr->GetRegisteredFile(shown), shown) << "the tracks still hold it";

    // Bound to nothing any more: swept.
    track.SetTrackExclusiveSoundFile(nullptr);
    layer.SetTrackExclusiveSoundFile(nullptr);
    m_Mgr->CloseFilesNoLongerReferenced();
    EXPECT_EQ(m_Mgr->GetRegisteredFile(shown), nullptr);
    EXPECT_EQ(messages.closed, std::vector<SSoundFile*>{shown});
}

TEST_F(SoundFileMgrTest, ACueStretchedTwoWaysGivesTwoFilesEachFoundOnlyWithItsSettings)
{
    SCueInfo record;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(1, record));
    SSoundFile* plain = nullptr;
    SSoundFile* faster = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(record, &plain, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()), kNoErr);
    ASSERT_EQ(m_Mgr->OpenCue(record, &faster, SSoundFileMgr::kLayersOptional, kMgrDoc, Tempo(1.1f)), kNoErr);
    ASSERT_TRUE(plain && faster);
    EXPECT_NE(plain, faster);
    EXPECT_NE(Path(plain), Path(faster));
    ASSERT_TRUE(faster->HasBlocking());
    // The stretched blocking belongs to its file and matches the stretched length.
    EXPECT_NE(faster->GetBlocking(), plain->GetBlocking());
    EXPECT_NEAR(faster->GetFileLength().GetDoubleValue(), kCueSeconds / 1.1, 0.15);
    EXPECT_NE(faster->GetDisplayName(), plain->GetDisplayName());

    EXPECT_EQ(m_Mgr->GetSoundFile(record, kMgrDoc, SStretchSettings()), plain);
    EXPECT_EQ(m_Mgr->GetSoundFile(record, kMgrDoc, Tempo(1.1f)), faster);
    EXPECT_EQ(m_Mgr->GetSoundFile(record, kMgrDoc, Tempo(0.9f)), nullptr);

    // Closing the stretched file leaves the cached blocking of the plain one alone.
    EXPECT_TRUE(m_Mgr->CloseSoundFile(kMgrDoc, faster, false, true));
    EXPECT_EQ(plain->GetBlocking()->GetSoundFile(), plain);
    EXPECT_TRUE(m_Mgr->CloseSoundFile(kMgrDoc, plain, false, true));
    SCueBlockingInfo* cached = SBlockingMgr::Get()->LoadBlockingFile(record);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->GetSoundFile(), nullptr); // no pointer to a closed file stays behind
}

TEST_F(SoundFileMgrTest, CloseRulesAskTheDocumentsAndSendTheirMessages)
{
    FileMessages messages;
    SSoundFile* file = nullptr;
    ASSERT_EQ(m_Mgr->OpenCue(1, &file, SSoundFileMgr::kLayersOptional, kMgrDoc | kTempesto, SStretchSettings()), kNoErr);

    // Giving up the Tempesto usage keeps the file for the document, asking nobody.
    EXPECT_TRUE(m_Mgr->CloseSoundFile(kTempesto, file, true, false));
    EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), 1u);
    EXPECT_TRUE(messages.asked.empty());
    EXPECT_TRUE(messages.closed.empty());

    // A document that still uses the file refuses the close; asked to, the user hears why.
    messages.used.insert(file);
    EXPECT_FALSE(m_Mgr->CloseSoundFile(kMgrDoc, file, false, false));
    EXPECT_TRUE(m_Messages.keys.empty());
    EXPECT_FALSE(m_Mgr->CloseSoundFile(kMgrDoc, file, true, false));
    EXPECT_EQ(m_Messages.keys, std::vector<std::string>{"SM_CANT_CLOSE_FILE|Adagio|"});
    EXPECT_EQ(messages.asked.size(), 2u);
    EXPECT_EQ(file->GetFlags(), kMgrDoc);

    // Closing for good: message 8 still queued is withdrawn, 9 and 32 go out at once.
    messages.used.clear();
    EXPECT_TRUE(m_Mgr->CloseSoundFile(kMgrDoc, file, true, false));
    EXPECT_TRUE(m_Mgr->GetSoundFileVector().empty());
    EXPECT_EQ(messages.closed, std::vector<SSoundFile*>{file});
    EXPECT_EQ(messages.clearUndos, 1);
    Tick();
    EXPECT_TRUE(messages.imported.empty());
    // A file that is not registered (any more) is not closed.
    EXPECT_FALSE(m_Mgr->CloseSoundFile(kMgrDoc, file, false, true));

    // Forced closes ask nobody; a file of the Tempesto project alone sends no message 32.
    ASSERT_EQ(m_Mgr->OpenCue(1, &file, SSoundFileMgr::kLayersOptional, kTempesto, SStretchSettings()), kNoErr);
    messages.used.insert(file);
    const size_t asked = messages.asked.size();
    EXPECT_TRUE(m_Mgr->CloseSoundFile(kMgrDoc | kTempesto, file, true, true));
    EXPECT_EQ(messages.asked.size(), asked);
    EXPECT_EQ(messages.clearUndos, 1);
    EXPECT_EQ(messages.closed.size(), 2u);
}

TEST_F(SoundFileMgrTest, SweepsCloseWhatTheirRuleNamesAndNothingElse)
{
    FileMessages messages;
    auto open = [&](const fs::path& path, uint32_t flags) {
        WriteTone(path, 0.2);
        SSoundFile* file = nullptr;
        EXPECT_EQ(
            m_Mgr->OpenFile(nullptr, File(path), &file, SSoundFileMgr::kLayersOptional, flags, SStretchSettings()),
            kNoErr);
        return file;
    };
    SSoundFile* document = open(SoundFiles() / "doc.wav", kMgrDoc);
    SSoundFile* temporary = open(SoundFiles() / "temp.wav", kTemp);
    SSoundFile* both = open(SoundFiles() / "both.wav", kMgrDoc | kTemp);
    SSoundFile* unusedHit = open(m_Common / "Hit Files" / "a.wav", kMgrDoc);
    SSoundFile* placedHit = open(m_Common / "Hit Files" / "b.wav", kMgrDoc);
    SSoundFile* askedHit = open(m_Common / "Hit Files" / "c.wav", kMgrDoc);
    placedHit->IncrementRefCount();
    messages.used.insert(askedHit);

    m_Mgr->CloseTempProjFiles();
    EXPECT_EQ(messages.closed, std::vector<SSoundFile*>{temporary});
    EXPECT_EQ(both->GetFlags(), kMgrDoc);

    // Only hit files that no element refers to and no document claims; document files stay in the bin.
    m_Mgr->CloseFilesNoLongerReferenced();
    EXPECT_EQ(messages.closed, (std::vector<SSoundFile*>{temporary, unusedHit}));
    EXPECT_NE(m_Mgr->GetSPtrSoundFile(document), nullptr);
    EXPECT_NE(m_Mgr->GetSPtrSoundFile(placedHit), nullptr);
    EXPECT_NE(m_Mgr->GetSPtrSoundFile(askedHit), nullptr);

    // Giving up every usage bit: the claimed hit file stays, and so does the
    // placed one, without usage, as long as its element holds it.
    m_Mgr->CloseAllSoundFiles(0xFF, false, false);
    ASSERT_EQ(m_Mgr->GetSoundFileVector().size(), 2u);
    EXPECT_EQ(m_Mgr->GetSoundFileVector().front().get(), placedHit);
    EXPECT_FALSE(placedHit->IsFileUsed());
    EXPECT_EQ(m_Mgr->GetSoundFileVector().back().get(), askedHit);
    m_Mgr->CloseAllSoundFiles(0xFFFF, false, true);
    EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), 1u);
    // Once its element lets go, the sweep closes it.
    placedHit->DecrementRefCount();
    m_Mgr->CloseFilesNoLongerReferenced();
    EXPECT_TRUE(m_Mgr->GetSoundFileVector().empty());
    EXPECT_EQ(messages.clearUndos, 2); // doc.wav and both.wav were in the bin window; hit files are not
}

// ---------------------------------------------------------------------------------------------------------
// Previews

class SoundFilePreviewTest : public SoundFileMgrFixture {
protected:
    void Serve(const std::string& path, int status, const std::string& body)
    {
        m_Server.Route(path, [status, body, requests = m_pRequests](int socket) {
            ++*requests;
            LoopbackHttpServer::Send(socket,
                                     LoopbackHttpServer::Head(status, static_cast<long long>(body.size())) + body);
        });
    }
    SSoundFile* Preview(SCueInfo& cue, short expected, int32_t reason, const SRunModeInfo* runMode = nullptr)
    {
        SSoundFile* file = nullptr;
        SResult result;
        EXPECT_EQ(m_Mgr->OpenCue(cue, &file, SSoundFileMgr::kLayersOptional,
                                 kTempesto | SSoundFileFlags::kPreviewMayStandIn, SStretchSettings(), runMode, &result),
                  expected);
        EXPECT_EQ(result.GetCode(), reason);
        return file;
    }

    LoopbackHttpServer m_Server;
    std::shared_ptr<std::atomic<int>> m_pRequests = std::make_shared<std::atomic<int>>(0);
};

TEST_F(SoundFilePreviewTest, APreviewIsDownloadedOpenedAndMarkedAndFailuresGiveTheirCodes)
{
    WriteTone(m_Home.path() / "tone.wav", 1.0);
    Serve("/previews/TNR_7.mp3", 200, ReadFileBytes(m_Home.path() / "tone.wav"));
    Serve("/previews/broken.mp3", 200, "this is no audio at all");
    Serve("/previews/absent.mp3", 404, "");

    // The user cancels the download in its progress box: nothing is left.
    PreviewCue cue(7, m_Server.Url("/previews/TNR_7"));
    RecordingProgress cancelling(0);
    m_Mgr->SetProgressBox(&cancelling);
    EXPECT_EQ(Preview(cue, kFileNotFoundErr, SSoundFileMgr::kPreviewDownloadFailed), nullptr);
    EXPECT_FALSE(fs::exists(m_Common / "Previews" / "TNR_7.mp3"));
    m_Messages.keys.clear();
    // A cancel while the connection is still being made ends it before the request is sent: the server may or
    // may not have been asked.
    const int requestsBefore = m_pRequests->load();
    EXPECT_LE(requestsBefore, 1);

    // A cue that is not in the library: its preview stands in.
    RecordingProgress progress;
    m_Mgr->SetProgressBox(&progress);
    SSoundFile* file = Preview(cue, kNoErr, 0);
    m_Mgr->SetProgressBox(nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(m_pRequests->load(), requestsBefore + 1);
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(),
                        "SetTaskMessage Downloading the preview of \"Preview cue\"..."),
              progress.calls.end());
    EXPECT_EQ(Path(file), (m_Common / "Previews" / "TNR_7.mp3").string());
    EXPECT_TRUE(file->IsAnyFlagSet(SSoundFileFlags::kCuePreview));
    EXPECT_EQ(file->GetCueID(), 7);
    EXPECT_EQ(m_Mgr->GetLastPreviewCueID(), 7);
    EXPECT_EQ(m_Mgr->GetSoundFile(cue, SSoundFileFlags::kCuePreview, SStretchSettings()), file);
    EXPECT_EQ(m_Mgr->GetSoundFile(cue, SSoundFileFlags::kPreviewMayStandIn, SStretchSettings()), file);
    EXPECT_EQ(m_Mgr->GetSoundFile(cue, kMgrDoc, SStretchSettings()), nullptr);
    // The local copy serves the next request without a download.
    m_Mgr->CloseAllSoundFiles(0xFF, false, true);
    ASSERT_TRUE(Preview(cue, kNoErr, 0));
    EXPECT_EQ(m_pRequests->load(), requestsBefore + 1);

    struct Case {
        const char* url; // null: no preview address
        short result;
        int32_t reason;
        const char* message;
        bool localLeft;
    };
    const Case cases[] = {
        {nullptr, kFileNotFoundErr, SSoundFileMgr::kPreviewNoAddress, "PREVIEW_NO_PREVIEW_AVAILABLE||", false},
        {"/previews/absent", kFileNotFoundErr, SSoundFileMgr::kPreviewDownloadFailed, "PREVIEW_OPEN_FAILURE|||once 9",
         false},
        {"/previews/broken", kFileNotFoundErr, SSoundFileMgr::kPreviewOpenFailed, "PREVIEW_OPEN_FAILURE|||once 9",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "no address");
        m_Messages.keys.clear();
        PreviewCue failing(8, c.url ? m_Server.Url(c.url) : "");
        EXPECT_EQ(Preview(failing, c.result, c.reason), nullptr);
        EXPECT_EQ(m_Messages.keys, std::vector<std::string>{c.message});
        const fs::path local = c.url ? m_Common / "Previews" / (fs::path(c.url).filename().string() + ".mp3") : "";
        if (c.url) {
            EXPECT_EQ(fs::exists(local), c.localLeft);
        }
        // With blocking interface suspended nothing is shown, and the code is the same.
        m_Messages.keys.clear();
        SRunModeInfo quiet;
        quiet.SetSuspendBlockingUI(true);
        EXPECT_EQ(Preview(failing, c.result, c.reason, &quiet), nullptr);
        EXPECT_TRUE(m_Messages.keys.empty());
    }
    // Each open for the Tempesto project replaced its exclusive set, the first preview too.
    EXPECT_TRUE(m_Mgr->GetSoundFileVector().empty());
}

TEST_F(SoundFilePreviewTest, WithoutInternetUseNoDownloadIsTriedAndAHostPluginHearsOncePerCue)
{
    Serve("/p/TNR_9.mp3", 200, "unused");
    SUserPrefs::Get()->SetOKToUseInternet(false);
    PreviewCue cue(9, m_Server.Url("/p/TNR_9"));
    EXPECT_EQ(Preview(cue, kFileNotFoundErr, SSoundFileMgr::kPreviewInternetNotAllowed), nullptr);
    EXPECT_EQ(Preview(cue, kFileNotFoundErr, SSoundFileMgr::kPreviewInternetNotAllowed), nullptr);
    EXPECT_EQ(m_Messages.keys.size(), 2u); // every time in this application (the box itself may hide it)
    EXPECT_EQ(m_Messages.keys.front(), "SMO_ENABLE_INTERNET_WIN|||once 3");
    EXPECT_EQ(m_pRequests->load(), 0);

    m_Messages.keys.clear();
    SAppInfo::Get()->SetAppType(eAppType(4));
    EXPECT_EQ(Preview(cue, kFileNotFoundErr, SSoundFileMgr::kPreviewInternetNotAllowed), nullptr);
    EXPECT_EQ(Preview(cue, kFileNotFoundErr, SSoundFileMgr::kPreviewInternetNotAllowed), nullptr);
    PreviewCue other(10, m_Server.Url("/p/TNR_10"));
    EXPECT_EQ(Preview(other, kFileNotFoundErr, SSoundFileMgr::kPreviewInternetNotAllowed), nullptr);
    EXPECT_EQ(m_Messages.keys.size(), 2u); // cue 9 once (it was not the last), cue 10 once
}

// ---------------------------------------------------------------------------------------------------------
// Files the engine cannot read

TEST_F(SoundFileMgrTest, ThisApplicationDecodesOtherAudioIntoANewWavAndNeverWritesOverTheSource)
{
    const fs::path mp3 = m_Home.path() / "music" / "song.mp3";
    fs::create_directories(mp3.parent_path());
    ASSERT_TRUE(RunProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1.5", "-ar",
                            "44100", "-y", mp3.string()}));
    const std::string original = ReadFileBytes(mp3);

    // Elsewhere the file does not open.
    SSoundFile* file = nullptr;
    EXPECT_EQ(m_Mgr->OpenFile(nullptr, File(mp3), &file, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()), 1);
    EXPECT_TRUE(m_Mgr->GetSoundFileVector().empty());

    SAppInfo::Get()->SetAppType(kAppTypeTenorfield);
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(mp3), &file, SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()),
              kNoErr);
    ASSERT_TRUE(file && file->IsFileOpen());
    const fs::path converted = Path(file);
    EXPECT_EQ(converted.parent_path(), SoundFiles());
    EXPECT_EQ(converted.extension(), ".wav");
    EXPECT_EQ(file->GetSampleRate(), 44100u);
    EXPECT_NEAR(file->GetFileLength().GetDoubleValue(), 1.5, 0.06);
    EXPECT_EQ(ReadFileBytes(mp3), original);

    // The same source is shared, and its conversion made once.
    const auto written = fs::last_write_time(converted);
    SSoundFile* again = nullptr;
    ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(mp3), &again, SSoundFileMgr::kLayersOptional, kTemp, SStretchSettings()),
              kNoErr);
    EXPECT_EQ(again, file);
    EXPECT_EQ(file->GetFlags(), kMgrDoc | kTemp);
    EXPECT_EQ(fs::last_write_time(converted), written);

    // A file with no sound fails with the decoder's code and leaves no WAV behind.
    WriteText(m_Home.path() / "music" / "notes.mp3", "no sound in here");
    const size_t before = std::distance(fs::directory_iterator(SoundFiles()), fs::directory_iterator());
    SSoundFile* none = nullptr;
    EXPECT_NE(m_Mgr->OpenFile(nullptr, File(m_Home.path() / "music" / "notes.mp3"), &none,
                              SSoundFileMgr::kLayersOptional, kMgrDoc, SStretchSettings()),
              kNoErr);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(SoundFiles()), fs::directory_iterator()), ptrdiff_t(before));
    EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), 1u);
}
