/*
 * Builds each menu on request and carries out the items that are not commands. Command entries
 * take their text and state from the window's command manager, while plain entries carry an id
 * that comes back to menuItemSelected. The order in getMenuBarNames and the cases in
 * getMenuForIndex have to agree, since only the position links a name to its menu. Nothing is kept
 * between openings, so a menu shows the state of the moment it was built.
 */
#include "SMainMenuModel.h"

#include "SAccountMgr.h"
#include "SAppInfo.h"
#include "SHelp.h"
#include "SInternet.h"
#include "SMasterWindow.h"
#include "SPurchaseBrowserBase.h"
#include "SSplashComponent.h"
#include "SStatusBarComponent.h"
#include "SStoreComponent.h"

SMainMenuModel::SMainMenuModel(SMasterWindow& window) : m_Window(window)
{
    // Watching the manager makes the menu bar update when commands change. The destructor
    // unregisters from it, so the window's command manager has to outlive this model.
    setApplicationCommandManagerToWatch(&m_Window.GetCommandManager());
}

SMainMenuModel::~SMainMenuModel()
{
    setApplicationCommandManagerToWatch(nullptr);
}

juce::StringArray SMainMenuModel::getMenuBarNames()
{
    return {"File", "Edit", "View", "Tracks", "Timeline", "Playback", "Tools", "Store", "Help"};
}

// An id of 0 stands for a separator. An id that is not registered with the command manager adds no
// entry, since JUCE takes the entry's text from the registration.
void SMainMenuModel::AddCommands(juce::PopupMenu& menu, std::initializer_list<int> ids)
{
    for (const int id : ids) {
        if (id == 0)
            menu.addSeparator();
        else
            menu.addCommandItem(&m_Window.GetCommandManager(), id);
    }
}

juce::PopupMenu SMainMenuModel::FileMenu()
{
    juce::PopupMenu menu;
    AddCommands(menu, {0x2000, 0x2001});

    juce::PopupMenu recent;
    // Files that no longer exist are left out.
    // (A copy, since the list refreshes its own entries as it builds them.)
    juce::RecentlyOpenedFilesList files = m_Window.GetRecentFiles();
    // JUCE numbers an entry by its place in the list, counting the files it leaves out: with the
    // second file missing, the third still gets 0x2004. Five ids are free before
    // kItemClearRecentFiles, so the list must hold no more than five files.
    const int added = files.createPopupMenuItems(recent, kItemFirstRecentFile, false, true);
    if (added > 0) {
        recent.addSeparator();
        recent.addItem(kItemClearRecentFiles, "Clear Recent Files");
    }
    menu.addSubMenu("Open Recent", recent);

    AddCommands(menu, {0, 0x2008, 0x2009, 0x200A, 0x200B, 0x200C, 0x200D});
    juce::PopupMenu hosts;
    AddCommands(hosts, {0x200E, 0x200F, 0x2011, 0x2012, 0, 0x2013});
    menu.addSubMenu("Send To Plug-In Host", hosts);
    AddCommands(menu, {0x2014, 0, 0x2015});

    juce::PopupMenu importFrom;
    if (SAppInfo::Get()->GetPlatformTag() == SString(u"MAC"))
        AddCommands(importFrom, {0x2016});
    AddCommands(importFrom, {0x2017});
    menu.addSubMenu("Import From", importFrom);

    AddCommands(menu, {0x2018, 0x2019, 0x201A, 0, 0x201B, 0x201C, 0x201D, 0, 0x201E, 0, 0x201F});
    return menu;
}

// The login states are read once at the top, so that the label and the enabled flags of one menu
// agree. A running startup check comes first: the label is "Logging In..." and the item is
// disabled, even when the account is already logged in.
juce::PopupMenu SMainMenuModel::StoreMenu()
{
    juce::PopupMenu menu;
    SAccountMgr* account = SAccountMgr::Get();
    const bool checking = SPurchaseBrowserBase::IsStartupCheckRunning();
    const bool loggedIn = account->IsLoggedIn();
    const bool browserShown = SPurchaseBrowserBase::IsVisible();

    const char* login = checking ? "Logging In..." : loggedIn ? "Logged In" : "Login...";
    menu.addItem(kItemLogin, login, !checking && !loggedIn && !browserShown);
    menu.addSeparator();
    SStoreComponent* store = m_Window.GetStorePanel();
    menu.addItem(kItemAddToCart, "Add To Cart", store != nullptr && store->CanBuySelected());
    SString cart;
    bool cartEnabled = false;
    account->GetCartButtonState(cart, cartEnabled);
    menu.addItem(kItemViewCart, "View Cart: " + cart.GetJuceString(), cartEnabled && !browserShown);
    menu.addItem(kItemPendingDownloads, "Pending Downloads Check...", !browserShown && !checking);
    return menu;
}

// The index is the position in getMenuBarNames and the name is ignored, so a menu added or moved
// there needs its case changed here. An unknown index gives an empty menu.
juce::PopupMenu SMainMenuModel::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    switch (topLevelMenuIndex) {
    case 0:
        return FileMenu();
    case 1:
        AddCommands(menu, {0x2100, 0x2101, 0, 0x2102, 0x2103, 0x2104, 0x2105, 0x2106, 0x2107, 0x2108, 0x2109, 0, 0x210A,
                           0x210B, 0x210C});
        break;
    case 2: {
        AddCommands(menu, {0x2200, 0x2201, 0x2202, 0x2203, 0, 0x2204});
        juce::PopupMenu heights;
        AddCommands(heights, {0x2205, 0x2206, 0x2207});
        menu.addSubMenu("Track Height", heights);
        AddCommands(menu, {0x2208, 0x2209, 0x220A, 0x220B});
        break;
    }
    case 3:
        AddCommands(menu, {0x2300, 0x2301, 0x2302, 0, 0x2303, 0x2304, 0, 0x2305, 0x2306, 0x2307, 0, 0x2308});
        break;
    case 4: {
        juce::PopupMenu playback;
        AddCommands(playback, {0x2400, 0x2401, 0, 0x2402});
        menu.addSubMenu("Playback Control", playback);
        juce::PopupMenu position;
        AddCommands(position, {0x2403, 0x2404, 0x2405, 0x2406, 0, 0x2407, 0x2408, 0x2409, 0x240A, 0, 0x240B});
        menu.addSubMenu("Position Control", position);
        AddCommands(menu, {0, 0x240C, 0x240D, 0, 0x240E, 0x240F, 0x2410, 0, 0x2411, 0x2412, 0x2413, 0x2414, 0, 0x2415,
                           0x2416, 0, 0x2417, 0x2418});
        break;
    }
    case 5:
        AddCommands(menu, {0x2500, 0x2501, 0x2502, 0x2503, 0x2504});
        break;
    case 6:
        AddCommands(menu, {0x2600, 0, 0x2601});
        break;
    case 7:
        return StoreMenu();
    case 8:
        menu.addItem(kItemHelp, "Tenorfield Pro Help");
        menu.addItem(kItemWeb, "Tenorfield Pro Web");
        menu.addItem(kItemAccount, "My Orvalon Account");
        menu.addItem(kItemAbout, "About Tenorfield Pro");
        break;
    default:
        break;
    }
    return menu;
}

juce::File SMainMenuModel::GetHelpFile()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(kHelpFileName);
}

void SMainMenuModel::menuItemSelected(int menuItemID, int)
{
    // Subtracting the first id gives the place in the list: 0x2004 is entry 2. JUCE returns an
    // empty File for a place past the end, which covers a list that has become shorter since the
    // menu was built.
    if (menuItemID >= kItemFirstRecentFile && menuItemID < kItemClearRecentFiles) {
        const juce::File file = m_Window.GetRecentFiles().getFile(menuItemID - kItemFirstRecentFile);
        if (file != juce::File())
            m_Window.OpenDocumentFile(file);
        return;
    }
    // The store's items act on the store: its preview stops first.
    if (menuItemID >= kItemLogin && menuItemID <= kItemPendingDownloads)
        if (SStoreComponent* store = m_Window.GetStorePanel())
            store->StopPreview(false);
    // The test above relies on the store ids being consecutive; a new store item needs an id
    // inside that range to stop the preview too.
    switch (menuItemID) {
    case kItemClearRecentFiles:
        m_Window.ClearRecentFiles();
        break;
    case kItemHelp: {
        // A missing file is the viewer's to report.
        SInternet internet;
        // Going through juce::URL gives a file URL with the spaces in the file's name escaped.
        internet.ShowURL(SString(juce::URL(GetHelpFile()).toString(false)));
        break;
    }
    case kItemWeb:
        SHelp::Get()->ShowHelp(SHelp::kAppHelp);
        break;
    case kItemAccount:
        SHelp::Get()->ShowHelp(SHelp::kBackstageHelp);
        break;
    case kItemLogin:
        SAccountMgr::Get()->Login(kLoginCloseAndFetch, &m_Window);
        break;
    case kItemPendingDownloads:
        SAccountMgr::Get()->GetPendingInstalls(nullptr);
        break;
    case kItemAbout:
        SSplashComponent::ShowAboutDialog();
        break;
    case kItemAddToCart:
        if (SStoreComponent* store = m_Window.GetStorePanel())
            store->PurchaseCue();
        break;
    case kItemViewCart:
        SStatusBarComponent::ViewCart();
        break;
    default:
        // Commands run through the command manager.
        break;
    }
}
