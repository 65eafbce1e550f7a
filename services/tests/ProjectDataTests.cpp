/*
 * Checks SProjectData, which owns a tree of tracks and the project's settings, and answers
 * questions about the whole: extent, selection, default names, video range and whether the
 * arrangement is complex. Changes in the tree travel to the project as queued messages, so the
 * tests make a change, call Tick to deliver the queue and then read the project's summary or what
 * a listener recorded. Copying, resetting and destroying are checked for what is shared, kept or
 * let go. A derived fixture adds a real cue with its blocks, for the questions that need an open
 * sound file.
 */
#include "AudioTestFiles.h"
#include "BlockingTestSupport.h"
#include "ElementTestSupport.h"
#include "SDocumentImportController.h"
#include "SElementMarker.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SSeqElementBlock.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SViewExtrasBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace tf::test;

namespace {

using ProjectTrack = SSeqTrackBase;
using TrackPtr = SSeqTrackBasePtr;

// What a listener saw of one message.
struct Seen {
    int32_t message;
    SMessageId* id;
    void* param1;
    void* param2;
};

class CapturingListener : public SMessageListener {
public:
    std::vector<Seen> seen;
    // Counts the recorded messages of one kind. Clearing seen starts a new count without making a
    // new listener.
    size_t Count(int32_t message) const
    {
        size_t n = 0;
        for (const Seen& s : seen)
            n += s.message == message ? 1 : 0;
        return n;
    }

protected:
    bool OnMessage(int32_t message, SMessageId* id, void* param1, void* param2) override
    {
        // Just the pointers are kept. A check that reads through param1 later needs the object
        // behind it to be still there.
        seen.push_back({message, id, param1, param2});
        return true;
    }
};

class ProjectDataTest : public BroadcastTest {
protected:
    // Delivers the queued messages. Call it after a change in the tree and before reading a cached
    // summary.
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
    // Gives null when the track is of another class, as Edit below does.
    static SSeqTrack* Seq(const TrackPtr& track) { return dynamic_cast<SSeqTrack*>(track.get()); }
    static SSeqTrackEdit* Edit(const TrackPtr& track) { return dynamic_cast<SSeqTrackEdit*>(track.get()); }
    // The project's first audio track (the one a new project has).
    static SSeqTrack* FirstAudio(const SProjectData& project)
    {
        SSeqTrackBaseVector tracks;
        project.GetTracks(tracks, ProjectTrack::kUsageAudio);
        return tracks.empty() ? nullptr : Seq(tracks.front());
    }
    // The returned pointer shares ownership, so a test can still ask an element for its track
    // after the project has removed it.
    static boost::shared_ptr<TestElement> Add(SSeqTrackEdit& track, double start, double duration,
                                              SElementBase::eElementType type = SElementBase::kFileElement)
    {
        auto element = TestElement::Make(0, duration, type);
        track.AddElement(element, STime(start));
        return element;
    }
    // Makes a TestElement of marker type, not an SElementMarker, so the cast in the video marker
    // test fails for it and its type shows as -1.
    static boost::shared_ptr<TestElement> AddMarker(SProjectData& project, double at, const char16_t* name)
    {
        auto marker = Add(*Edit(project.GetMasterMarkerTrack()), at, 0.5, SElementBase::kMarkerElement);
        marker->SetName(SString(name));
        return marker;
    }
    static std::string N(const SString& s) { return s.ToUTF8(); }
};

TEST_F(ProjectDataTest, ANewProjectHasTheMarkerTrackAndOneNamedSelectedAudioTrack)
{
    SProjectData project;
    const boost::shared_ptr<SSeqTrack> root = project.GetTrack();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetUsage(), ProjectTrack::kUsageGroup);
    EXPECT_EQ(root->GetParentProject(), &project);

    // Besides the root's own volume track: the marker track, then the audio track.
    std::vector<TrackPtr> children;
    // The root lists its own volume track among its children, so it is left out before the rest
    // are counted.
    for (const TrackPtr& child : root->GetChildTracks()) {
        if (child != root->GetVolumeTrackSP())
            children.push_back(child);
    }
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetClass(), ProjectTrack::kEditTrack);
    EXPECT_EQ(children[0]->GetUsage(), ProjectTrack::kUsageMarkers);
    EXPECT_EQ(project.GetMasterMarkerTrack(), children[0]);
    EXPECT_EQ(children[1]->GetClass(), ProjectTrack::kSequenceTrack);
    EXPECT_EQ(children[1]->GetUsage(), ProjectTrack::kUsageAudio);
    EXPECT_TRUE(children[1]->IsSelected());
    EXPECT_EQ(N(children[1]->GetName()), "Track 1 (Stereo)");
    EXPECT_TRUE(children[1]->IsUsingDefaultName());
    EXPECT_EQ(children[1]->GetParentProject(), &project);
    EXPECT_EQ(project.GetLastDefaultTrackNum(), 1u);

    EXPECT_FALSE(project.GetClickTrack());
    EXPECT_FALSE(project.GetPreviewTrack());
    EXPECT_FALSE(project.GetHitTrack());
    EXPECT_FALSE(project.GetFirstElement());
    EXPECT_FALSE(project.IsChanged());
    // Building the default tree must leave neither a changed project nor a message waiting.
    EXPECT_EQ(B()->NumStoredMessages(), 0u);
}

TEST_F(ProjectDataTest, DefaultNamesSkipNamesInUseIgnoringCase)
{
    SProjectData project;
    SSeqTrack& root = *project.GetTrack();
    root.CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageAudio)->SetName(SString(u"Track 2 (Stereo)"));
    root.CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageGroup)->SetName(SString(u"track 3 (stereo)"));
    // A marker track's name does not count.
    project.GetMasterMarkerTrack()->SetName(SString(u"Track 5 (Stereo)"));
    // The count restarts at 1, so 2 and 3 are tried first and both are taken, the latter in other
    // letter case. That leaves 4, and the count stays there for the next call.
    project.SetLastDefaultTrackNum(1);
    EXPECT_EQ(N(project.NextDefaultTrackName()), "Track 4 (Stereo)");
    EXPECT_EQ(project.GetLastDefaultTrackNum(), 4u);
    EXPECT_EQ(N(project.NextDefaultTrackName()), "Track 5 (Stereo)");

    // A track joining the project takes its default name from it.
    const TrackPtr added = root.CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageAudio);
    added->SetNameToDefault();
    EXPECT_EQ(N(added->GetName()), "Track 6 (Stereo)");
    // Outside a project it is "Track".
    SSeqTrack alone;
    alone.SetNameToDefault();
    EXPECT_EQ(N(alone.GetName()), "Track");
}

TEST_F(ProjectDataTest, VolumeSettersKeepToTheirRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float volume;
        bool accepted;
    };
    // Both ends of 0 to 2 are allowed. 1.0 is refused because it is already the value, and NaN
    // because it lies in no range.
    const Case cases[] = {{2.5f, false}, {-0.1f, false}, {1.0f, false}, {nan, false},
                          {2.0f, true},  {0.0f, true},   {0.75f, true}};
    for (const Case& c : cases) {
        SProjectData project;
        EXPECT_EQ(project.SetSoundTrackVolume(c.volume, false), c.accepted) << c.volume;
        EXPECT_EQ(project.SetRefVideoVolume(c.volume), c.accepted) << c.volume;
        // A refused value must leave the default 1 in place and the project unmarked.
        const float expected = c.accepted ? c.volume : 1.0f;
        EXPECT_EQ(project.GetSoundTrackVolume(), expected);
        EXPECT_EQ(project.GetRefVideoVolume(), expected);
        EXPECT_EQ(project.IsChanged(), c.accepted);
    }
}

TEST_F(ProjectDataTest, SettingsAreRecordedAsProjectChangesAndTheSoundtrackVolumeIsAnnounced)
{
    CapturingListener listener;
    TestMessageId id("doc");
    SProjectData project;
    project.SetMessageID(&id);
    // Setting the id on the project passes it on to the root and its tracks.
    EXPECT_EQ(project.GetTrack()->GetMessageID(), &id);
    EXPECT_EQ(FirstAudio(project)->GetMessageID(), &id);

    // The second argument asks for the volume to be announced. The project's change itself is
    // queued either way and is joined with the later settings into one message.
    EXPECT_TRUE(project.SetSoundTrackVolume(0.5f, true));
    EXPECT_TRUE(project.SetLeftEdgeOffset(STime(3.0)));
    // Setting the same value again reports false, so callers can tell whether anything changed.
    EXPECT_FALSE(project.SetLeftEdgeOffset(STime(3.0)));
    EXPECT_TRUE(project.SetAdditionalInfo1(SString(u"note")));
    EXPECT_FALSE(project.SetAdditionalInfo1(SString(u"note")));
    Tick();
    ASSERT_EQ(listener.Count(kMsgSoundtrackVolumeChanged), 1u);
    ASSERT_EQ(listener.Count(kMsgDocumentChanged), 1u);
    for (const Seen& s : listener.seen) {
        if (s.message == kMsgSoundtrackVolumeChanged) {
            EXPECT_EQ(s.id, &id);
            EXPECT_EQ(*static_cast<const float*>(s.param1), 0.5f);
        }
        if (s.message == kMsgDocumentChanged) {
            // The message carries the address of the SChanges part. With more than one base class
            // this can differ from the project's own address, hence the cast before the
            // comparison.
            EXPECT_EQ(s.param1, static_cast<void*>(static_cast<SChanges*>(&project)));
            // param2 holds the flags themselves in the pointer's bits and must not be
            // dereferenced.
            EXPECT_NE(reinterpret_cast<uintptr_t>(s.param2) & SProjectData::kSettingsChanged, 0u);
        }
    }

    // The export spec changes without a change record.
    listener.seen.clear();
    const SFileSpec spec(SString(u"/tmp/out/mix.wav"));
    EXPECT_TRUE(project.SetExportSpec(spec));
    EXPECT_FALSE(project.SetExportSpec(spec));
    EXPECT_FALSE(project.IsChanged());
    // Removes the file name and keeps the folder, as the two searches in the path show.
    project.SetExportSpecExcludeFileName();
    EXPECT_EQ(project.GetExportSpec().GetPath().ToUTF8().find("mix.wav"), std::string::npos);
    EXPECT_NE(project.GetExportSpec().GetPath().ToUTF8().find("/tmp/out"), std::string::npos);
    project.ClearExportSpec();
    EXPECT_FALSE(project.GetExportSpec().IsValid());
    // With false the new volume is stored without an announcement, so the count stays 0 after the
    // Tick.
    project.SetSoundTrackVolume(0.25f, false);
    Tick();
    EXPECT_EQ(listener.Count(kMsgSoundtrackVolumeChanged), 0u);
}

TEST_F(ProjectDataTest, TrackChangesReachTheProjectAndClearItsSummary)
{
    CapturingListener listener;
    SProjectData project;
    SSeqTrack* audio = FirstAudio(project);
    Add(*audio, 0, 4);
    Tick();
    EXPECT_EQ(project.GetLatestElementEnd(), STime(4.0));

    // A locked state reaches the project translated.
    listener.seen.clear();
    audio->SetLocked(true);
    Tick();
    bool sawName = false;
    // More than one change message may arrive, so the flag is collected over all of them.
    for (const Seen& s : listener.seen) {
        if (s.message == kMsgDocumentChanged)
            sawName |= (reinterpret_cast<uintptr_t>(s.param2) & ProjectTrack::kChildNameChanged) != 0;
    }
    EXPECT_TRUE(sawName);
    audio->SetLocked(false);

    // An element edit makes the cached extent stale.
    Add(*audio, 10, 5);
    Tick();
    // The new element ends at 10 + 5 = 15 s. An extent kept from before would still say 4.
    EXPECT_EQ(project.GetLatestElementEnd(), STime(15.0));
    // A track that leaves the tree takes its elements out of the extent.
    const TrackPtr leaving = project.GetTrack()->GetChildTracks()[2];
    project.GetTrack()->DetachChildTrack(leaving);
    Tick();
    // -1 is the answer when no element is left, which keeps it apart from an extent that ends at
    // 0.
    EXPECT_EQ(project.GetLatestElementEnd(), STime(-1.0));
}

TEST_F(ProjectDataTest, ExtentCountsElementsMarkersAndTheVideoRange)
{
    SProjectData project;
    SSeqTrack* audio = FirstAudio(project);
    // The element covers 5 to 30 s, and the later steps set the video range and the markers
    // against this.
    Add(*audio, 5, 25);
    Tick();
    EXPECT_EQ(project.GetEarliestElementStart(), STime(5.0));
    EXPECT_EQ(project.GetProjectLength(), STime(30.0));

    project.SetRefVideoRange(SRangeTime(STime(0.0), STime(45.0)));
    // The video ends after the last element, so it decides both lengths, and its start at 0 comes
    // before the element's 5 s.
    EXPECT_EQ(project.GetProjectLength(), STime(45.0));
    EXPECT_EQ(project.GetPlayableProjectLength(), STime(45.0));
    EXPECT_EQ(project.GetEarliestStart(), STime(0.0));

    // An empty video range counts for nothing.
    project.SetRefVideoRange(SRangeTime(STime(10.0), STime(10.0)));
    EXPECT_EQ(project.GetProjectLength(), STime(30.0));
    EXPECT_EQ(project.GetEarliestStart(), STime(5.0));

    // Markers count for the project's length, not for what plays.
    AddMarker(project, 2.0, u"In");
    AddMarker(project, 50.0, u"Out");
    Tick();
    EXPECT_EQ(project.GetEarliestStart(), STime(2.0));
    // The marker starts at 50 s and is 0.5 s long, but its start is what counts.
    EXPECT_EQ(project.GetProjectLength(), STime(50.0));
    EXPECT_EQ(project.GetPlayableProjectLength(), STime(30.0));
    project.SetLeftEdgeOffset(STime(7.0));
    // The left edge offset is added to the end and not to the length: 50 + 7 = 57.
    EXPECT_EQ(project.GetProjectEnd(), STime(57.0));

    // The last point of a project's volume track ends where the project does.
    const SParamTrack* volume = audio->GetVolumeTrack();
    ASSERT_NE(volume, nullptr);
    // An element's track ends with its element; a track without one takes the project's end,
    // offset included.
    EXPECT_EQ(volume->GetParam(0)->GetEnd(true), STime(57.0));
}

TEST_F(ProjectDataTest, SelectionSummaryFollowsTheSelectedElements)
{
    SProjectData project;
    SSeqTrack* first = FirstAudio(project);
    auto second = Seq(project.GetTrack()->CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageAudio));
    // On the first track a covers 2 to 5 s and b 8 to 12 s. On the second, c covers 1 to 3 s,
    // which makes it the earliest of the three.
    auto a = Add(*first, 2, 3);
    auto b = Add(*first, 8, 4);
    auto c = Add(*second, 1, 2);
    Tick();
    EXPECT_FALSE(project.HasSelectedElements());
    EXPECT_EQ(project.GetSelectionStart(), STime(-1.0));

    a->SetSelected(true);
    b->SetSelected(true);
    Tick();
    EXPECT_EQ(project.GetNumSelectedElements(), 2u);
    EXPECT_EQ(project.GetSelectionStart(), STime(2.0));
    // The selection runs from the earliest start to the latest end, gaps included: 2 s from a to
    // 12 s from b.
    EXPECT_EQ(project.GetSelectionEnd(), STime(12.0));
    EXPECT_EQ(project.GetAudioSelectionStart(), project.GetSelectionStart());
    EXPECT_EQ(project.GetAudioSelectionEnd(), project.GetSelectionEnd());
    EXPECT_FALSE(project.IsSelectedElementsInMultiTracks());
    ASSERT_EQ(project.GetSelectionTracks().size(), 1u);
    EXPECT_EQ(project.GetSelectionTracks()[0], first);

    // Selecting c brings in a second track and pulls the start to 1 s, while b still sets the end.
    c->SetSelected(true);
    Tick();
    EXPECT_TRUE(project.IsSelectedElementsInMultiTracks());
    EXPECT_EQ(project.GetSelectionStart(), STime(1.0));
    EXPECT_EQ(project.GetEarliestElementStart(), STime(1.0));
    EXPECT_EQ(project.GetLatestElementEnd(), STime(12.0));

    // Selected markers and volume points.
    auto marker = AddMarker(project, 4.0, u"Hit");
    marker->SetSelected(true);
    first->GetVolumeTrack()->SetAllParamsSelected(true);
    Tick();
    EXPECT_EQ(project.GetNumSelectedMarkers(), 1u);
    EXPECT_EQ(project.GetSelectedMarkers()[0], marker);
    // The volume track holds just its default point, so selecting all of them counts as one.
    EXPECT_EQ(project.GetNumSelectedVolumes(), 1u);
    EXPECT_FALSE(project.HasSelectedMixes());

    // While the summary is held, answers come from the tree at each query.
    project.SetHoldSummary(true);
    a->SetSelected(false);
    c->SetSelected(false);
    // No Tick comes before this, yet the answer is already 8, the start of b, the one element
    // still selected.
    EXPECT_EQ(project.GetSelectionStart(), STime(8.0));
    EXPECT_FALSE(project.IsSelectedElementsInMultiTracks());
}

TEST_F(ProjectDataTest, SoloOfADirectChildIsSeenAfterItsChange)
{
    SProjectData project;
    EXPECT_FALSE(project.IsAnyTrackSolo());
    FirstAudio(project)->SetSolo(true);
    Tick();
    EXPECT_TRUE(project.IsAnyTrackSolo());
    FirstAudio(project)->SetSolo(false);
    Tick();
    EXPECT_FALSE(project.IsAnyTrackSolo());
}

TEST_F(ProjectDataTest, TreeLookupsNumberTracksInPreOrder)
{
    SProjectData project;
    EXPECT_EQ(project.FindTrack(0), project.GetTrack());
    EXPECT_EQ(project.FindTrackIndex(project.GetTrack().get()), 0u);
    uint32_t position = 1;
    // Walks the tree until a position has no track, checking that both lookups agree. The root has
    // number 0, so the final position equals the number of tracks.
    for (TrackPtr track = project.FindTrack(position); track; track = project.FindTrack(++position))
        EXPECT_EQ(project.FindTrackIndex(track.get()), position);
    // Root volume, markers, audio and the audio track's volume track.
    EXPECT_EQ(position, 5u);
    SSeqTrack stranger;
    // The largest 32-bit value means that the track is not in the tree.
    EXPECT_EQ(project.FindTrackIndex(&stranger), 0xFFFFFFFFu);

    SSeqTrack& root = *project.GetTrack();
    const TrackPtr previewGroup = root.CreateChildTrack(ProjectTrack::kSequenceTrack, 0x41);
    const TrackPtr previewAudio = root.CreateChildTrack(ProjectTrack::kSequenceTrack, 0x42);
    const TrackPtr preview = root.CreateChildTrack(ProjectTrack::kEditTrack, ProjectTrack::kUsagePreview);
    // Several tracks now match, and the first one in the tree is returned.
    EXPECT_EQ(project.GetPreviewTrack(), previewGroup);
    const TrackPtr hit = root.CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageAudio);
    Seq(hit)->SetHitTrack(true);
    EXPECT_EQ(project.GetHitTrack(), hit);
    project.ClearPreviewTrack();
    EXPECT_FALSE(project.GetPreviewTrack());
    // All three must have left the tree, not just the one GetPreviewTrack returned. The pointers
    // held here keep them alive for the check.
    for (const TrackPtr& gone : {previewGroup, previewAudio, preview}) {
        EXPECT_EQ(gone->GetParentTrack(), nullptr);
        EXPECT_EQ(gone->GetParentProject(), nullptr);
    }
    EXPECT_EQ(project.GetHitTrack(), hit);
}

TEST_F(ProjectDataTest, AudioElementsAreThoseOfGroupAndAudioTracks)
{
    SProjectData project;
    SSeqTrack* audio = FirstAudio(project);
    auto file = Add(*audio, 0, 2, SElementBase::kFileElement);
    auto vantrel = Add(*audio, 3, 2, SElementBase::kVantrelElement);
    auto block = Add(*Seq(project.GetTrack()->CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageGroup)), 1, 1,
                     SElementBase::kBlockElement);
    AddMarker(project, 0.0, u"Not audio");
    SElementVector all;
    project.GetAllAudioElementsInProject(all);
    // The elements come in tree order, track by track, and the marker is not among them.
    EXPECT_EQ(all, (SElementVector{file, vantrel, block}));
    EXPECT_EQ(project.GetFirstElement(), file);
    EXPECT_EQ(N(project.GetFirstMarker()->GetName(false)), "Not audio");

    SElementVector inRange;
    SSeqTrackBaseVector tracks{project.GetTrack()->GetChildTracks()[2]};
    const SRangeTime range(STime(2.5), STime(10.0));
    // The first element ends at 2 s, before the range begins, while the second covers 3 to 5 s.
    // The block is on a track that is not in the list, so it is not considered.
    SProjectData::GetElements(tracks, inRange, SElementBase::kAudioElements, SElementBase::kAnyElement, &range);
    EXPECT_EQ(inRange, SElementVector{vantrel});
}

TEST_F(ProjectDataTest, VideoInfoPostsOnlyWhenTheVideoChangesAndClearsItsMarkers)
{
    CapturingListener listener;
    SProjectData project;
    const SRangeTime range(STime(1.0), STime(20.0));
    // An empty optional leaves that setting as it is, so this call changes the range alone.
    EXPECT_TRUE(project.SetVideoInfo(std::nullopt, range, std::nullopt));
    Tick();
    EXPECT_EQ(listener.Count(kMsgRefVideoChanged), 1u);
    EXPECT_EQ(project.GetRefVideoRange(), range);

    listener.seen.clear();
    EXPECT_FALSE(project.SetVideoInfo(std::nullopt, range, std::nullopt));
    // A new volume is a change and returns true, but it does not post the message that the video
    // changed.
    EXPECT_TRUE(project.SetVideoInfo(std::nullopt, range, 0.5f));
    Tick();
    EXPECT_EQ(listener.Count(kMsgRefVideoChanged), 0u);
    EXPECT_EQ(project.GetRefVideoVolume(), 0.5f);

    // A spec that is not valid is kept as an empty one.
    EXPECT_FALSE(project.SetRefVideo(SFileSpec()));
    EXPECT_FALSE(project.GetRefVideo().IsValid());

    // Clearing: volume back to 1, no video, and the video markers go.
    auto start = AddMarker(project, 1.0, u"Video Start");
    auto end = AddMarker(project, 20.0, u"Video End");
    // Differs from the marker's name in letter case alone, and must therefore survive the
    // clearing.
    auto other = AddMarker(project, 5.0, u"video start");
    EXPECT_TRUE(project.ClearVideoInfo());
    Tick();
    EXPECT_EQ(listener.Count(kMsgRefVideoChanged), 1u);
    EXPECT_EQ(project.GetRefVideoVolume(), 1.0f);
    // -1 at both ends means that there is no range, unlike the 0 to 0 that a reset leaves.
    EXPECT_EQ(project.GetRefVideoRange(), SRangeTime(STime(-1.0), STime(-1.0)));
    EXPECT_EQ(start->GetTrack(), nullptr);
    EXPECT_EQ(end->GetTrack(), nullptr);
    EXPECT_NE(other->GetTrack(), nullptr);
    EXPECT_FALSE(project.ClearVideoInfo());
}

TEST_F(ProjectDataTest, SettingTheVideoMakesItsStartAndEndMarkersAgain)
{
    SProjectData project;
    auto* markers = Edit(project.GetMasterMarkerTrack());
    auto plain = AddMarker(project, 3.0, u"Cue");
    // (name, type, start) of every marker of the master marker track.
    const auto shape = [markers]() {
        std::vector<std::tuple<std::string, int, double>> out;
        for (const SElementPtr& element : markers->GetElements()) {
            const auto* marker = dynamic_cast<const SElementMarker*>(element.get());
            out.emplace_back(element->GetName(false).ToUTF8(), marker ? marker->GetMarkerType() : -1,
                             element->GetStart().GetDoubleValue());
        }
        // Sorted by name, so the comparison does not depend on the order in which the markers were
        // added.
        std::sort(out.begin(), out.end());
        return out;
    };
    using Shape = std::vector<std::tuple<std::string, int, double>>;

    EXPECT_TRUE(project.SetVideoInfo(std::nullopt, SRangeTime(STime(2.0), STime(32.0)), std::nullopt));
    // The plain marker stays, and the range adds one marker of each type: music in at its start
    // and music out at its end.
    EXPECT_EQ(shape(), (Shape{{"Cue", -1, 3.0},
                              {"Video End", SElementMarker::kMarkerMusicOut, 32.0},
                              {"Video Start", SElementMarker::kMarkerMusicIn, 2.0}}));
    // A new range replaces both; a volume alone leaves them.
    EXPECT_TRUE(project.SetVideoInfo(std::nullopt, SRangeTime(STime(5.0), STime(8.0)), std::nullopt));
    EXPECT_TRUE(project.SetVideoInfo(std::nullopt, std::nullopt, 0.25f));
    EXPECT_EQ(shape(), (Shape{{"Cue", -1, 3.0},
                              {"Video End", SElementMarker::kMarkerMusicOut, 8.0},
                              {"Video Start", SElementMarker::kMarkerMusicIn, 5.0}}));
    // An open end (-1) makes no markers and takes the old ones away.
    for (const SRangeTime& open : {SRangeTime(STime(-1.0), STime(8.0)), SRangeTime(STime(5.0), STime(-1.0))}) {
        EXPECT_TRUE(project.SetVideoInfo(std::nullopt, open, std::nullopt));
        EXPECT_EQ(shape(), (Shape{{"Cue", -1, 3.0}})) << open.GetStart().GetDoubleValue();
        // Puts the pair back so that the next open range has markers to remove.
        EXPECT_TRUE(project.SetVideoInfo(std::nullopt, SRangeTime(STime(5.0), STime(8.0)), std::nullopt));
    }
    EXPECT_EQ(plain->GetTrack(), markers);

    // The range keeps to the timeline in the form the project file gives
    // back: no marker before time 0, and a range without length ends at 0.
    const struct {
        double start, end, keptStart, keptEnd;
    } ranges[] = {{-4.0, 10.0, 0.0, 10.0}, {-9.0, -2.0, 0.0, 0.0}, {6.0, 6.0, 6.0, 0.0}, {6.0, 3.0, 6.0, 0.0}};
    // A negative start or end becomes 0, so -9 to -2 ends up as 0 to 0. When the end is not after
    // the start, the end becomes 0 and the start is kept: 6 to 3 gives 6 and 0, and the end marker
    // then sits before the start marker.
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.start);
        project.SetVideoInfo(std::nullopt, SRangeTime(STime(range.start), STime(range.end)), std::nullopt);
        EXPECT_EQ(project.GetRefVideoRange().GetStart().GetDoubleValue(), range.keptStart);
        EXPECT_EQ(project.GetRefVideoRange().GetEnd().GetDoubleValue(), range.keptEnd);
        EXPECT_EQ(shape(), (Shape{{"Cue", -1, 3.0},
                                  {"Video End", SElementMarker::kMarkerMusicOut, range.keptEnd},
                                  {"Video Start", SElementMarker::kMarkerMusicIn, range.keptStart}}));
    }
}

TEST_F(ProjectDataTest, NoHostMarkerListIsImportedAndNothingIsAdded)
{
    ScopedTempDir dir;
    const auto path = dir.path() / "markers.txt";
    // The file exists and has a line of text in it, so the refusals below do not come from a
    // missing or empty file.
    std::ofstream(path) << "1\t00:00:01:00\tHit\n";
    SProjectData project;
    for (const ePlugInType host : {kPlugInNone, kPlugInPremierePro, kPlugInVegas}) {
        EXPECT_FALSE(project.ImportMarkers(SFileSpec(SString::FromUTF8(path.string())), host)) << host;
        EXPECT_EQ(Edit(project.GetMasterMarkerTrack())->GetNumElements(), 0u);
    }
    // The import controller is ended here so that it does not carry over into other tests.
    SDocumentImportController::Destroy();
}

TEST_F(ProjectDataTest, SlidingTheVideoMarkersMovesBothByTheStartsDifference)
{
    SProjectData project;
    auto start = AddMarker(project, 2.0, u"Video Start");
    auto end = AddMarker(project, 10.0, u"Video End");
    // The start marker goes from 2 to 5 s, a difference of 3, and the end marker follows from 10
    // to 13 s. The second call finds no difference and moves nothing.
    project.SlideVideoMarkers(STime(5.0));
    EXPECT_EQ(start->GetStart(), STime(5.0));
    EXPECT_EQ(end->GetStart(), STime(13.0));
    project.SlideVideoMarkers(STime(5.0));
    EXPECT_EQ(end->GetStart(), STime(13.0));
}

TEST_F(ProjectDataTest, ResetAndDestroyAndCopy)
{
    SProjectData project(SProjectData::kTempestoProject);
    Add(*FirstAudio(project), 0, 3);
    project.SetSoundTrackVolume(0.5f, false);
    project.SetRefVideoVolume(1.5f);
    project.SetLeftEdgeOffset(STime(4.0));
    project.SetAdditionalInfo1(SString(u"kept"));
    project.SetRefVideoRange(SRangeTime(STime(0.0), STime(9.0)));
    project.SetVideoPlayMethod(2);

    SProjectData copy;
    copy.Copy(project);
    // The type is not copied: the source is of another type, and the copy keeps the one it was
    // made with.
    EXPECT_EQ(copy.GetProjectType(), SProjectData::kTimelineProject);
    EXPECT_EQ(copy.GetSoundTrackVolume(), 0.5f);
    EXPECT_EQ(copy.GetRefVideoVolume(), 1.5f);
    EXPECT_EQ(copy.GetLeftEdgeOffset(), STime(4.0));
    EXPECT_EQ(N(copy.GetAdditionalInfo1()), "kept");
    EXPECT_EQ(copy.GetVideoPlayMethod(), 2);
    // The copy has tracks and elements of its own, so the reset of the source below cannot reach
    // them.
    EXPECT_NE(copy.GetTrack(), project.GetTrack());
    ASSERT_NE(FirstAudio(copy), nullptr);
    EXPECT_EQ(FirstAudio(copy)->GetNumElements(), 1u);
    EXPECT_NE(FirstAudio(copy)->GetElement(0), FirstAudio(project)->GetElement(0));
    EXPECT_EQ(copy.GetLatestElementEnd(), STime(3.0));

    project.ResetDataToDefaults();
    EXPECT_EQ(project.GetSoundTrackVolume(), 1.0f);
    EXPECT_EQ(project.GetRefVideoVolume(), 1.0f);
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(0.0));
    EXPECT_EQ(project.GetVideoPlayMethod(), 0);
    EXPECT_EQ(project.GetRefVideoRange(), SRangeTime(STime(0.0), STime(0.0)));
    // The additional text is the one setting checked here that outlives a reset.
    EXPECT_EQ(N(project.GetAdditionalInfo1()), "kept");
    ASSERT_NE(FirstAudio(project), nullptr);
    EXPECT_EQ(FirstAudio(project)->GetNumElements(), 0u);
    // The count of default names is not reset. The first track had number 1, so the new one gets
    // 2.
    EXPECT_EQ(N(FirstAudio(project)->GetName()), "Track 2 (Stereo)");
    EXPECT_TRUE(project.GetMasterMarkerTrack());
    EXPECT_FALSE(project.GetFirstElement());
    // The copy is independent.
    EXPECT_EQ(FirstAudio(copy)->GetNumElements(), 1u);

    // Destroy leaves the project without its tracks, whereas the reset above built a fresh set.
    copy.Destroy();
    EXPECT_FALSE(copy.GetMasterMarkerTrack());
    EXPECT_EQ(FirstAudio(copy), nullptr);
    EXPECT_EQ(copy.GetLatestElementEnd(), STime(-1.0));
}

TEST_F(ProjectDataTest, AMemberwiseCopySharesTheTreeWhichStaysWithItsProject)
{
    auto project = std::make_unique<SProjectData>();
    project->SetSoundTrackVolume(0.25f, false);
    {
        // The copy constructor shares the tree, unlike Copy. The inner block ends this second
        // project first, and the tree must still name the original as its parent afterwards.
        SProjectData shared(*project);
        EXPECT_EQ(shared.GetTrack(), project->GetTrack());
        EXPECT_EQ(shared.GetSoundTrackVolume(), 0.25f);
    }
    EXPECT_EQ(project->GetTrack()->GetParentProject(), project.get());

    // A project that dies leaves its tree, and its queued messages, behind.
    const boost::shared_ptr<SSeqTrack> root = project->GetTrack();
    // Queues a change so that the end of the project has something to clean up; none may be left
    // in the queue once the project is gone.
    project->SetLeftEdgeOffset(STime(1.0));
    project.reset();
    EXPECT_EQ(root->GetParentProject(), nullptr);
    EXPECT_EQ(B()->NumStoredMessages(), 0u);
    // The tree lives on without a project: its changes go nowhere.
    const TrackPtr audio = root->GetChildTracks()[2];
    EXPECT_EQ(audio->GetParentProject(), nullptr);
    // With no project to report to, the lock must not leave the track marked as changed.
    audio->SetLocked(true);
    Tick();
    EXPECT_FALSE(audio->IsChanged());
}

TEST_F(ProjectDataTest, SoundFileUsageFollowsTheProjectType)
{
    struct Case {
        SProjectData::ProjectType type;
        uint32_t usage;
    };
    // Each known type has its own usage value. The cast makes a type outside the three, which
    // gives 0.
    const Case cases[] = {{SProjectData::kTimelineProject, 1},
                          {SProjectData::kTempestoProject, 2},
                          {SProjectData::kTemporaryProject, 8},
                          {static_cast<SProjectData::ProjectType>(7), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SProjectData(c.type).GetSoundFileFlags(), c.usage) << c.type;
}

// View extras made by a derived document.
class TestViewExtras : public SViewExtrasBase {
public:
    // Returns a new object that the caller has to own.
    SViewExtrasBase* Copy() const override { return new TestViewExtras(*this); }
    void LogObject() override {}
    bool Serialize(bool, REVOBase*, xercesc::DOMNode*, int32_t) override { return true; }
    void SetParentSeqTrack(SSeqTrackBase* track, bool reset) override
    {
        SViewExtrasBase::SetParentSeqTrack(track, reset);
        // Remembers the flag so that the test can see that the extras were attached with a reset.
        wasReset = reset;
    }
    bool wasReset = false;
};

class DocumentWithViews : public SProjectData {
public:
    // A virtual call cannot reach this override while the base constructor is still building the
    // first tracks, so their extras have to be asked for later.
    SViewExtrasBase* CreateViewExtras() override { return new TestViewExtras(); }
};

TEST_F(ProjectDataTest, TracksGetViewExtrasFromTheirDocument)
{
    DocumentWithViews document;
    SSeqTrack* audio = FirstAudio(document);
    auto* extras = dynamic_cast<TestViewExtras*>(audio->GetViewExtras());
    ASSERT_NE(extras, nullptr);
    EXPECT_EQ(extras->GetParentSeqTrack(), audio);
    EXPECT_TRUE(extras->wasReset);
    // A second request must give the same object, not a new one.
    EXPECT_EQ(audio->GetViewExtras(), extras);

    SProjectData plain;
    EXPECT_EQ(FirstAudio(plain)->GetViewExtras(), nullptr);
}

// A project whose one track is a group track playing the cue through two
// layer tracks, with one block element of the whole cue.
struct GroupProject {
    // Members are destroyed in reverse order, so the project goes last. The layer pointers do not
    // own their tracks; the group does.
    SProjectData project;
    boost::shared_ptr<SSeqTrack> group;
    boost::shared_ptr<SSeqElementBlock> element;
    std::vector<SSeqTrack*> layers;
};

// The block-file helper's lookup of a cue.
struct CueFinder : BlockFileTest {
    using BlockFileTest::FindCue;
};

// A real cue: an open WAV file that carries the blocks of a library cue.
class ComplexProjectTest : public ProjectDataTest {
protected:
    void SetUp() override
    {
        ProjectDataTest::SetUp();
        ASSERT_TRUE(m_Blocks.Open());
        // CueFinder serves to make the helper's lookup callable from here.
        m_pCue = CueFinder::FindCue(m_Blocks, "1");
        ASSERT_TRUE(m_pCue);
        const auto path = m_Dir.path() / "cue.wav";
        writeAudioFile(path, makeConstant(2, 44100 * 2, 44100, 16, 0.1), "wav");
        ASSERT_EQ(m_Cue.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
        // The file is given a plain pointer and the fixture keeps ownership, so the cue must
        // outlive its use by the file.
        m_Cue.SetBlocking(m_pCue.get());
        ASSERT_TRUE(m_Cue.HasBlocking());
        const auto plain = m_Dir.path() / "plain.wav";
        writeAudioFile(plain, makeConstant(2, 44100, 44100, 16, 0.1), "wav");
        ASSERT_EQ(m_Plain.Open(SFileSpec(SString::FromUTF8(plain.string()))), 0);
        // Has the blocks but is not opened, while m_Plain is open and has no blocks. Each lacks
        // one of the two things the complexity check needs.
        m_Closed.SetBlocking(m_pCue.get());
    }
    void TearDown() override
    {
        // The files let go of the cue before it is destroyed, so they are not left with a dangling
        // pointer.
        m_Cue.SetBlocking(nullptr);
        m_Closed.SetBlocking(nullptr);
        m_pCue.reset();
        m_Blocks.Close();
        ProjectDataTest::TearDown();
    }
    void MakeGroup(GroupProject& g)
    {
        SSeqTrack& root = *g.project.GetTrack();
        const TrackPtr audio = root.GetChildTracks()[2];
        // The default audio track would count as a second track, so it is taken out before the
        // group goes in.
        root.DetachChildTrack(audio);
        for (uint32_t i = 1; i <= 2; ++i) {
            auto layer = std::make_shared<SSoundFile>();
            layer->SetLayerNumber(i);
            // The list belongs to m_Cue, which the groups made within one test share. Callers
            // clear it afterwards, or a second call would find four layers in place of two.
            m_Cue.GetCreateFileVector()->push_back(layer);
        }
        g.group.reset(new SSeqTrack(ProjectTrack::kUsageGroup, &m_Cue));
        g.group->CreateLayerTracks();
        root.AddChildTrack(g.group);
        g.element = SSeqElementBlock::Make(SRangeTime(STime(0.0), STime(2.0)), &m_Cue);
        g.group->AddElement(g.element, STime(0.0));
        // The queue is delivered before the mix track is asked for, and the layer checks depend on
        // the points the cue's mix writes then.
        Tick();
        ASSERT_TRUE(g.element->GetMixTrackSPtr());
        // The group's children can include tracks other than layers, so they are filtered by usage
        // before the count is checked.
        for (const TrackPtr& child : g.group->GetChildTracks()) {
            if (child->IsUsage(ProjectTrack::kUsageAudio))
                g.layers.push_back(Seq(child));
        }
        ASSERT_EQ(g.layers.size(), 2u);
    }
    // A project of one cue element at start on its one audio track.
    std::unique_ptr<SProjectData> OneCue(double start = 0.0)
    {
        auto project = std::make_unique<SProjectData>();
        auto element = Add(*FirstAudio(*project), start, 2);
        element->SetSourceFile(&m_Cue);
        return project;
    }

    // Declared first among the members: the framework is up before the database is constructed and
    // goes down after the others are destroyed.
    struct XMLUp {
        XMLUp() { REVODatabase::InitializeXMLFramework(); }
        ~XMLUp() { REVODatabase::TerminateXMLFramework(); }
    } m_XML;
    // Must stay above m_Blocks, whose initializer takes its address.
    SFileSpec m_BlockFile{SString::FromUTF8(TF_TEST_DATA_DIR "blocking.pwx")};
    REVODatabase m_Blocks{&m_BlockFile};
    std::unique_ptr<SCueBlockingInfo> m_pCue;
    // Declared before the sound files, so they are destroyed before the folder they were opened
    // from.
    ScopedTempDir m_Dir;
    SSoundFile m_Cue;
    SSoundFile m_Plain;
    SSoundFile m_Closed;
};

TEST_F(ComplexProjectTest, OnePlainCueAtTheStartIsNotComplex)
{
    using Edit = std::function<void(SProjectData&)>;
    auto volumeOf = [](SProjectData& p) { return FirstAudio(p)->GetVolumeTrack(); };
    struct Case {
        const char* what;
        double start;
        Edit edit;
        bool complex;
    };
    // Each edit departs from one cue at 0 s in one way. A track without elements is still plain,
    // but a project without an audio track is complex. Two volume points are complex here even
    // though both are 1.0; in a group's layer two equal points are accepted.
    const std::vector<Case> cases = {
        {"one cue at 0", 0.0, nullptr, false},
        {"one cue at 1 s", 1.0, nullptr, true},
        {"no element", 0.0, [](SProjectData& p) { FirstAudio(p)->ClearElements(); }, false},
        {"two elements", 0.0, [](SProjectData& p) { Add(*FirstAudio(p), 5, 1); }, true},
        {"a second audio track", 0.0,
         [](SProjectData& p) { p.GetTrack()->CreateChildTrack(ProjectTrack::kSequenceTrack, ProjectTrack::kUsageAudio); }, true},
        {"no audio track", 0.0,
         [](SProjectData& p) {
             const TrackPtr audio = p.GetTrack()->GetChildTracks()[2];
             p.GetTrack()->DetachChildTrack(audio);
         },
         true},
        {"track disabled", 0.0, [](SProjectData& p) { FirstAudio(p)->SetEnabled(false); }, true},
        {"volume not unity", 0.0,
         [volumeOf](SProjectData& p) { volumeOf(p)->ChangeParamValue(volumeOf(p)->GetParam(0), 0.5f); }, true},
        {"two volume points", 0.0, [volumeOf](SProjectData& p) { volumeOf(p)->CreateParam(STime(1.0), 1.0f, false); },
         true},
        {"no volume track", 0.0,
         [](SProjectData& p) {
             const TrackPtr volume = FirstAudio(p)->GetVolumeTrackSP();
             FirstAudio(p)->DetachChildTrack(volume);
         },
         true},
        {"file without blocks", 0.0, [this](SProjectData& p) { FirstAudio(p)->GetElement(0)->SetSourceFile(&m_Plain); },
         true},
        {"file not open", 0.0, [this](SProjectData& p) { FirstAudio(p)->GetElement(0)->SetSourceFile(&m_Closed); },
         true},
        {"no file", 0.0, [](SProjectData& p) { FirstAudio(p)->GetElement(0)->SetSourceFile(nullptr); }, true},
    };
    for (const Case& c : cases) {
        auto project = OneCue(c.start);
        // The plain rows have no edit, and calling an empty std::function would throw.
        if (c.edit)
            c.edit(*project);
        EXPECT_EQ(project->IsComplex(), c.complex) << c.what;
    }
}

TEST_F(ComplexProjectTest, ACueArrangedByHandIsComplex)
{
    for (const bool timingControl : {false, true}) {
        SProjectData project;
        // A real cue element at 0 s, the same in both rounds, so the timing control alone decides
        // the answer.
        auto cue = SSeqElementVantrel::Make(STime(2.0), &m_Cue, false);
        FirstAudio(project)->AddElement(cue, STime(0.0));
        cue->SetTimingControlEnabled(timingControl);
        EXPECT_EQ(project.IsComplex(), timingControl);
    }
}

TEST_F(ComplexProjectTest, TheLayersOfAGroupMustPlayAsTheyCame)
{
    using Edit = std::function<void(GroupProject&)>;
    struct Case {
        const char* what;
        Edit edit;
        bool complex;
    };
    auto volume = [](SSeqTrack* layer) { return layer->GetVolumeTrack(); };
    // Soloing one layer leaves the other out, while soloing both plays the same as soloing none.
    // Two points may have any level as long as they are equal, such as 0.5 and 0.5, but a single
    // point must be 1. Changing just one of the pair makes them differ.
    const std::vector<Case> cases = {
        {"as they came", nullptr, false},
        {"a layer off", [](GroupProject& g) { g.layers[1]->SetEnabled(false); }, true},
        {"one layer solo", [](GroupProject& g) { g.layers[0]->SetSolo(true); }, true},
        {"all layers solo",
         [](GroupProject& g) {
             for (SSeqTrack* layer : g.layers)
                 layer->SetSolo(true);
         },
         false},
        // The cue's mix writes two points of its level into each layer.
        {"two equal points",
         [volume](GroupProject& g) {
             for (const SParamPtr& point : volume(g.layers[0])->GetParams())
                 volume(g.layers[0])->ChangeParamValue(point, 0.5f);
         },
         false},
        {"two different points",
         [volume](GroupProject& g) { volume(g.layers[0])->ChangeParamValue(volume(g.layers[0])->GetParam(1), 0.5f); },
         true},
        {"three points", [volume](GroupProject& g) { volume(g.layers[1])->CreateParam(STime(1.0), 1.0f, false); },
         true},
        {"one point at unity", [volume](GroupProject& g) { volume(g.layers[1])->ClearParams(); }, false},
        {"one point not unity",
         [volume](GroupProject& g) {
             volume(g.layers[1])->ClearParams();
             volume(g.layers[1])->ChangeParamValue(volume(g.layers[1])->GetParam(0), 0.5f);
         },
         true},
        {"a mix change", [](GroupProject& g) { g.element->GetMixTrackSPtr()->ToggleParam(STime(1.0), true); }, true},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh group, since the edits alter its layers and its mix track.
        GroupProject g;
        MakeGroup(g);
        if (c.edit)
            c.edit(g);
        EXPECT_EQ(g.project.IsComplex(), c.complex) << c.what;
        // The layer files were added to the shared cue, not to the group project, so they do not
        // go away with it.
        m_Cue.GetCreateFileVector()->clear();
    }
}

TEST_F(ComplexProjectTest, SelectedMixChangesAreThoseOfGroupElements)
{
    GroupProject g;
    MakeGroup(g);
    const boost::shared_ptr<SMixTrack> mix = g.element->GetMixTrackSPtr();
    Tick();
    EXPECT_FALSE(g.project.HasSelectedMixes());
    // A new mix change is the one selected point.
    mix->ToggleParam(STime(1.0), true);
    Tick();
    EXPECT_EQ(g.project.GetNumSelectedMixes(), 1u);
    mix->SetAllParamsSelected(true);
    Tick();
    // The mix track has a point of its own besides the new one, so selecting all gives two.
    EXPECT_EQ(g.project.GetNumSelectedMixes(), 2u);
    // The mix track goes with its track out of the project.
    const TrackPtr group = g.group;
    g.project.GetTrack()->DetachChildTrack(group);
    // The mix track hangs on the element, not directly in the tree, yet it must lose the project
    // when the group leaves.
    EXPECT_EQ(mix->GetParentProject(), nullptr);
    Tick();
    EXPECT_FALSE(g.project.HasSelectedMixes());
    m_Cue.GetCreateFileVector()->clear();
}

TEST_F(ProjectDataTest, HostFileNamesStayInTheirFolder)
{
    ScopedTempDir dir;
    const SFileSpec folder(SString::FromUTF8(dir.path().string()), true);
    struct Case {
        const char16_t* trackName; // null: the default name
        std::string prefix;
    };
    // Slashes, backslashes and colons each become a dash, which leaves a single path component.
    // Dots are kept, but ".." followed by "_" no longer means the parent folder. A default name
    // adds nothing before the underscore.
    const Case cases[] = {{u"Main Theme", "Main Theme_"},
                          {u"../../etc/passwd", "..-..-etc-passwd_"},
                          {u"..", ".._"},
                          {u"a\\b:c", "a-b-c_"},
                          {nullptr, "_"}};
    for (const Case& c : cases) {
        SProjectData project;
        SSeqTrack* audio = FirstAudio(project);
        if (c.trackName != nullptr)
            audio->SetName(SString(c.trackName));
        // The track needs an element, since an empty one does not give its name to the file.
        Add(*audio, 0, 1);
        const SFileSpec file = project.GetFileFromTrackAndGUID(folder);
        ASSERT_TRUE(file.IsValid()) << c.prefix;
        const std::filesystem::path path(file.GetPath().ToUTF8());
        // The file must lie directly in the folder, whatever the track name contains.
        EXPECT_EQ(path.parent_path(), dir.path());
        const std::string name = path.filename().string();
        // A search that may match at position 0 alone, so it checks that the name begins with the
        // prefix.
        EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name;
        EXPECT_EQ(path.extension(), ".seq");
        // The prefix, "_", 36 characters of GUID and ".seq".
        EXPECT_EQ(name.size(), c.prefix.size() + 36 + 4) << name;
        // The call works out a name and does not create the file.
        EXPECT_FALSE(file.Exists());
    }
    // A track without elements does not name the file.
    SProjectData empty;
    FirstAudio(empty)->SetName(SString(u"Unused"));
    const std::string unnamed =
        std::filesystem::path(empty.GetFileFromTrackAndGUID(folder).GetPath().ToUTF8()).filename().string();
    EXPECT_EQ(unnamed.rfind("_", 0), 0u);
    // Not a folder: nothing.
    EXPECT_FALSE(
        empty.GetFileFromTrackAndGUID(SFileSpec(SString::FromUTF8((dir.path() / "file.txt").string()))).IsValid());
    EXPECT_FALSE(empty.GetFileFromTrackAndGUID(SFileSpec()).IsValid());
}

} // namespace
