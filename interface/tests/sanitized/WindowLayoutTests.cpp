/*
 * Checks how SWindowLayoutManager keeps the master window's bounds and its strips of windows, and
 * how it turns them into a string and back. The string holds x, y, width, height and the strip
 * count, then for each strip a window count, a strip position and that many window positions.
 * Tests restore such a string or call the savers, then compare either a snapshot taken through the
 * getters or the string saved again. The fixture gives each test a preferences singleton set to
 * one key, which Initialize reads and Shutdown writes, and destroys it afterwards.
 */
#include "SUserPrefs.h"
#include "SWindowLayoutManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The fixture and the test that simulates a second run must use the same key, or the second run
// would not find what the first one stored.
const SString kLayoutProductKey(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1");

// Everything the manager holds, as the getters answer it.
struct Layout {
    int x, y, width, height, strips;
    std::vector<std::vector<int>> rows; // per strip: window count, strip position, window positions
    bool operator==(const Layout&) const = default;
};

// Asks for 2 strips of 8 windows whatever the counts say, so a stale value left beyond a count
// shows up in a comparison instead of hiding.
Layout Read(const SWindowLayoutManager& m)
{
    Layout l{m.GetMasterWindowX(),      m.GetMasterWindowY(),          m.GetMasterWindowWidth(),
             m.GetMasterWindowHeight(), m.GetNumberHorizontalStrips(), {}};
    for (unsigned int s = 0; s < 2; ++s) {
        std::vector<int> row{m.GetNumberWindowsInStrip(s), m.GetHorizontalStripPosition(s)};
        for (unsigned int w = 0; w < 8; ++w)
            row.push_back(m.GetWindowPosition(w, s));
        l.rows.push_back(row);
    }
    return l;
}

// Found by googletest through the namespace of Layout, so a failed comparison prints the numbers
// rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Layout& l)
{
    out << l.x << " " << l.y << " " << l.width << " " << l.height << " strips " << l.strips;
    for (const auto& row : l.rows) {
        out << " [";
        for (int v : row)
            out << " " << v;
        out << " ]";
    }
    return out;
}

// One strip row of Read: count, position, then the 8 window slots.
std::vector<int> Row(int count, int position, std::vector<int> windows = {})
{
    std::vector<int> row{count, position};
    row.insert(row.end(), windows.begin(), windows.end());
    // Pads to 2 + 8 entries, the row length Read builds; without it a row listing fewer than 8
    // windows could never compare equal.
    row.resize(10, 0);
    return row;
}

class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { SUserPrefs::Get()->SetPath(kLayoutProductKey); }
    // Runs before the members are destroyed, so the preferences go away while the scoped home and
    // JUCE are still alive.
    void TearDown() override { SUserPrefs::Destroy(); }
    tf::test::ScopedHome m_Home;
    juce::ScopedJuceInitialiser_GUI m_Juce;
};
} // namespace

TEST_F(WindowLayoutTest, BeforeAnythingIsRestored)
{
    SWindowLayoutManager m;
    EXPECT_EQ(m.GetNumberHorizontalStrips(), -1);
    EXPECT_EQ(m.GetUpperMiddleWidth(), 350);
    EXPECT_EQ(m.GetUpperRightWidth(), 350);
    // Deliberately runs past the 2 strips and 8 windows that can be held: positions out of range
    // answer 0.
    for (unsigned int s = 0; s < 4; ++s) {
        EXPECT_EQ(m.GetHorizontalStripPosition(s), 0) << s;
        for (unsigned int w = 0; w < 10; ++w)
            EXPECT_EQ(m.GetWindowPosition(w, s), 0) << w << " " << s;
    }
    EXPECT_EQ(m.GetNumberWindowsInStrip(0), -1);
    EXPECT_EQ(m.GetNumberWindowsInStrip(1), -1);
    // Savers do nothing while no strip is known.
    m.SaveHorizontalStripPosition(0, 40);
    m.SaveNumberWindowsInStrip(0, 3);
    m.SaveWindowPosition(0, 0, 12);
    EXPECT_EQ(m.GetHorizontalStripPosition(0), 0);
    EXPECT_EQ(m.GetNumberWindowsInStrip(0), -1);
    // With a strip count of -1 the string ends right after the count, and the three saver calls
    // above have left no trace in it.
    EXPECT_EQ(m.SaveStateToString(), "0 0 0 0 -1");
}

TEST_F(WindowLayoutTest, RestoringLayoutStrings)
{
    struct Case {
        const char* text;
        bool readable;
        Layout after; // starting from the default layout
    };
    // The layout that kDefaultLayout restores to. A case expecting it after a refused text shows
    // that the earlier state survived.
    const Layout fallback{150, 100, 1100, 700, 2, {Row(1, 0, {0}), Row(2, 325, {0, 910})}};
    // In the third text, 10 20 1200 800 are the bounds and 2 is the strip count. Then 3 0
    // announces three windows in a strip at 0, with positions 0 400 800, and 2 500 announces two
    // windows in a strip at 500, with positions 0 1000. A strip that is not declared reads as all
    // zeros.
    const Case cases[] = {
        {"150 100 1100 700 0", true, {150, 100, 1100, 700, 0, {Row(0, 0), Row(0, 0)}}},
        {"  150\t100  1100\n700 0 ", true, {150, 100, 1100, 700, 0, {Row(0, 0), Row(0, 0)}}},
        {"10 20 1200 800 2 3 0 0 400 800 2 500 0 1000",
         true,
         {10, 20, 1200, 800, 2, {Row(3, 0, {0, 400, 800}), Row(2, 500, {0, 1000})}}},
        {"-5 -7 1300 900 1 8 0 1 2 3 4 5 6 7 8",
         true,
         {-5, -7, 1300, 900, 1, {Row(8, 0, {1, 2, 3, 4, 5, 6, 7, 8}), Row(0, 0)}}},
        // One number too many: read, but not readable.
        {"150 100 1100 700 2 1 0 0 2 325 0 910 7", false, fallback},
        // Too short: nothing changes.
        {"150 100 1100", false, fallback},
        {"", false, fallback},
        // A strip declares two windows and only one position follows: the
        // missing one reads as 0 and the values read stay.
        {"10 20 1200 800 1 2 0 0", false, {10, 20, 1200, 800, 1, {Row(2, 0, {0, 0}), Row(0, 0)}}},
        // Numbers as JUCE reads them: a sign and digits up to the first other character.
        {"12px 3.5 x1100 -0700 0", true, {12, 3, 0, -700, 0, {Row(0, 0), Row(0, 0)}}},
        // Counts the records cannot hold change nothing.
        {"150 100 1100 700 3 1 0 0 1 0 0 1 0 0", false, fallback},
        {"150 100 1100 700 1 9 0 1 2 3 4 5 6 7 8 9", false, fallback},
        {"150 100 1100 700 -1", false, fallback},
        {"150 100 1100 700 1 -2 0", false, fallback},
        {"150 100 1100 700 2 1 0 0 -1 0", false, fallback},
        {"150 100 1100 700 2147483647 1 0 0", false, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SWindowLayoutManager m;
        // A known non-zero start is needed to tell "nothing changed" from "was reset to zero".
        ASSERT_TRUE(m.RestoreStateFromString(SWindowLayoutManager::kDefaultLayout));
        EXPECT_EQ(m.RestoreStateFromString(c.text), c.readable);
        EXPECT_EQ(Read(m), c.after);
    }
}

TEST_F(WindowLayoutTest, SavingAfterAGoodRestoreGivesTheSameNumbers)
{
    for (const char* text : {"150 100 1100 700 0", "150 100 1100 700 2 1 0 0 2 325 0 910",
                             "  -5 7  1300 900 2 8 0 1 2 3 4 5 6 7 8 0 340 "}) {
        SWindowLayoutManager m;
        ASSERT_TRUE(m.RestoreStateFromString(text)) << text;
        // Builds the expected text by squeezing blanks: the third input has leading, doubled and
        // trailing spaces, while the saved string has single spaces between numbers. Its last
        // strip has no windows, so it ends with just the count 0 and the position 340.
        juce::StringArray tokens;
        tokens.addTokens(text, " ", "");
        tokens.removeEmptyStrings();
        EXPECT_EQ(m.SaveStateToString(), tokens.joinIntoString(" "));
    }
}

TEST_F(WindowLayoutTest, InitializeRestoresTheSettingOrFallsBackCentred)
{
    const juce::Rectangle<int> userArea(0, 0, 1920, 1040);
    struct Case {
        const char* stored;
        bool firstRun;
        Layout expected;
    };
    // The default 1100 by 700 window centred in userArea: (1920 - 1100) / 2 = 410 and (1040 - 700)
    // / 2 = 170.
    const Layout centred{410, 170, 1100, 700, 2, {Row(1, 0, {0}), Row(2, 325, {0, 910})}};
    // The same stored text appears with both values of firstRun: it is restored when false and
    // ignored in favour of the centred default when true. The texts that cannot be read also end
    // in that default.
    const Case cases[] = {
        {"", false, centred},
        {"10 20 1200 800 1 2 0 0 640", false, {10, 20, 1200, 800, 1, {Row(2, 0, {0, 640}), Row(0, 0)}}},
        {"10 20 1200 800 1 2 0 0 640", true, centred},
        {"150 100 1100 700 2 1 0 0 2 325 0 910 7", false, centred},
        {"150 100 1100 700 3 1 0 0 1 0 0 1 0 0", false, centred},
        {"150 100 1100 700 1 9 0 1 2 3 4 5 6 7 8 9", false, centred},
        {"150 100 1100 700 -2", false, centred},
        {"garbage", false, centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Must come before Initialize, which picks up the stored setting.
        ASSERT_TRUE(SUserPrefs::Get()->SetJuceWindowPositions(SString(juce::String(c.stored))));
        SWindowLayoutManager m;
        m.Initialize(c.firstRun);
        // Initialize centres on the primary display of this machine; the
        // same default centred on a known user area:
        if (c.expected == centred)
            m.CentreInUserArea(userArea);
        EXPECT_EQ(Read(m), c.expected);
    }

    // A window larger than the area sits at its corner; the area's own
    // corner counts.
    SWindowLayoutManager m;
    // The width exceeds the area by 80, so plain centring would give x = -40; the expected x is
    // held at 0 while y is still centred at 170.
    m.SaveMasterWindowBounds(0, 0, 2000, 700);
    m.CentreInUserArea(userArea);
    EXPECT_EQ(m.GetMasterWindowX(), 0);
    EXPECT_EQ(m.GetMasterWindowY(), 170);
    m.SaveMasterWindowBounds(0, 0, 1100, 700);
    // An area that does not begin at the origin, as on a second display: (1920 - 1100) / 2 = 410
    // and (1048 - 700) / 2 = 174 are added to its corner, giving 2330 and 206.
    m.CentreInUserArea({1920, 32, 1920, 1048});
    EXPECT_EQ(m.GetMasterWindowX(), 1920 + 410);
    EXPECT_EQ(m.GetMasterWindowY(), 32 + 174);
}

TEST_F(WindowLayoutTest, InitializeCentresOnThePrimaryDisplay)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // A machine without a display has no user area to compare with, so the test is skipped rather
    // than failed.
    if (display == nullptr)
        GTEST_SKIP() << "no display";
    SWindowLayoutManager m;
    m.Initialize(true);
    const auto area = display->userArea;
    // The maximum with 0 keeps the expectation valid on a display smaller than the default window,
    // where the window starts at the area's corner.
    EXPECT_EQ(m.GetMasterWindowX(), area.getX() + std::max(0, (area.getWidth() - 1100) / 2));
    EXPECT_EQ(m.GetMasterWindowY(), area.getY() + std::max(0, (area.getHeight() - 700) / 2));
    EXPECT_EQ(m.GetMasterWindowWidth(), 1100);
}

TEST_F(WindowLayoutTest, ShutdownStoresWhatTheNextRunRestores)
{
    {
        SWindowLayoutManager m;
        m.Initialize(true);
        m.SaveMasterWindowBounds(30, 40, 1500, 900);
        m.SaveHorizontalStripPosition(1, 420);
        // Has to precede the two position savers for strip 0: the default gives that strip one
        // window, and positions past the count are ignored.
        m.SaveNumberWindowsInStrip(0, 3);
        m.SaveWindowPosition(1, 0, 730);
        m.SaveWindowPosition(2, 0, 1090);
        m.SaveWindowPosition(1, 1, 1400);
        m.SaveUpperMiddleWidth(400);
        m.SaveUpperRightWidth(410);
        m.Shutdown();
    }
    // Strip 0 is written as 3 0 0 730 1090 and strip 1 as 2 420 0 1400. The upper widths 400 and
    // 410 have no place in the string.
    EXPECT_EQ(SUserPrefs::Get()->GetJuceWindowPositions(), SString(u"30 40 1500 900 2 3 0 0 730 1090 2 420 0 1400"));

    // The next run: the numbers come back, the upper widths start afresh.
    SUserPrefs::Destroy();
    // Get hands out a new preferences object after Destroy, so the path has to be set again before
    // Initialize reads the setting.
    SUserPrefs::Get()->SetPath(kLayoutProductKey);
    SWindowLayoutManager m;
    m.Initialize(false);
    EXPECT_EQ(Read(m), (Layout{30, 40, 1500, 900, 2, {Row(3, 0, {0, 730, 1090}), Row(2, 420, {0, 1400})}}));
    EXPECT_EQ(m.GetUpperMiddleWidth(), 350);
    EXPECT_EQ(m.GetUpperRightWidth(), 350);
}

TEST_F(WindowLayoutTest, SaversStayWithinTheRecords)
{
    SWindowLayoutManager m;
    // Only strip 0 exists here, with windows 0 and 1, so the three savers below each aim one step
    // past a count.
    ASSERT_TRUE(m.RestoreStateFromString("0 0 1100 700 1 2 0 0 500"));
    // Past the counts: nothing.
    m.SaveHorizontalStripPosition(1, 300);
    m.SaveWindowPosition(2, 0, 900);
    m.SaveNumberWindowsInStrip(1, 2);
    EXPECT_EQ(m.SaveStateToString(), "0 0 1100 700 1 2 0 0 500");

    // Counts above what the records hold are held to it.
    m.SaveNumberHorizontalStrips(7);
    EXPECT_EQ(m.GetNumberHorizontalStrips(), 2);
    // Possible only now that the strip count has grown to 2; the request for 20 windows is cut to
    // 8, leaving 7 as the last usable index.
    m.SaveNumberWindowsInStrip(1, 20);
    EXPECT_EQ(m.GetNumberWindowsInStrip(1), 8);
    m.SaveWindowPosition(7, 1, 77);
    m.SaveWindowPosition(8, 1, 88);
    EXPECT_EQ(m.GetWindowPosition(7, 1), 77);
    EXPECT_EQ(m.GetWindowPosition(8, 1), 0);
    EXPECT_EQ(m.GetNumberWindowsInStrip(2), 0);
    EXPECT_EQ(m.GetHorizontalStripPosition(2), 0);
    EXPECT_EQ(m.SaveStateToString(), "0 0 1100 700 2 2 0 0 500 8 0 0 0 0 0 0 0 0 77");
    // The clamped state must still be a readable text: 5 leading numbers, 2 + 2 for strip 0 and 2
    // + 8 for strip 1 make 19.
    EXPECT_TRUE(SWindowLayoutManager().RestoreStateFromString(m.SaveStateToString()));
}

TEST_F(WindowLayoutTest, SizeLimits)
{
    // Neither Initialize nor a restore is called, so the limits must not depend on a loaded
    // layout.
    const SWindowLayoutManager m;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    m.GetMasterWindowMinMax(minW, minH, maxW, maxH);
    EXPECT_EQ((std::vector<int>{minW, minH, maxW, maxH}), (std::vector<int>{1100, 700, 5000, 3000}));

    struct HeightCase {
        unsigned int strip;
        int min, max;
    };
    // Strip 0 has its own minimum; the others share one, including strip 7, which lies beyond the
    // strips that can be held.
    for (const HeightCase& c : {HeightCase{0, 330, 3000}, {1, 200, 3000}, {7, 200, 3000}}) {
        int min = 0, max = 0;
        m.GetPanelMinMaxHeight(c.strip, min, max);
        EXPECT_EQ(min, c.min) << c.strip;
        EXPECT_EQ(max, c.max) << c.strip;
    }
    struct WidthCase {
        unsigned int column, strip;
        int min, max;
    };
    // In strip 0, column 0 needs 720 and later columns 350. In other strips column 0 needs 700,
    // and later columns are confined to 85 to 100.
    const WidthCase widths[] = {{0, 0, 720, 5000}, {1, 0, 350, 5000}, {2, 0, 350, 5000},
                                {5, 0, 350, 5000}, {0, 1, 700, 5000}, {1, 1, 85, 100},
                                {0, 4, 700, 5000}, {1, 9, 85, 100},   {2, 1, 85, 100}};
    for (const WidthCase& c : widths) {
        int min = 0, max = 0;
        m.GetPanelMinMaxWidth(c.column, c.strip, min, max);
        EXPECT_EQ(min, c.min) << c.column << "," << c.strip;
        EXPECT_EQ(max, c.max) << c.column << "," << c.strip;
    }
}
