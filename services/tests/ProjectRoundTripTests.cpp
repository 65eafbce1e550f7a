// Property: whatever the command controller's edits make of a project, the
// project file keeps it. Random sequences of edits run over a project with a
// two-layer cue on its group track, a one-layer cue and a sound file of the
// user's on audio tracks, markers and a reference video with its range; each
// sequence ends with a save and an open, which must give back the same
// printed tree.
//
// TF_ROUND_TRIP_SEQUENCES sets the number of sequences (a few dozen by
// default, to keep the suite fast; 10,000 for a full run) and
// TF_ROUND_TRIP_SEED the first seed; a failure names the seed and the edits.
#include "CommandControllerTestSupport.h"
#include "ProjectRoadTestSupport.h"

#include "CDeviceManager.h"
#include "SCommandController.h"
#include "SElementMarker.h"
#include "SLayerMix.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

// The lines in which two printed trees differ, each with its number.
std::string Differences(const std::string& saved, const std::string& opened)
{
    // Lines are paired by position, not aligned: one line missing near the top makes the lines
    // after it count as different too, so the first reported pair is the one to look at.
    std::istringstream a(saved), b(opened);
    std::ostringstream out;
    std::string left, right;
    for (int line = 1;; ++line) {
        // Both streams are read before the end test, so the loop runs to the end of the longer
        // text and a tail that only one tree has is still reported.
        const bool moreLeft = static_cast<bool>(std::getline(a, left));
        const bool moreRight = static_cast<bool>(std::getline(b, right));
        if (!moreLeft && !moreRight)
            break;
        // A failed getline can leave the previous line in the string, when the text ended without
        // a newline. The placeholder replaces it, so a missing line can't pass for a repeated one.
        if (!moreLeft)
            left = "<none>";
        if (!moreRight)
            right = "<none>";
        if (left != right)
            out << line << " saved:  " << left << "\n" << line << " opened: " << right << "\n";
    }
    return out.str();
}

// Unset and empty variables both give the fallback. Otherwise the leading decimal digits count:
// "12x" gives 12, and text without digits gives 0 rather than the fallback.
unsigned long EnvNumber(const char* name, unsigned long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == 0)
        return fallback;
    return std::strtoul(text, nullptr, 10);
}

// Adds to the shared library and sound files what one random sequence needs: a Session that owns
// project and document, Build for the common starting project, and RandomEdit, which changes it
// through the command controller.
class ProjectRoundTripTest : public ProjectRoadFixture {
protected:
    // Every sequence builds a document with its own sound engine; on ALSA's
    // null device rather than a JACK server, whose clients take about a
    // second to come and go.
    void SetUp() override
    {
        // The order matters: the variables must be in place before the old device manager goes, so
        // that one created from here on, by the base SetUp or by a session's document, finds no
        // JACK server and starts none.
        m_NoJackServer.emplace("JACK_DEFAULT_SERVER", "tenorfield-round-trip-none");
        m_NoJackStart.emplace("JACK_NO_START_SERVER", "1");
        CDeviceManager::Destroy();
        ProjectRoadFixture::SetUp();
    }
    void TearDown() override
    {
        // SetUp in reverse: the base fixture goes while the environment still names no server,
        // then the device manager, and the variables last. A later test thus doesn't inherit a
        // device manager made under these settings.
        ProjectRoadFixture::TearDown();
        CDeviceManager::Destroy();
        m_NoJackStart.reset();
        m_NoJackServer.reset();
    }
    // Optional, so that SetUp and TearDown choose the moment at which each setting begins and
    // ends, instead of the fixture's constructor and destructor.
    std::optional<ScopedEnv> m_NoJackServer;
    std::optional<ScopedEnv> m_NoJackStart;

    // One sequence's project with its document and command controller.
    struct Session {
        // The project is created before the constructor body runs, because the document takes a
        // raw pointer to it there.
        std::unique_ptr<SProjectData> project = std::make_unique<SProjectData>();
        std::unique_ptr<Document> document;
        Session()
        {
            document = std::make_unique<Document>(project.get());
            document->Initialize();
        }
        ~Session()
        {
            // The document goes first, as it was handed a bare pointer to the project and must not
            // outlive it.
            document.reset();
            project.reset();
        }
        SCommandController& C() const { return *document->GetCommandController(); }
        SProjectData& P() const { return *project; }
    };

    // The start of every sequence.
    void Build(Session& s)
    {
        // The requested lengths differ from the cues' own, so both cues have to be rearranged from
        // the start. Cue 1, for example, reaches 12 s as 2 s of intro, three 2 s bodies and a 4 s
        // end, instead of its plain 8 s.
        SCueInfo layered = Cue(2);
        SCueInfo loop = Cue(1);
        ASSERT_TRUE(s.C().InsertCue(layered, SStretchSettings(), true, nullptr, STime(0.0), STime(30.0), true, nullptr,
                                    SSoundFileFlags()));
        ASSERT_TRUE(s.C().InsertCue(loop, SStretchSettings(), true, nullptr, STime(40.0), STime(12.0), true, nullptr,
                                    SSoundFileFlags()));
        SSoundFile* voice = Voice();
        ASSERT_NE(voice, nullptr);
        SSeqTrack* track = nullptr;
        ASSERT_TRUE(s.C().InsertSoundFile(*voice, true, &track, STime(55.0), STime(0.0), false, nullptr));
        auto* markers = dynamic_cast<SSeqTrackEdit*>(s.P().GetMasterMarkerTrack().get());
        ASSERT_NE(markers, nullptr);
        for (double at : {3.0, 21.5}) {
            auto marker = markers->CreateElement(SElementBase::kMarkerElement, STime(at));
            ASSERT_TRUE(marker);
            marker->SetName(SString(u"Hit"));
        }
        // The range runs from 2 s to 50 s, so it neither starts at time 0 nor ends with the last
        // element: the voice alone is placed at 55 s.
        ASSERT_TRUE(s.P().SetVideoInfo(File(m_Video), SRangeTime(STime(2.0), STime(50.0)), 0.8f));
        Tick();
    }

    static std::vector<SElementPtr> AudioElements(const SProjectData& project)
    {
        SElementVector elements;
        project.GetAllAudioElementsInProject(elements);
        return elements;
    }
    // Markers join the audio elements here only for moving; the edits of length, edges and
    // selection draw from AudioElements alone.
    static std::vector<SElementPtr> MovableElements(const SProjectData& project)
    {
        std::vector<SElementPtr> elements = AudioElements(project);
        if (auto* markers = dynamic_cast<SSeqTrackEdit*>(project.GetMasterMarkerTrack().get()))
            for (const SElementPtr& marker : markers->GetElements())
                elements.push_back(marker);
        return elements;
    }
    // The pointers don't own their tracks and hold only as long as the project keeps them. An edit
    // can delete a track, so RandomEdit asks for a new list each time.
    static std::vector<SSeqTrack*> EditTracks(const SProjectData& project)
    {
        SSeqTrackBaseVector tracks;
        project.GetTracks(tracks, SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio);
        std::vector<SSeqTrack*> out;
        for (const SSeqTrackBasePtr& track : tracks)
            if (auto* sequence = dynamic_cast<SSeqTrack*>(track.get()))
                out.push_back(sequence);
        return out;
    }
    template <typename T> static T Pick(std::mt19937& random, const std::vector<T>& items)
    {
        // The distribution includes both ends, hence the - 1. The list must not be empty: size() -
        // 1 would wrap round to a huge index.
        return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(random)];
    }
    // Mostly ordinary amounts, sometimes one that takes an element exactly
    // to time 0 or far beyond any edge.
    static double Delta(std::mt19937& random, double start)
    {
        // Three values in ten are special. For an element at 12 s, 0 gives -12 and lands on time
        // 0, 1 lands a ten-millionth of a second before it, and 2 jumps 5000 s either way. The
        // other seven give up to 40 s in either direction.
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
            return -start;
        case 1:
            return -start - 1e-7;
        case 2:
            return std::uniform_int_distribution<int>(0, 1)(random) != 0 ? 5000.0 : -5000.0;
        default:
            return std::uniform_real_distribution<double>(-40.0, 40.0)(random);
        }
    }

    // One random edit; its description goes to the log.
    void RandomEdit(Session& s, std::mt19937& random, std::ostringstream& log)
    {
        // The results of the edits are logged, not asserted: a refused edit is a valid step, since
        // the property is only that save and open keep whatever state results. The lists are taken
        // anew here because earlier edits may have added or removed elements and tracks.
        SCommandController& c = s.C();
        const std::vector<SElementPtr> audio = AudioElements(s.P());
        const std::vector<SElementPtr> movable = MovableElements(s.P());
        const std::vector<SSeqTrack*> tracks = EditTracks(s.P());
        const auto uniform = [&random](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        const auto coin = [&random] { return std::uniform_int_distribution<int>(0, 1)(random) != 0; };
        const int kind = std::uniform_int_distribution<int>(0, 15)(random);
        // The number is logged before the edit is tried, so an edit skipped for want of an element
        // or track still shows in a failure's log, as in "3:; ".
        log << kind << ":";
        switch (kind) {
        case 0: { // select a random set of audio elements
            // The selection stays on the elements, so a later slide of the selection in the same
            // sequence works on it.
            for (const SElementPtr& element : audio)
                element->SetSelected(coin());
            log << "select";
            break;
        }
        case 1: {
            // P0 needs at least one element, hence the check. It looks at all audio elements, so
            // the delta that leads to time 0 does so exactly only for the earliest one, selected
            // or not.
            const STime start = audio.empty() ? STime(0.0) : P0(audio);
            const double delta = Delta(random, start.GetDoubleValue());
            log << "slide selection " << delta << " -> " << c.SlideSelectedElements(STime(delta));
            break;
        }
        case 2: {
            if (movable.empty())
                break;
            const SElementPtr element = Pick(random, movable);
            // MoveElement takes a place on the timeline, not a distance, so the delta is added to
            // the start first: 12 s with a delta of -12 gives 0.
            const double to =
                element->GetStart().GetDoubleValue() + Delta(random, element->GetStart().GetDoubleValue());
            c.MoveElement(element, STime(to));
            log << "move to " << to;
            break;
        }
        case 3:
        case 4: {
            if (audio.empty())
                break;
            const SElementPtr element = Pick(random, audio);
            const double delta = Delta(random, element->GetStart().GetDoubleValue());
            const bool left = kind == 3;
            const bool done =
                left ? c.ElementExtendLeft(element, STime(delta)) : c.ElementExtendRight(element, STime(delta));
            log << (left ? "extend left " : "extend right ") << delta << " -> " << done;
            break;
        }
        case 5: {
            if (audio.empty())
                break;
            // The range takes in negative lengths as well as ones well beyond the voice file's 6 s
            // and cue 2's own 22 s.
            const double length = uniform(-1.0, 45.0);
            log << "length " << length << " -> " << c.SetElementLength(Pick(random, audio), STime(length));
            break;
        }
        case 6: {
            if (tracks.empty())
                break;
            const double delta = uniform(-30.0, 30.0);
            log << "slide track " << delta << " -> " << c.SlideElements(Pick(random, tracks), STime(delta));
            break;
        }
        case 7: {
            if (audio.empty())
                break;
            // Pick returns a temporary copy, yet the raw pointer stays good after this statement
            // because the list in audio still holds the element.
            SElementBase* element = Pick(random, audio).get();
            const bool on = coin();
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0:
                log << "beginning " << on << " -> " << c.SetBeginningOnElement(element, on);
                break;
            case 1:
                log << "ending " << on << " -> " << c.SetEndingOnElement(element, on);
                break;
            default:
                log << "loopable " << on << " -> " << c.SetLoopableOnElement(element, on);
                break;
            }
            break;
        }
        case 8: {
            // Elements of other types, which have no variations, sections or layer mix to set
            // through these calls, are left out by the cast.
            std::vector<SSeqElementVantrel*> cues;
            for (const SElementPtr& element : audio)
                if (auto* cue = dynamic_cast<SSeqElementVantrel*>(element.get()))
                    cues.push_back(cue);
            if (cues.empty())
                break;
            SSeqElementVantrel& cue = *Pick(random, cues);
            switch (std::uniform_int_distribution<int>(0, 4)(random)) {
            case 4: {
                // Levels of the user's own, as a slider leaves them.
                const SMixTrack* mixes = cue.GetMixTrackSPtr().get();
                // Takes the first point of the cue's mix track. Without a mix track, without
                // points or with a point of another type the result is null, and the edit is
                // skipped.
                const auto* point = mixes != nullptr && mixes->GetNumParams() > 0
                                        ? dynamic_cast<const SMixParam*>(mixes->GetParam(0).get())
                                        : nullptr;
                if (point == nullptr)
                    break;
                // A copy of the point's mix: the new levels reach the project only through
                // SetMixLayer. Layers count from 1, so the loop includes kMaxLayers.
                SLayerMix levels = point->GetLayerMix();
                for (uint32_t layer = 1; layer <= SLayerMix::kMaxLayers; ++layer)
                    levels.SetLayerValue(layer, static_cast<float>(uniform(0.0, 1.0)));
                log << "custom mix -> " << c.SetMixLayer(*point, 1, levels, true);
                break;
            }
            case 0: {
                // Drawn without asking how many variations the cue has, so the number may be one
                // it doesn't know.
                const int32_t version = std::uniform_int_distribution<int32_t>(0, 6)(random);
                log << "version " << version << " -> " << c.SetVariationOnElement(cue, version);
                break;
            }
            case 1:
                c.SetCustomizedOnElement(cue, coin());
                log << "customized";
                break;
            case 2:
                c.SetSectionLockOnElement(cue, coin());
                log << "section lock";
                break;
            default: {
                const uint32_t mix = std::uniform_int_distribution<uint32_t>(0, 3)(random);
                log << "mix " << mix << " -> " << c.SetEntireElementMix(cue, mix, false);
                break;
            }
            }
            break;
        }
        case 9: {
            SCueInfo cue = Cue(coin() ? 1 : 2);
            // Time and length are chosen independently: half the inserts pass -1 as the time and
            // half pass 0 as the length, so about a quarter pass both.
            const double time = coin() ? -1.0 : uniform(0.0, 90.0);
            const double length = coin() ? 0.0 : uniform(3.0, 40.0);
            SSeqTrack* target = tracks.empty() || coin() ? nullptr : Pick(random, tracks);
            log << "insert cue " << cue.GetID() << " at " << time << " for " << length << " -> "
                << c.InsertCue(cue, SStretchSettings(), coin(), target, STime(time), STime(length), coin(), nullptr,
                               SSoundFileFlags());
            break;
        }
        case 10: {
            SSoundFile* voice = Voice();
            SSeqTrack* target = tracks.empty() || coin() ? nullptr : Pick(random, tracks);
            const double time = uniform(0.0, 90.0);
            log << "insert file at " << time << " -> "
                << c.InsertSoundFile(*voice, coin(), &target, STime(time), STime(coin() ? 0.0 : uniform(1.0, 9.0)),
                                     coin(), nullptr);
            break;
        }
        case 11: {
            if (tracks.size() < 2)
                break;
            // Source and target are drawn separately and may be the same track, even though at
            // least two must exist.
            SSeqTrack* source = Pick(random, tracks);
            SSeqTrack* target = Pick(random, tracks);
            const double time = uniform(0.0, 90.0);
            log << "move selected elements at " << time << " -> "
                << c.InsertAndCutTrackElemIntoTrack(source, target, nullptr, STime(time), coin());
            break;
        }
        case 12: {
            // Reaches below 0 and above 1 on purpose, so that out-of-range requests are part of
            // the sequences too.
            const float volume = static_cast<float>(uniform(-0.5, 2.5));
            log << "soundtrack volume " << volume << " -> " << c.SetSoundTrackVolume(volume);
            break;
        }
        case 13: {
            const double start = uniform(-20.0, 60.0);
            // The end may fall before the start: from 10 s, an offset of -3 gives the range 10..7.
            // About one range in thirteen is reversed this way.
            const double end = start + uniform(-5.0, 60.0);
            log << "video range " << start << ".." << end << " -> "
                << s.P().SetVideoInfo(std::nullopt, SRangeTime(STime(start), STime(end)), std::nullopt);
            break;
        }
        case 14: {
            // A track of the tree goes, but never the last group or audio
            // track under the root: an opened project always gets one back,
            // so that there is a place to drop cues on.
            SSeqTrack* track = Pick(random, tracks);
            if (track->IsLayerTrack())
                break;
            const SSeqTrackBase* root = s.P().GetTrack().get();
            if (track->GetParentTrack() == root) {
                // Group and audio tracks count together: with one of each under the root, either
                // may go, and the one left then stays. Tracks deeper in the tree skip this count.
                const auto topLevel = std::count_if(tracks.begin(), tracks.end(), [root](const SSeqTrack* each) {
                    return each->GetParentTrack() == root;
                });
                if (topLevel < 2)
                    break;
            }
            // The list holds raw pointers, so the track is looked up again by its index to get the
            // project's own pointer to it, which DeleteTrack takes.
            log << "delete track -> " << c.DeleteTrack(s.P().FindTrack(s.P().FindTrackIndex(track)));
            break;
        }
        default: {
            if (audio.empty())
                break;
            const SElementPtr element = Pick(random, audio);
            // Unlike kind 2, this target doesn't depend on where the element stands; about one in
            // ten lies before time 0.
            const double to = uniform(-10.0, 90.0);
            c.MoveElement(element, STime(to));
            log << "move to " << to;
            break;
        }
        }
        log << "; ";
    }
    static STime P0(const std::vector<SElementPtr>& elements)
    {
        // Reads the first element without a check, so callers must pass a non-empty list.
        STime earliest = elements.front()->GetStart();
        for (const SElementPtr& element : elements)
            if (element->GetStart() < earliest)
                earliest = element->GetStart();
        return earliest;
    }
};

TEST_F(ProjectRoundTripTest, EveryEditedProjectOpensAsItWasSaved)
{
    const unsigned long sequences = EnvNumber("TF_ROUND_TRIP_SEQUENCES", 30);
    const unsigned long firstSeed = EnvNumber("TF_ROUND_TRIP_SEED", 1);
    const SFileSpec file = File(m_Home.path() / "round.seq");
    unsigned long failures = 0;
    // The defaults run seeds 1 to 30. To replay a reported seed 17 alone, set the first seed to 17
    // and the number of sequences to 1. The run ends early after three failures, which keeps the
    // output readable.
    for (unsigned long seed = firstSeed; seed < firstSeed + sequences && failures < 3; ++seed) {
        // One generator drives the number of edits and every choice in them, so an added or
        // removed draw in RandomEdit changes what a known seed does.
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        std::ostringstream log;
        std::string before, after;
        // Success is 0, so the start value of -1 can't pass for a save or an open that worked.
        int16_t saved = -1, opened = -1;
        {
            Session s;
            Build(s);
            // A failed ASSERT in Build returns only from Build; without this check the edits would
            // run on a half-built project.
            if (HasFatalFailure())
                return;
            const int edits = std::uniform_int_distribution<int>(1, 12)(random);
            for (int i = 0; i < edits; ++i) {
                RandomEdit(s, random, log);
                Tick();
            }
            // The tree is printed before the save, and as plain text it is untouched by the reset
            // below. A change that saving itself made to the project would therefore show up as a
            // difference.
            before = SProjectTreePrinter::PrintProject(s.P());
            saved = s.P().Save(file);
            // A second project without a document or any edits, so what it prints comes from the
            // opened file and its own defaults.
            SProjectData reopened;
            eProjectSaveType type = kSaveTypeNone;
            s.P().ResetDataToDefaults();
            opened = reopened.Open(file, SBitFlags(0), type);
            Tick();
            after = SProjectTreePrinter::PrintProject(reopened);
        }
        if (saved != 0 || opened != 0 || before != after) {
            ++failures;
            // ADD_FAILURE doesn't leave the test, so the remaining seeds still run. Both result
            // codes are printed because a failed save or open also makes the trees differ.
            ADD_FAILURE() << "seed " << seed << ": save " << saved << ", open " << opened << "\nedits: " << log.str()
                          << "\n"
                          << Differences(before, after);
        }
    }
}

} // namespace
