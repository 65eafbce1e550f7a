// SWindowLayoutManager: the geometry of the main window between runs: its
// bounds and the panel strips of its body (horizontal strips stacked from top
// to bottom, each holding panels side by side), with the top edge of every
// strip and the left edge of every panel, plus the fixed size limits of the
// window and of its panels.
//
// The geometry is held in memory while the program runs and kept in the
// per-user setting "juce_window_positions" as one line of decimal integers
// separated by single spaces:
//   x y width height N  then, for each of the N strips from the top,
//   W stripPosition windowPosition1 ... windowPositionW
// Whether the window was maximised is kept beside it, in the per-user
// setting "juce_window_maximized". Nothing else is stored: the widths of the upper strip's middle and right
// panels live for one run only and start at 350 in each.
//
// The model holds at most kMaxStrips strips of at most kMaxWindowsInStrip
// windows. A stored string that declares more, or a negative count, cannot
// be read (Initialize then falls back to the default layout), and counts
// given to the savers are held to those limits, so no access ever leaves the
// records.
//
// Indexes count from 0 (strip 0 is the upper one). All values are pixels.
// The application object owns one instance; Initialize runs once before the
// main window is built and Shutdown once when the application closes.
// Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

class SWindowLayoutManager {
public:
    static constexpr int kMaxStrips = 2;
    static constexpr int kMaxWindowsInStrip = 8;
    // Used on the first run and whenever the stored string cannot be read.
    static const char* const kDefaultLayout;

    SWindowLayoutManager();
    ~SWindowLayoutManager();

    // Restores the stored layout (unless firstRun), else the default layout
    // centred on the primary display's user area.
    void Initialize(bool firstRun);
    // Stores SaveStateToString in the per-user settings.
    void Shutdown();

    juce::String SaveStateToString();
    // True when the text held exactly the numbers its counts ask for. Fewer
    // than five numbers change nothing; a string too short or too long keeps
    // what was read (missing numbers read as 0); more than kMaxStrips strips,
    // more than kMaxWindowsInStrip windows or a negative count change nothing.
    bool RestoreStateFromString(const juce::String& text);

    int GetMasterWindowX() const { return m_X; }
    int GetMasterWindowY() const { return m_Y; }
    int GetMasterWindowWidth() const { return m_Width; }
    int GetMasterWindowHeight() const { return m_Height; }
    void SaveMasterWindowBounds(int x, int y, int width, int height);
    // Whether the main window was maximised (the bounds are then those it
    // returns to), kept in the per-user setting "juce_window_maximized".
    bool IsMasterWindowMaximised() const { return m_bMaximised; }
    void SaveMasterWindowMaximised(bool maximised) { m_bMaximised = maximised; }
    void GetMasterWindowMinMax(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) const;

    // -1 until a layout was restored.
    int GetNumberHorizontalStrips() const { return m_NumStrips; }
    // Counts above kMaxStrips are held to it.
    void SaveNumberHorizontalStrips(unsigned int count);
    // -1 for a strip of which nothing was restored; 0 past the records.
    int GetNumberWindowsInStrip(unsigned int strip) const;
    // Only for strip < the number of strips; counts above kMaxWindowsInStrip
    // are held to it.
    void SaveNumberWindowsInStrip(unsigned int strip, unsigned int count);
    // 0 (getters) or nothing (savers) for a strip or window past the counts.
    int GetHorizontalStripPosition(unsigned int strip) const;
    void SaveHorizontalStripPosition(unsigned int strip, unsigned int position);
    int GetWindowPosition(unsigned int window, unsigned int strip) const;
    void SaveWindowPosition(unsigned int window, unsigned int strip, unsigned int position);

    int GetUpperMiddleWidth() const { return m_UpperMiddleWidth; }
    int GetUpperRightWidth() const { return m_UpperRightWidth; }
    void SaveUpperMiddleWidth(int width) { m_UpperMiddleWidth = width; }
    void SaveUpperRightWidth(int width) { m_UpperRightWidth = width; }

    // Strips above 1 count as 1, columns above 2 as 2.
    void GetPanelMinMaxHeight(unsigned int strip, int& min, int& max) const;
    void GetPanelMinMaxWidth(unsigned int column, unsigned int strip, int& min, int& max) const;

    // Places the main window in the middle of the user area (the desktop
    // without panels and docks), never above or left of its top-left corner.
    void CentreInUserArea(const juce::Rectangle<int>& userArea);

private:
    struct StripRecord {
        int numWindows = -1;
        int position = 0;
        std::array<int, kMaxWindowsInStrip> windows{};
    };

    // True when strip (and window, when given) lie within the counts.
    bool HasStrip(unsigned int strip) const;
    bool HasWindow(unsigned int window, unsigned int strip) const;
    // The file "WindowPrefs" beside the program; nothing reads or writes it.
    static juce::File GetPrefsFile();

    int m_X = 0;
    int m_Y = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_UpperMiddleWidth = 350;
    int m_UpperRightWidth = 350;
    int m_NumStrips = -1;
    bool m_bMaximised = false;
    std::array<StripRecord, kMaxStrips> m_Strips;
};
