#include "SAppInfo.h"

#include <gtest/gtest.h>

// The version resource of this test program.
TF_VERSION_RESOURCE("CompanyName=Orvalon\nProductName=Tenorfield Pro\nProductVersion=6.1.2.3\nFileVersion=6.1.0.7\n")

namespace {
class VersionOf : public SAppInfoBase {
public:
    explicit VersionOf(const char16_t* v) : m_V(v) {}
    SString GetVersionString() const override { return m_V; }

private:
    SString m_V;
};
} // namespace

TEST(AppInfoTest, AFreshRecordAndItsSwitches)
{
    SAppInfo* info = SAppInfo::Get();
    EXPECT_EQ(info->GetExportFilePrefix(), SString(u"KWB_"));
    EXPECT_EQ(info->GetAppType(), kAppTypeNone);
    EXPECT_EQ(info->GetAppState(), kAppStateInitializing);
    EXPECT_FALSE(info->GetRunModeInfo().GetSuspendBlockingUI());
    EXPECT_FALSE(info->GetRunModeInfo().GetReportErrorToPlugin());
    info->SetExportFilePrefix(kExportFilePrefixTNR);
    info->SetExportFilePrefix(static_cast<eExportFilePrefixType>(2));
    EXPECT_EQ(info->GetExportFilePrefix(), SString(u"TNR_"));
    SRunModeInfo mode;
    mode.SetSuspendBlockingUI(true);
    info->SetRunModeInfo(mode);
    EXPECT_TRUE(info->GetRunModeInfo().GetSuspendBlockingUI());
    SAppInfo::Destroy();
    EXPECT_EQ(SAppInfo::Get()->GetExportFilePrefix(), SString(u"KWB_")) << "Destroy forgets the record";
    SAppInfo::Destroy();
}

TEST(AppInfoTest, VersionsComeFromTheProgramsOwnResource)
{
    SAppInfo* info = SAppInfo::Get();
    EXPECT_EQ(info->GetVersionString(), SString(u"6.1.2.3"));
    EXPECT_EQ(info->GetShortVersionString(), SString(u"6.1"));
    EXPECT_DOUBLE_EQ(info->GetVersion(), 6.12);
    EXPECT_EQ(info->GetFileVersion().GetFixedFileVersion(), SString(u"6,1,0,7"));
    EXPECT_EQ(info->GetFileVersion().GetCompanyName(), SString(u"Orvalon"));
    SAppInfo::Destroy();

    WFileVersion none;
    EXPECT_FALSE(none.Open(SString(u"/bin/sh")));
    EXPECT_TRUE(none.GetFixedProductVersion().IsEmpty());
    EXPECT_FALSE(none.Open(SString(u"/no/such/file")));
}

TEST(AppInfoTest, VersionNumbersAndTheirComparison)
{
    const struct {
        const char16_t* text;
        double number;
    } kCases[] = {{u"6.1.2.3", 6.12}, {u"6.1", 6.1}, {u"", 0}, {u"5", 5}, {u"5.x", 5}, {u"6.10.2.0", 7.02}};
    for (const auto& c : kCases)
        EXPECT_DOUBLE_EQ(VersionOf(c.text).GetVersion(), c.number) << SString(c.text);

    // As whole-number tuples 6.10.2.0 comes before 7.02; the decimal form makes them equal.
    EXPECT_LT(SAppInfoBase::CompareVersions(u"6.10.2.0", u"7.02"), 0);
    EXPECT_GT(SAppInfoBase::CompareVersions(u"6.10", u"6.9.9"), 0);
    EXPECT_EQ(SAppInfoBase::CompareVersions(u"6.1", u"6.1.0.0"), 0);
    EXPECT_EQ(VersionOf(u"6.10.2.0").GetVersionParts(), (std::vector<uint32_t>{6, 10, 2, 0}));
}
