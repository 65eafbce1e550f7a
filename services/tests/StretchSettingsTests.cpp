/*
 * Checks how a tempo ratio and a pitch shift are stored, compared, limited and put into words.
 * Each case sets the values on a fresh settings object and reads them back; only the descriptions
 * need the shared text database opened first.
 */
#include "SStretchSettings.h"
#include "SText.h"

#include <gtest/gtest.h>

TEST(StretchSettingsTest, TempoIsKeptToThousandthsWithABias)
{
    struct Case {
        float given;
        float stored;
        int32_t thousandths;
        bool stretched;
    };
    // Digits past the thousandths are dropped, not rounded, and 0.00001 is added: 1.2349 gives
    // 1234 and is stored as 1.23401.
    const Case cases[] = {
        {1.0f, 1.00001f, 1000, false},   {0.9995f, 0.99901f, 999, true}, {1.2341f, 1.23401f, 1234, true},
        {1.2349f, 1.23401f, 1234, true}, {1.05f, 1.05001f, 1050, true},  {0.95f, 0.95001f, 950, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        SStretchSettings s;
        s.SetTempoChange(c.given);
        EXPECT_FLOAT_EQ(s.GetTempoChange(), c.stored);
        EXPECT_EQ(s.GetLongTempoChange(), c.thousandths);
        EXPECT_EQ(s.IsStretched(), c.stretched);
        SStretchSettings back;
        back.SetLongTempoChange(c.thousandths);
        EXPECT_EQ(back, s); // thousandths read back exactly
    }
    // Both ratios come down to 1234 thousandths, so they compare equal until the pitch differs.
    SStretchSettings a, b;
    a.SetTempoChange(1.2341f);
    b.SetTempoChange(1.2349f);
    EXPECT_TRUE(a == b);
    b.SetPitchChange(-1);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(b.IsStretchedOrPitched());
    SStretchSettings pitchedOnly;
    pitchedOnly.SetPitchChange(2);
    EXPECT_FALSE(pitchedOnly.IsStretched());
    EXPECT_TRUE(pitchedOnly.IsStretchedOrPitched());
}

TEST(StretchSettingsTest, AllowableRangeIsTheStretchDialogs)
{
    struct Case {
        float ratio;
        int32_t pitch;
        bool allowed;
    };
    // Both limits are inclusive, 0.8 to 1.2 and -6 to 6. 1.0e30 would overflow 32-bit thousandths
    // and NAN has none, yet both must be refused.
    const Case cases[] = {{0.8f, 0, true},    {1.2f, 6, true},     {1.0f, -6, true},  {0.799f, 0, false},
                          {1.201f, 0, false}, {1.0f, 7, false},    {1.0f, -7, false}, {0.0f, 0, false},
                          {-1.0f, 0, false},  {1.0e30f, 0, false}, {NAN, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.pitch);
        SStretchSettings s;
        s.SetTempoChange(c.ratio);
        s.SetPitchChange(c.pitch);
        EXPECT_EQ(s.IsAllowable(), c.allowed);
    }
}

TEST(StretchSettingsTest, Descriptions)
{
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    SStretchSettings original;
    // An unchanged tempo is cut to 120, whereas the stretched 131.6 below rounds to 132.
    EXPECT_EQ(original.GetDescriptionGivenTempo(120.7f).ToUTF8(), "Original (120 BPM)");
    SStretchSettings s;
    s.SetTempoChange(1.1f);
    s.SetPitchChange(2);
    // With a tempo of zero the text gives the ratio instead of BPM.
    EXPECT_EQ(s.GetDescriptionGivenTempo(0.0f).ToUTF8(), "Tempo x 1.100 Pitch +2");
    s.SetPitchChange(-3);
    EXPECT_EQ(s.GetDescriptionGivenTempo(131.6f).ToUTF8(), "BPM 132 Pitch -3");
    SStretchSettings faster;
    faster.SetTempoChange(1.25f);
    // Here the tempo passed in is multiplied by the ratio: 100 x 1.25 = 125.
    EXPECT_EQ(faster.GetDescriptionComputeTempo(100.0f).ToUTF8(), "BPM 125");
    SText::Destroy();
}
