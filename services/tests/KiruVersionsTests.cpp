#include "KiruTestSupport.h"

#include "KiruVersions.h"
#include "STimeParser.h"

#include <string>

using namespace kirutest;

namespace {

class KiruVersionsTest : public BlockFileTest {
protected:
    void SetUp() override
    {
        BlockFileTest::SetUp();
        m_SavedRate = STimeParser::GetActualFrameRate();
        STimeParser::SetActualFrameRate(30);
        Parse(Gen::FileXML({
            // Three beginnings; only A and C reach 12 s.
            MakeCue(1, "Starts",
                    {{"Main A", 4, kBeg, {2}},
                     {"body", 4, 0, {3}},
                     {"end", 4, kEnd, {}},
                     {"Main B", 5, kBeg, {5}},
                     {"b end", 5, kEnd, {}},
                     {"Main C", 4, kBeg, {2}}}),
            MakeCue(2, "Loop", {{"Vamp", 4, kBeg, {2}}, {"turn", 4, 0, {1, 3}}, {"out", 4, kEnd, {}}}),
            MakeCue(3, "Fixed", {{"Sting", 3, kBeg | kFixed, {2}}, {"tail", 3, kEnd, {}}}),
        }));
        m_Starts = Cue("1");
        m_Loop = Cue("2");
        m_Fixed = Cue("3");
    }
    void TearDown() override { STimeParser::SetActualFrameRate(m_SavedRate); }

    std::unique_ptr<SCueBlockingInfo> m_Starts, m_Loop, m_Fixed;

private:
    int32_t m_SavedRate = 0;
};

} // namespace

TEST_F(KiruVersionsTest, OneVersionPerBeginningThatFits)
{
    KiruVersions versions;
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0)), 2);
    const char* const names[] = {"Main A", "Main C"};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(versions.VersionName(i).ToUTF8(), names[i]);
        EXPECT_EQ(versions.VersionLength(i), STime(12.0));
        EXPECT_EQ(versions.VersionLengthString(i).ToUTF8(), "00:00:12:00");
        EXPECT_EQ(versions.VersionDescription(i).ToUTF8(), std::string(names[i]) + " is 00:00:12:00 in length.");
        ASSERT_NE(versions.ReturnVersion(i), nullptr);
        EXPECT_EQ(SlotBlocks(*versions.ReturnVersion(i)), (std::vector<int32_t>{i == 0 ? 1 : 6, 2, 3}));
    }
    // B fits 10 s alone.
    ASSERT_EQ(versions.GetVersions(m_Starts.get(), STime(10.0), STime(0.0)), 1);
    EXPECT_EQ(versions.VersionName(0).ToUTF8(), "Main B");
    // An upper bound widens the window: (9.5, 12.5] holds all three.
    EXPECT_EQ(versions.GetVersions(m_Starts.get(), STime(10.0), STime(12.5)), 3);

    // A beginning that is not lengthable gives the cue in its order at any length.
    ASSERT_EQ(versions.GetVersions(m_Fixed.get(), STime(40.0), STime(0.0)), 1);
    EXPECT_EQ(versions.VersionLength(0), STime(6.0));
}

TEST_F(KiruVersionsTest, OutOfRangeAndEmpty)
{
    KiruVersions versions;
    versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0));
    EXPECT_EQ(versions.ReturnVersion(-1), nullptr);
    EXPECT_EQ(versions.ReturnVersion(2), nullptr);
    EXPECT_TRUE(versions.VersionName(2).IsEmpty());
    EXPECT_EQ(versions.VersionLength(-1), STime(0.0));
    EXPECT_EQ(versions.VersionLengthString(5).ToUTF8(), "00:00:00:00");

    EXPECT_EQ(versions.GetVersions(nullptr, STime(12.0), STime(0.0)), 0);
    EXPECT_EQ(versions.GetNumVersions(), 0);
    SCueBlockingInfo unbound;
    EXPECT_EQ(versions.GetVersions(&unbound, STime(12.0), STime(0.0)), 0);
    versions.GetVersions(m_Starts.get(), STime(12.0), STime(0.0));
    versions.KillVersions();
    EXPECT_EQ(versions.GetNumVersions(), 0);
}

TEST_F(KiruVersionsTest, LoopVersionsAreDescribedAsLoops)
{
    KiruVersions versions;
    versions.SetLoopMode(true);
    ASSERT_EQ(versions.GetVersions(m_Loop.get(), STime(8.0), STime(0.0)), 1);
    EXPECT_TRUE(versions.ReturnVersion(0)->GetLoopMode());
    EXPECT_EQ(versions.VersionDescription(0).ToUTF8(), "Vamp Loop is 00:00:08:00 in length.");
    versions.SetLoopMode(false);
    EXPECT_EQ(versions.GetVersions(m_Loop.get(), STime(8.0), STime(0.0)), 0);
}

TEST_F(KiruVersionsTest, CopiesCloneTheEngines)
{
    auto versions = std::make_unique<KiruVersions>();
    versions->SetLoopMode(true);
    versions->GetVersions(m_Loop.get(), STime(8.0), STime(0.0));
    {
        const KiruVersions copy(*versions);
        EXPECT_TRUE(copy.GetLoopMode());
        ASSERT_EQ(copy.GetNumVersions(), 1);
        EXPECT_NE(copy.ReturnVersion(0), versions->ReturnVersion(0));
        EXPECT_EQ(SlotBlocks(*copy.ReturnVersion(0)), SlotBlocks(*versions->ReturnVersion(0)));
    }
    EXPECT_EQ(versions->VersionLength(0), STime(8.0));

    KiruVersions assigned;
    assigned.GetVersions(m_Starts.get(), STime(12.0), STime(0.0));
    assigned = *versions;
    versions.reset();
    ASSERT_EQ(assigned.GetNumVersions(), 1);
    EXPECT_EQ(assigned.VersionName(0).ToUTF8(), "Vamp");
}
