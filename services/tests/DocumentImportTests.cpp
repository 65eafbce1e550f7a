#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "SDocumentImportController.h"
#include "SElementMarker.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "STimeParser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace tf::test;

namespace {

class DocumentImportTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        m_Rate = STimeParser::GetActualFrameRate();
        STimeParser::SetActualFrameRate(25);
    }
    void TearDown() override
    {
        STimeParser::SetActualFrameRate(m_Rate);
        SDocumentImportController::Destroy();
        BroadcastTest::TearDown();
    }
    SFileSpec Write(const std::string& name, const std::string& text)
    {
        writeBytes(m_Dir.path() / name, text);
        return SFileSpec(SString::FromUTF8((m_Dir.path() / name).string()));
    }
    // (start, name) of each marker on the master marker track.
    static std::vector<std::pair<double, std::string>> Markers(const SProjectData& project)
    {
        std::vector<std::pair<double, std::string>> out;
        auto track = boost::dynamic_pointer_cast<SSeqTrackEdit>(project.GetMasterMarkerTrack());
        if (track) {
            for (const SElementPtr& element : track->GetElements())
                out.emplace_back(element->GetStart().GetDoubleValue(), element->GetName(false).ToUTF8());
        }
        return out;
    }
    int16_t Import(const SFileSpec& file, SProjectData& project, eProjectSaveType& saveType, uint32_t flags = 16)
    {
        return SDocumentImportController::Get()->Import(file, SBitFlags(flags), project, saveType);
    }

    ScopedTempDir m_Dir;
    int32_t m_Rate = 0;
};

TEST_F(DocumentImportTest, MarkersAtTheirTimecodesWithTheTimelineAtOneHour)
{
    SProjectData project;
    project.SetSoundTrackVolume(0.5f, false);
    eProjectSaveType saveType = kSaveTypeNone;
    const SFileSpec file = Write("markers.TXT", "Ann\t01:00:10:00\tV1\tred\tHit one\textra\r\n"
                                                "Ann\t01:00:12:05\tV1\tred\tHit two\t\n"
                                                "Ann\t01:00:12:05\tV1\tred\tSame time\t\n");
    ASSERT_EQ(Import(file, project, saveType), 0);
    EXPECT_EQ(saveType, kSaveTypeImported);
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(3600.0));
    EXPECT_EQ(project.GetSoundTrackVolume(), 1.0f) << "settings go back to their defaults";
    const std::vector<std::pair<double, std::string>> expected{
        {3610.0, "Hit one"}, {3612.2, "Hit two"}, {3612.2, "Same time"}};
    // Markers at one time may lie in either order.
    auto markers = Markers(project);
    std::sort(markers.begin(), markers.end());
    ASSERT_EQ(markers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(markers[i].first, expected[i].first, 1e-6);
        EXPECT_EQ(markers[i].second, expected[i].second);
    }
}

TEST_F(DocumentImportTest, OnlyTheFirstMarkerDecidesTheOffset)
{
    SProjectData project;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(
        Import(Write("a.txt", "x\t00:59:59:00\ty\tz\tearly\tA\nx\t01:00:05:00\ty\tz\tlate\tB\n"), project, saveType),
        0);
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(0.0));
    EXPECT_EQ(Markers(project).size(), 2u);
}

TEST_F(DocumentImportTest, MalformedLinesEndTheReading)
{
    struct Row {
        const char* name;
        const char* text;
        int code;
        size_t markers;
    };
    const Row rows[] = {
        {"four.txt", "x\t00:00:01:00\ty\tz\tno tab after the comment\n", -10, 0},
        {"emptyfirst.txt", "\t00:00:01:00\ty\tz\tc\n", -10, 0},
        {"second.txt", "x\t00:00:01:00\ty\tz\tfine\t\nx\t00:00:02:00\ty\tz\n", 0, 1},
        {"emptyfield.txt", "x\t00:00:01:00\ty\tz\tfine\t\nx\t\ty\tz\tc\t\n", 0, 1},
        {"negative.txt", "x\t-1:00:00:00\ty\tz\tc\t\n", -10, 0},
        {"empty.txt", "", -10, 0},
    };
    for (const Row& row : rows) {
        SProjectData project;
        eProjectSaveType saveType = kSaveTypeNone;
        EXPECT_EQ(Import(Write(row.name, row.text), project, saveType), row.code) << row.name;
        EXPECT_EQ(Markers(project).size(), row.markers) << row.name;
    }
}

TEST_F(DocumentImportTest, OtherFilesAndOptionsAreNotImported)
{
    SProjectData project;
    eProjectSaveType saveType = kSaveTypeNone;
    const std::string line = "x\t00:00:01:00\ty\tz\tc\t\n";
    EXPECT_EQ(Import(Write("markers.csv", line), project, saveType), -8);
    EXPECT_EQ(Import(Write("markers.txt", line), project, saveType, 8), -8);
    EXPECT_EQ(Import(SFileSpec(SString(u"/no/such/markers.txt")), project, saveType), -10);
    EXPECT_EQ(saveType, kSaveTypeNone);
    EXPECT_EQ(SDocumentImportController::Get()->ImportMarkers(Write("m.txt", line), 1, project), -8);
}

} // namespace
