// The project's click track: a click at every beat time of the timeline,
// played from the two click sounds that the build puts into the program's
// folder, with the cues of the sound-file manager's generated library.
#include "VantrelCueFixture.h"

#include "ElementTestSupport.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SStretchSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

using ClickTrack = SSeqTrackBase;

// One click as the test compares it: its time (rounded to 0.1 ms) and file.
struct Click {
    double time;
    std::string file;
    bool operator==(const Click& other) const { return time == other.time && file == other.file; }
};

std::ostream& operator<<(std::ostream& out, const Click& click)
{
    return out << click.time << " " << click.file;
}

double ClickRounded(const STime& t)
{
    return std::round(t.GetDoubleValue() * 10000.0) / 10000.0;
}

class ClickTrackTest : public VantrelCueFixture {
protected:
    void SetUp() override
    {
        VantrelCueFixture::SetUp();
        // The program's folder: where the build wrote the click sounds.
        SLocation::Get()->SetToDefaultFolder(kFolderApplication);
        m_pProject = std::make_unique<SProjectData>();
    }
    void TearDown() override
    {
        m_pProject.reset();
        Tick();
        VantrelCueFixture::TearDown();
    }

    SSeqTrack* Root() { return m_pProject->GetTrack().get(); }
    SSeqTrack* AddClickTrack()
    {
        return dynamic_cast<SSeqTrack*>(Root()->CreateChildTrack(ClickTrack::kSequenceTrack, ClickTrack::kUsageClick).get());
    }
    SSeqTrack* Audio()
    {
        SSeqTrackBaseVector tracks;
        m_pProject->GetTracks(tracks, ClickTrack::kUsageAudio);
        return dynamic_cast<SSeqTrack*>(tracks.front().get());
    }
    // A library cue fitted to the length at the start, its beats shown.
    boost::shared_ptr<SSeqElementVantrel> FittedCue(long id, double start, double length)
    {
        SSoundFile* file = nullptr;
        EXPECT_EQ(m_Mgr->OpenCue(id, &file, SSoundFileMgr::kLayersOptional,
                                 SSoundFileFlags(SSoundFileFlags::kDocumentUsage), SStretchSettings()),
                  kNoErr);
        EXPECT_TRUE(file != nullptr && file->HasBlocking());
        auto cue = SSeqElementVantrel::Make(STime(length), file, false);
        EXPECT_TRUE(cue);
        if (!cue)
            return cue;
        Audio()->AddElement(cue, STime(start));
        cue->SetTimingControlEnabled(true);
        Tick();
        return cue;
    }
    static std::vector<Click> Clicks(const SSeqTrack& track)
    {
        std::vector<Click> out;
        for (const SElementPtr& element : track.GetElements()) {
            const SSoundFile* file = element->GetSourceFile();
            out.push_back({ClickRounded(element->GetStart()), file ? file->GetFile().GetFileName().ToUTF8() : "<none>"});
        }
        return out;
    }
    // What the clicks must be: the project's beat times, a beat with the
    // beat's sound and every other kind with the downbeat's.
    std::vector<Click> ExpectedClicks()
    {
        SBeatTimeSet times;
        Root()->GetBeatTimes(times, 0x1F, true, STime(0.1));
        std::vector<Click> out;
        for (const auto& [time, kind] : times)
            out.push_back({ClickRounded(time), kind == SSeqTrack::kBeatBeat ? "ClickBeat.wav" : "ClickDownbeat.wav"});
        return out;
    }

    std::unique_ptr<SProjectData> m_pProject;
};

TEST_F(ClickTrackTest, EveryBeatTimeOfAFittedCueGetsItsClick)
{
    SSeqTrack* clicks = AddClickTrack();
    ASSERT_NE(clicks, nullptr);
    ASSERT_EQ(m_pProject->GetClickTrack().get(), clicks);
    auto cue = FittedCue(2, 1.0, 45.0);
    ASSERT_TRUE(cue);
    const double end = ClickRounded(cue->GetEnd());
    // A block with a downbeat at 61 s, a beat at 61.5 s and one 50 ms later
    // that is too close to get a click of its own.
    auto block = TestElement::Make(0.0, 2.0, SElementBase::kBlockElement);
    Audio()->AddElement(block, STime(60.0));
    block->GetParticles();
    block->AddParticle(SParticle(SParticle::kBeat, STime(1.0), false, true));
    block->AddParticle(SParticle(SParticle::kBeat, STime(1.5), false, false));
    block->AddParticle(SParticle(SParticle::kBeat, STime(1.55), false, false));

    ASSERT_TRUE(m_pProject->GenerateClickTrackData());
    const std::vector<Click> expected = ExpectedClicks();
    EXPECT_EQ(Clicks(*clicks), expected);
    // The cue's bounds and beats, and the block's own times.
    EXPECT_GT(expected.size(), 80u);
    EXPECT_EQ(expected.front(), (Click{1.0, "ClickDownbeat.wav"}));
    EXPECT_NE(std::find(expected.begin(), expected.end(), Click{end, "ClickDownbeat.wav"}), expected.end());
    EXPECT_EQ(std::vector<Click>(expected.end() - 4, expected.end()),
              (std::vector<Click>{{60.0, "ClickDownbeat.wav"},
                                  {61.0, "ClickDownbeat.wav"},
                                  {61.5, "ClickBeat.wav"},
                                  {62.0, "ClickDownbeat.wav"}}));

    // Each click is a file element as long as its sound, which is a short
    // click of the program's folder.
    for (const SElementPtr& element : clicks->GetElements()) {
        ASSERT_TRUE(element->IsType(SElementBase::kFileElement));
        const SSoundFile* file = element->GetSourceFile();
        ASSERT_TRUE(file != nullptr && file->IsFileOpen());
        EXPECT_NEAR(file->GetFileLength().GetDoubleValue(), 0.030, 1e-4);
        EXPECT_TRUE(element->GetDuration() == file->GetFileLength());
    }

    // Made again, the clicks replace the old ones.
    ASSERT_TRUE(m_pProject->GenerateClickTrackData());
    EXPECT_EQ(Clicks(*clicks), expected);
}

TEST_F(ClickTrackTest, WithoutAClickTrackNothingHappens)
{
    auto cue = FittedCue(2, 0.0, 45.0);
    ASSERT_TRUE(cue);
    const size_t tracks = Root()->GetChildTracks().size();
    EXPECT_FALSE(m_pProject->GenerateClickTrackData());
    EXPECT_EQ(Root()->GetChildTracks().size(), tracks);
    EXPECT_EQ(Audio()->GetNumElements(), 1u);
}

TEST_F(ClickTrackTest, AClickSoundThatCannotBeOpenedLeavesTheTrackAsItWas)
{
    const std::filesystem::path built = SLocation::Get()->GetFolder(kFolderApplication).GetPath().ToUTF8();
    struct Case {
        const char* what;
        bool downbeat;
        const char* beat; // copied, written as text, or left out (nullptr)
    };
    const std::vector<Case> cases = {
        {"no downbeat sound", false, "copy"},
        {"no beat sound", true, nullptr},
        {"a beat sound that is no audio", true, "text"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::filesystem::path folder = m_Home.path() / ("app" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        if (c.downbeat)
            std::filesystem::copy_file(built / "ClickDownbeat.wav", folder / "ClickDownbeat.wav");
        if (c.beat != nullptr && std::string(c.beat) == "copy")
            std::filesystem::copy_file(built / "ClickBeat.wav", folder / "ClickBeat.wav");
        else if (c.beat != nullptr)
            WriteText(folder / "ClickBeat.wav", "not a sound");
        SLocation::Get()->SetFolder(kFolderApplication, Folder(folder));

        m_pProject = std::make_unique<SProjectData>();
        SSeqTrack* clicks = AddClickTrack();
        ASSERT_TRUE(FittedCue(2, 0.0, 45.0)) << c.what;
        // A click of an earlier run.
        clicks->AddElement(TestElement::Make(0.0, 0.03), STime(0.5));
        const size_t files = m_Mgr->GetSoundFileVector().size();

        EXPECT_FALSE(m_pProject->GenerateClickTrackData()) << c.what;
        EXPECT_EQ(Clicks(*clicks), (std::vector<Click>{{0.5, "<none>"}})) << c.what;
        // A click sound opened on the way is closed again.
        EXPECT_EQ(m_Mgr->GetSoundFileVector().size(), files) << c.what;
        m_pProject.reset();
        Tick();
    }
}

} // namespace
