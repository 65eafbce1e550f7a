// Vantrel elements in the project file: a library cue fitted three ways (the
// generated version at two lengths, a custom variation with a section of
// the user's choice) is saved, opened and printed identical, and the opened
// project saves byte for byte as the first did.
#include "VantrelCueFixture.h"

#include "REVODatabase.h"
#include "SProjectData.h"
#include "SProjectSaveType.h"
#include "SProjectTreePrinter.h"
#include "SSeqElementVantrel.h"

#include <gtest/gtest.h>

#include <string>

using namespace tf::test;
using namespace vantreltest;

namespace {

class VantrelProjectFileTest : public VantrelCueFixture {
protected:
    void SetUp() override
    {
        VantrelCueFixture::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    }
    void TearDown() override
    {
        VantrelCueFixture::TearDown();
        REVODatabase::TerminateXMLFramework();
    }

    std::filesystem::path Project(const char* name) const { return m_Home.path() / name; }

    // The cue at the start, fitted to the length, on the project's audio track.
    SSeqElementVantrelPtr Place(SProjectData& project, double start, double length)
    {
        SSoundFile* file = nullptr;
        EXPECT_EQ(m_Mgr->OpenCue(2, &file, SSoundFileMgr::kLayersRequired, SSoundFileFlags::kDocumentUsage,
                                 SStretchSettings()),
                  kNoErr);
        SSeqTrackBaseVector audio;
        project.GetTracks(audio, SSeqTrackBase::kUsageAudio);
        auto* track = audio.empty() ? nullptr : dynamic_cast<SSeqTrack*>(audio.front().get());
        if (file == nullptr || track == nullptr)
            return SSeqElementVantrelPtr();
        SSeqElementVantrelPtr e = SSeqElementVantrel::Make(STime(length), file, false);
        track->AddElement(e, STime(start));
        Tick();
        return e;
    }
};

TEST_F(VantrelProjectFileTest, VersionsAndACustomVariationAreSavedAndOpenedIdentical)
{
    std::string before;
    {
        SProjectData project;
        SSeqElementVantrelPtr generated = Place(project, 0.0, 45.0);
        ASSERT_TRUE(generated && generated->HasKiru());
        EXPECT_EQ(generated->GetVersionIndex(), 0);

        // The cue has one version at each length: a second length.
        SSeqElementVantrelPtr other = Place(project, 60.0, 53.0);
        ASSERT_TRUE(other && other->HasKiru());
        other->SetLeftFadeLength(STime(1.5));

        SSeqElementVantrelPtr custom = Place(project, 120.0, 45.0);
        ASSERT_TRUE(custom);
        custom->SetTimingControlEnabled(true);
        custom->SetFocusedSlot(2);
        ASSERT_TRUE(custom->SetSectionRequest(SString(u"Chorus 1")));
        Tick();
        ASSERT_TRUE(custom->IsCustomVariation());

        before = SProjectTreePrinter::PrintProject(project);
        ASSERT_EQ(project.Save(File(Project("first.seq"))), 0);
    }
    // What the test means to cover is in the print.
    for (const char* expected : {"version=0 custom=0 slots=", "custom=1 focus=2"})
        EXPECT_NE(before.find(expected), std::string::npos) << expected << "\n" << before;

    SProjectData opened;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(opened.Open(File(Project("first.seq")), SBitFlags(0), saveType), 0);
    Tick();
    EXPECT_EQ(SProjectTreePrinter::PrintProject(opened), before);
    ASSERT_EQ(opened.Save(File(Project("second.seq"))), 0);
    EXPECT_EQ(ReadFileBytes(Project("second.seq")), ReadFileBytes(Project("first.seq")));
}

} // namespace
