/*
 * Holds the main window's geometry as plain numbers and converts it to and from one line of text.
 * Initialize fills the model from the user settings or the default layout, the savers change it
 * while the program runs, and Shutdown writes it back. The savers depend on the counts: set the
 * number of strips first, then the windows in each strip, then the positions, because a position
 * outside the current counts is dropped.
 */
#include "SWindowLayoutManager.h"

#include "SUserPrefs.h"

#include <algorithm>

// Reads as bounds 150, 100, 1100 x 700 and two strips: the first has one window, top 0 and left 0;
// the second has two windows, top 325 and lefts 0 and 910.
const char* const SWindowLayoutManager::kDefaultLayout = "150 100 1100 700 2 1 0 0 2 325 0 910";

SWindowLayoutManager::SWindowLayoutManager() = default;

SWindowLayoutManager::~SWindowLayoutManager() = default;

void SWindowLayoutManager::Initialize(bool firstRun)
{
    m_bMaximised = false;
    // A string of the wrong length may already have changed the model when this fails; the default
    // layout below then replaces the bounds and all strip records.
    if (!firstRun && RestoreStateFromString(SUserPrefs::Get()->GetJuceWindowPositions().GetJuceString())) {
        m_bMaximised = SUserPrefs::Get()->GetJuceWindowMaximized();
        return;
    }
    RestoreStateFromString(kDefaultLayout);
    // Centring needs the restored width and height, so it follows the default layout and replaces
    // its corner. Without a display the corner stays at 150, 100.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        CentreInUserArea(display->userArea);
}

void SWindowLayoutManager::Shutdown()
{
    SUserPrefs::Get()->SetJuceWindowPositions(SString(SaveStateToString()));
    SUserPrefs::Get()->SetJuceWindowMaximized(m_bMaximised);
}

void SWindowLayoutManager::CentreInUserArea(const juce::Rectangle<int>& userArea)
{
    // The area's own corner is added: a primary display that does not start
    // at the desktop's origin (one to the right of another, a panel along the
    // top) still gets the window in its middle.
    m_X = userArea.getX() + std::max(0, (userArea.getWidth() - m_Width) / 2);
    // A 700 pixel high window in an area 1040 high starts 170 below the area's top. For a window
    // larger than the area the offset is held at 0, so its top-left corner stays inside.
    m_Y = userArea.getY() + std::max(0, (userArea.getHeight() - m_Height) / 2);
}

juce::String SWindowLayoutManager::SaveStateToString()
{
    juce::StringArray numbers;
    auto add = [&numbers](int value) { numbers.add(juce::String(value)); };
    add(m_X);
    add(m_Y);
    add(m_Width);
    add(m_Height);
    add(m_NumStrips);
    // With a count of -1 the loop does not run and the text ends in -1, which
    // RestoreStateFromString refuses, so the next start uses the default layout.
    for (int s = 0; s < std::min(m_NumStrips, kMaxStrips); ++s) {
        const StripRecord& strip = m_Strips[static_cast<size_t>(s)];
        add(strip.numWindows);
        add(strip.position);
        for (int w = 0; w < std::min(strip.numWindows, kMaxWindowsInStrip); ++w)
            add(strip.windows[static_cast<size_t>(w)]);
    }
    return numbers.joinIntoString(" ");
}

bool SWindowLayoutManager::RestoreStateFromString(const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens(text, " \t\r\n", "");
    tokens.removeEmptyStrings();
    if (tokens.size() < 5)
        return false;

    // Everything is read into a copy first: a string whose counts the records
    // cannot hold changes nothing.
    int read = 0;
    auto next = [&tokens, &read]() {
        const int value = read < tokens.size() ? tokens[read].getIntValue() : 0;
        // Counts on past the last token, so that the final comparison also detects a string that
        // is too short: with 11 of 12 numbers read ends at 12 and the result is false.
        ++read;
        return value;
    };
    const int x = next();
    const int y = next();
    const int width = next();
    const int height = next();
    const int numStrips = next();
    if (numStrips < 0 || numStrips > kMaxStrips)
        return false;
    std::array<StripRecord, kMaxStrips> strips;
    // Strips beyond the stored count get 0 windows instead of the record's initial -1.
    for (StripRecord& strip : strips) {
        strip.numWindows = 0;
        strip.position = 0;
    }
    for (int s = 0; s < numStrips; ++s) {
        StripRecord& strip = strips[static_cast<size_t>(s)];
        strip.numWindows = next();
        if (strip.numWindows < 0 || strip.numWindows > kMaxWindowsInStrip)
            return false;
        strip.position = next();
        for (int w = 0; w < strip.numWindows; ++w)
            strip.windows[static_cast<size_t>(w)] = next();
    }

    m_X = x;
    m_Y = y;
    m_Width = width;
    m_Height = height;
    m_NumStrips = numStrips;
    m_Strips = strips;
    return read == tokens.size();
}

void SWindowLayoutManager::SaveMasterWindowBounds(int x, int y, int width, int height)
{
    m_X = x;
    m_Y = y;
    m_Width = width;
    m_Height = height;
}

void SWindowLayoutManager::GetMasterWindowMinMax(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const
{
    minWidth = 1100;
    minHeight = 700;
    maxWidth = 5000;
    maxHeight = 3000;
}

void SWindowLayoutManager::SaveNumberHorizontalStrips(unsigned int count)
{
    // The limit is applied before the cast, so a huge unsigned count cannot turn negative.
    m_NumStrips = static_cast<int>(std::min(count, static_cast<unsigned int>(kMaxStrips)));
}

bool SWindowLayoutManager::HasStrip(unsigned int strip) const
{
    // A count of -1 (nothing restored) holds no strip.
    return m_NumStrips > 0 && strip < static_cast<unsigned int>(m_NumStrips);
}

bool SWindowLayoutManager::HasWindow(unsigned int window, unsigned int strip) const
{
    if (!HasStrip(strip))
        return false;
    // The sign is tested before the cast: -1 as unsigned would be larger than any index and let
    // every window through.
    const int count = m_Strips[strip].numWindows;
    return count > 0 && window < static_cast<unsigned int>(count);
}

int SWindowLayoutManager::GetNumberWindowsInStrip(unsigned int strip) const
{
    // Tested against the record limit, not the strip count, so a strip outside the current count
    // still answers with what its record holds.
    return strip < static_cast<unsigned int>(kMaxStrips) ? m_Strips[strip].numWindows : 0;
}

void SWindowLayoutManager::SaveNumberWindowsInStrip(unsigned int strip, unsigned int count)
{
    if (HasStrip(strip))
        m_Strips[strip].numWindows = static_cast<int>(std::min(count, static_cast<unsigned int>(kMaxWindowsInStrip)));
}

int SWindowLayoutManager::GetHorizontalStripPosition(unsigned int strip) const
{
    return HasStrip(strip) ? m_Strips[strip].position : 0;
}

void SWindowLayoutManager::SaveHorizontalStripPosition(unsigned int strip, unsigned int position)
{
    if (HasStrip(strip))
        m_Strips[strip].position = static_cast<int>(position);
}

int SWindowLayoutManager::GetWindowPosition(unsigned int window, unsigned int strip) const
{
    return HasWindow(window, strip) ? m_Strips[strip].windows[window] : 0;
}

void SWindowLayoutManager::SaveWindowPosition(unsigned int window, unsigned int strip, unsigned int position)
{
    // The window comes before the strip here, while SaveNumberWindowsInStrip takes the strip
    // first; swapped arguments compile without complaint.
    if (HasWindow(window, strip))
        m_Strips[strip].windows[window] = static_cast<int>(position);
}

void SWindowLayoutManager::GetPanelMinMaxHeight(unsigned int strip, int& min, int& max) const
{
    min = strip == 0 ? 330 : 200;
    max = 3000;
}

void SWindowLayoutManager::GetPanelMinMaxWidth(unsigned int column, unsigned int strip, int& min, int& max) const
{
    if (strip == 0) {
        min = column == 0 ? 720 : 350;
        max = 5000;
    } else if (column == 0) {
        min = 700;
        max = 5000;
    } else {
        // The lower strip's narrow column; the default layout has no third
        // column there, which gets the same limits.
        min = 85;
        max = 100;
    }
}

juce::File SWindowLayoutManager::GetPrefsFile()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("WindowPrefs");
}
