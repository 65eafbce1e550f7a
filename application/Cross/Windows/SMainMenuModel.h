// SMainMenuModel: the model of the main window's menu bar. It names the nine
// menus ("File" to "Help") and builds each one when it opens, mostly from the
// main window's commands, so that names, keys, enabled states and ticks come
// from the command target that will run them. The recent files (ids 0x2002
// to 0x2006, with "Clear Recent Files" 0x2007), the Store items (0x2800 to
// 0x2803) and the Help items (0x2A00 to 0x2A0A) are plain items handled here.
//
// The main window owns the model; the model keeps a plain pointer to it and
// watches its command manager. Interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SMasterWindow;

class SMainMenuModel : public juce::MenuBarModel {
public:
    enum eItem : int {
        kItemFirstRecentFile = 0x2002,
        kItemClearRecentFiles = 0x2007,
        kItemLogin = 0x2800,
        kItemAddToCart = 0x2801,
        kItemViewCart = 0x2802,
        kItemPendingDownloads = 0x2803,
        kItemHelp = 0x2A00,
        kItemWeb = 0x2A01,
        kItemAccount = 0x2A02,
        kItemAbout = 0x2A0A
    };

    // The file beside the program that "Tenorfield Pro Help" opens.
    static constexpr const char* kHelpFileName = "Tenorfield Pro Help.htm";

    explicit SMainMenuModel(SMasterWindow& window);
    ~SMainMenuModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    // The help file's path.
    static juce::File GetHelpFile();

private:
    void AddCommands(juce::PopupMenu& menu, std::initializer_list<int> ids);
    juce::PopupMenu FileMenu();
    juce::PopupMenu StoreMenu();

    SMasterWindow& m_Window;
};
