// SPrefsDialog: the preferences window's content: a row of icon tabs (General,
// Albums, Folders, Internet, Export, Plug-in Hosts, Store, Network) over the
// page of the tab that is on. The dialog owns the eight pages and keeps no
// setting of its own: pages store each change at once and reload at every
// display, so closing the window neither accepts nor cancels anything.
//
// The main window makes one dialog and keeps it for its whole life; every
// Show reuses it, so it reopens on the page that was current when it closed.
// A page is a child of the dialog only while it is current. The current page
// hears PanelDisplayed when it becomes current and at every Show, and
// PanelHidden when another replaces it and whenever the dialog's place in the
// hierarchy changes while it is not showing (the window closing, and the
// window being assembled around it).
//
// User-interface thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class SPrefsAlbums;
class SPrefsExport;
class SPrefsFolders;
class SPrefsGeneral;
class SPrefsInternet;
class SPrefsNetwork;
class SPrefsPanelBase;
class SPrefsPlugin;
class SPrefsStore;

class SPrefsDialog : public juce::Component, private juce::Button::Listener {
public:
    static constexpr int kPageCount = 8;

    SPrefsDialog();
    ~SPrefsDialog() override;

    // Opens the dialog in its modal window titled "Preferences" and returns at once.
    void Show();
    void showInDialogBox(const juce::String& title, int width, int height, juce::Colour background);

    void addSettingsPage(const juce::String& name, const juce::Drawable* normal, const juce::Drawable* over,
                         const juce::Drawable* on);
    // Makes the page of that tab text current; a name of no page leaves no page shown.
    void setCurrentPage(const juce::String& name);
    SPrefsPanelBase* getComponentForPage(const juce::String& name) const;

    int getButtonSize() const { return m_ButtonSize; }
    void setButtonSize(int size);

    const juce::String& GetCurrentPageName() const { return m_CurrentPageName; }
    SPrefsPanelBase* GetCurrentPage() const { return m_pCurrentPage; }
    juce::DrawableButton* GetTabButton(int index) const { return m_TabButtons[index]; }
    int GetNumTabButtons() const { return m_TabButtons.size(); }
    // The window the dialog is shown in, or null while it is closed.
    juce::DialogWindow* GetWindow() const { return findParentComponentOfClass<juce::DialogWindow>(); }

    SPrefsGeneral* GetGeneralPage() const { return m_pGeneral.get(); }
    SPrefsAlbums* GetAlbumsPage() const { return m_pAlbums.get(); }
    SPrefsFolders* GetFoldersPage() const { return m_pFolders.get(); }
    SPrefsInternet* GetInternetPage() const { return m_pInternet.get(); }
    SPrefsExport* GetExportPage() const { return m_pExport.get(); }
    SPrefsPlugin* GetPluginPage() const { return m_pPlugin.get(); }
    SPrefsStore* GetStorePage() const { return m_pStore.get(); }
    SPrefsNetwork* GetNetworkPage() const { return m_pNetwork.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

private:
    void buttonClicked(juce::Button* button) override;

    std::array<juce::DrawableImage, kPageCount> m_Icons;
    std::array<juce::DrawableImage, kPageCount> m_HighlightedIcons;
    std::unique_ptr<SPrefsGeneral> m_pGeneral;
    std::unique_ptr<SPrefsAlbums> m_pAlbums;
    std::unique_ptr<SPrefsFolders> m_pFolders;
    std::unique_ptr<SPrefsInternet> m_pInternet;
    std::unique_ptr<SPrefsExport> m_pExport;
    std::unique_ptr<SPrefsPlugin> m_pPlugin;
    std::unique_ptr<SPrefsStore> m_pStore;
    std::unique_ptr<SPrefsNetwork> m_pNetwork;
    juce::String m_CurrentPageName;
    SPrefsPanelBase* m_pCurrentPage = nullptr;
    juce::OwnedArray<juce::DrawableButton> m_TabButtons;
    int m_ButtonSize = 70;
};
