// The store account: the cart over a real library database, the account's texts and
// button states, the login record and its broadcasts, the stored credentials, the
// purchased items and the owned music written into the library.
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "SAccountMgr.h"
#include "SJSONParser.h"
#include "SPluginManagerSubBase.h"
#include "SStarterLibrary.h"
#include "SStringObfuscator.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------------------
// The account without a library

class StoreAccountTest : public StoreTestBase {
protected:
    // Fetches the instance on each call instead of keeping a pointer, because some tests destroy
    // the manager midway and go on with the new one that the next call returns.
    SAccountMgr* Account() const { return SAccountMgr::Get(); }
};

// The items in the cart win over the saved ones: 3 items and 2 saved read "3 Items", and the saved
// count shows only when the cart holds none. The button is disabled only when both counts are 0.
TEST_F(StoreAccountTest, CartButtonTextsFollowTheCounts)
{
    struct Case {
        unsigned long items;
        unsigned long saved;
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        {3, 2, "3 Items", true},
        {1, 0, "1 Item", true},
        {0, 2, "2 Saved", true},
        {0, 0, "Empty", false},
    };
    for (const Case& c : cases) {
        Account()->SetNumItemsInCart(c.items, c.saved, false);
        SString text;
        bool enabled = false;
        Account()->GetCartButtonState(text, enabled);
        EXPECT_EQ(text.ToUTF8(), c.text);
        EXPECT_EQ(enabled, c.enabled) << c.text;
    }
}

// The second call repeats 2 and 1 and adds no broadcast, while the third sends the same numbers
// with the last argument true and adds one. The counter is never reset, so each expected value is
// a running total.
TEST_F(StoreAccountTest, CountsBroadcastOnlyWhenTheyChangeOrAreForced)
{
    StoreBroadcastCounter counter;
    Account()->SetNumItemsInCart(2, 1, false);
    Deliver();
    EXPECT_EQ(counter.cart, 1);
    Account()->SetNumItemsInCart(2, 1, false);
    Deliver();
    EXPECT_EQ(counter.cart, 1);
    Account()->SetNumItemsInCart(2, 1, true);
    Deliver();
    EXPECT_EQ(counter.cart, 2);
}

// The e-mail together with the logged-in state decides what counts as a change. The first name is
// stored only along with such a change, which is why "Annie" does not replace "Ann" below.
TEST_F(StoreAccountTest, TheStoresWordOnTheLoginBroadcastsOnlyAChange)
{
    StoreBroadcastCounter counter;
    Account()->UpdateServerLogin(u"ann@example.com", u"Ann");
    Deliver();
    EXPECT_EQ(counter.login, 1);
    EXPECT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseDone);

    // The same e-mail and state: nothing, not even a new first name.
    Account()->UpdateServerLogin(u"ann@example.com", u"Annie");
    Deliver();
    EXPECT_EQ(counter.login, 1);
    EXPECT_EQ(Account()->GetFirstName(), u"Ann");

    // An empty e-mail is how the store says that nobody is logged in, so this is a change of state
    // and counts as the second broadcast.
    Account()->UpdateServerLogin(SString(), SString());
    Deliver();
    EXPECT_EQ(counter.login, 2);
    EXPECT_FALSE(Account()->IsLoggedIn());

    // A phase change is broadcast at once, without waiting for the tick.
    Account()->SetLoginPhase(kLoginPhaseLoggingIn);
    // There is deliberately no Deliver before this check: the total must go from 2 to 3 within the
    // call itself.
    EXPECT_EQ(counter.login, 3);
    EXPECT_TRUE(Account()->IsLoginRunning());
}

TEST_F(StoreAccountTest, AccountTextsFollowThePhaseAndTheLogin)
{
    // Knowing the user's name is not a login: the texts below stay those of a logged-out user
    // until UpdateServerLogin reports the account.
    Account()->SetUsername(u"ann@example.com");
    EXPECT_EQ(Account()->GetZVWelcomeText(), u"Not logged in");
    EXPECT_EQ(Account()->GetLoggedInAs(), u"Not logged in");
    EXPECT_EQ(Account()->GetChangeLoginText(), u"Log in");
    EXPECT_EQ(Account()->GetStartupWelcome(), u"If you have a Orvalon account, you can log in now:");
    SString text;
    bool enabled = false;
    Account()->GetStartupLoginButtonState(text, enabled);
    EXPECT_EQ(text, u"Log In");
    EXPECT_TRUE(enabled);

    const std::vector<std::pair<ELoginPhase, const char16_t*>> phases = {
        {kLoginPhaseLoggingIn, u"Logging in..."},
        {kLoginPhaseGettingLicenses, u"Getting licenses..."},
        {kLoginPhaseCheckingDownloads, u"Checking downloads..."},
    };
    // A running phase sets the welcome text by itself, before any login has been reported.
    for (const auto& [phase, welcome] : phases) {
        Account()->SetLoginPhase(phase);
        EXPECT_EQ(Account()->GetZVWelcomeText(), SString(welcome));
    }
    // The running phases take the place of the greeting, so the phase goes to done before the
    // texts of a logged-in user are checked.
    Account()->SetLoginPhase(kLoginPhaseDone);
    Account()->UpdateServerLogin(u"ann@example.com", u"Ann");
    EXPECT_EQ(Account()->GetZVWelcomeText(), u"Hi Ann!");
    // The comparison is exact, so the two spaces before the address are part of the text.
    EXPECT_EQ(Account()->GetLoggedInAs(), u"Currently logged in as  ann@example.com");
    EXPECT_EQ(Account()->GetChangeLoginText(), u"Not Ann? Log out");
    EXPECT_EQ(Account()->GetStartupWelcome(), u"Hi Ann! Now logged into your Orvalon account.");
    Account()->GetStartupLoginButtonState(text, enabled);
    EXPECT_EQ(text, u"Logged In");
    EXPECT_FALSE(enabled);
}

TEST_F(StoreAccountTest, APasswordIsKeptOnlyWhileTheUserWantsItRemembered)
{
    // The preference has to be off before the password is set, since SetPassword looks at it and
    // then keeps nothing. The counter is made only after this call, so this one is not in its
    // totals.
    SAccountMgr::SetRememberPassword(false);
    Account()->SetPassword(u"secret");
    EXPECT_EQ(Account()->GetPassword(), u"");

    StoreBroadcastCounter counter;
    SAccountMgr::SetRememberPassword(true);
    Deliver();
    EXPECT_EQ(counter.prefs, 1);
    Account()->SetPassword(u"secret");
    EXPECT_EQ(Account()->GetPassword(), u"secret");
    // Never in the settings file.
    EXPECT_EQ(SUserPrefs::Get()->GetStringValue(SString(u"online_login_password")), u"");

    // Turning the preference off also drops the password already held; it does not merely stop
    // later ones from being kept.
    SAccountMgr::SetRememberPassword(false);
    EXPECT_EQ(Account()->GetPassword(), u"");
    // A repeat of the call above with no Deliver between them: the two together add one broadcast,
    // which makes 2 with the one for turning the preference on.
    SAccountMgr::SetRememberPassword(false);
    Deliver();
    EXPECT_EQ(counter.prefs, 2);
}

TEST_F(StoreAccountTest, AStoredNameIsScrambledAndAnOldClearOneIsScrambledOnStart)
{
    Account()->SetUsername(u"ann@example.com");
    // Reads the settings directly and not through the account, which would hand back the name
    // already recovered.
    const SString stored = SUserPrefs::Get()->GetOnlineLoginName();
    EXPECT_GE(stored.Length(), SAccountMgr::kScrambledNameLength);
    EXPECT_FALSE(stored.IsFound(u"ann@"));

    // A name an older version kept in the clear, with its password in the settings file.
    SAccountMgr::Destroy();
    // Written while no account manager exists, so that the next one finds these values in the
    // settings when it starts.
    SUserPrefs::Get()->SetOnlineLoginName(u"bob@example.com");
    SUserPrefs::Get()->SetStringValue(SString(u"online_login_password"), SString(u"old clear password"));
    // This call also brings the new manager to life. The two settings checks after it depend on
    // that, as they do not touch the account themselves: by then the name has been scrambled and
    // the old password removed.
    EXPECT_EQ(Account()->GetUsername(), u"bob@example.com");
    EXPECT_GE(SUserPrefs::Get()->GetOnlineLoginName().Length(), SAccountMgr::kScrambledNameLength);
    EXPECT_EQ(SUserPrefs::Get()->GetStringValue(SString(u"online_login_password")), u"");

    // A scrambled one is read as it is.
    SAccountMgr::Destroy();
    // A second restart over the value scrambled by the first: if it were scrambled again, the name
    // read here would no longer be the plain one.
    EXPECT_EQ(Account()->GetUsername(), u"bob@example.com");
    Account()->ClearLoginInfo();
    // Compared after recovery, so the check does not depend on the form in which a cleared name is
    // stored.
    EXPECT_EQ(SStringObfuscator::Recover(SUserPrefs::Get()->GetOnlineLoginName()), u"");
}

// A plug-in manager as the host bridge makes one.
class TestPluginManager : public SPluginManagerSubBase {
public:
    // Registers itself as the one shared instance, and the destructor sets that back to null. Only
    // one may therefore live at a time: with two overlapping, the end of the first would
    // unregister the second.
    TestPluginManager(ePlugInType type, bool running) : m_Type(type), m_Running(running) { s_pSubBaseInstance = this; }
    ~TestPluginManager() override { s_pSubBaseInstance = nullptr; }
    void CreateCommunication(ePluginControllerType) override {}
    void CloseConnection(ePluginControllerType) override {}
    ePlugInType GetPluginType() override { return m_Type; }
    void SetPluginType(ePlugInType type) override { m_Type = type; }
    void SetRunningState(bool running) override { m_Running = running; }
    bool IsRunning() const override { return m_Running; }
    ePlugInType ActivePlugin() override { return m_Type; }

private:
    ePlugInType m_Type;
    bool m_Running;
};

// ---------------------------------------------------------------------------------------------------------
// Over a generated catalogue: 12 cues in 4 libraries of 3 cues each

class StoreCatalogueTest : public StoreAccountTest {
protected:
    // The order matters: the libraries folder has to point at the temporary one and the catalogue
    // has to be written there before the manager initializes, as it opens the database it finds in
    // that folder.
    void SetUp() override
    {
        StoreAccountTest::SetUp();
        SLocation::Get()->SetFolder(kFolderLibraries, Folder(m_Dir.path()));
        {
            // Lives in its own block so that the test's handle on the database is gone before the
            // library manager opens the same file.
            LibraryFile local(Local());
            ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(12, 4)));
            // Cue 5 owned with licence "S", cue 6 owned with "w".
            local.Run("UPDATE UserCueInfo SET IsOwned = 1, CueLicAgree = 'S' WHERE CueID = 5");
            // Lower case on purpose: the button test uses this cue to show that the widest licence
            // is recognized in either case.
            local.Run("UPDATE UserCueInfo SET IsOwned = 1, CueLicAgree = 'w' WHERE CueID = 6");
        }
        ASSERT_TRUE(SLibraryMgr::Get()->Initialize());
    }
    // The manager goes before the base class tears down the rest. The temporary folder outlives
    // both, since it is a member and is removed only with the fixture.
    void TearDown() override
    {
        SLibraryMgr::Destroy();
        StoreAccountTest::TearDown();
    }
    fs::path Local() const { return m_Dir.path() / "Local.ovdb"; }
    static SCueInfo Cue(long id)
    {
        SCueInfo cue;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one. On a failure the caller gets a cue that was
        // not loaded.
        EXPECT_TRUE(SLibraryMgr::Get()->GetCueFromID(id, cue)) << id;
        return cue;
    }
    // SQLite's count of changes committed to the file by other connections.
    long DataVersion()
    {
        // Opened on first use and then kept, because SQLite's data_version values can only be
        // compared when they come from the same connection. This connection only reads, so a
        // different value means that another one has committed.
        if (!m_Watch) {
            EXPECT_EQ(sqlite3_open(Local().c_str(), &m_Watch), SQLITE_OK);
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_Watch, "PRAGMA data_version", -1, &statement, nullptr);
        // Stays -1 if the statement yields no row.
        long version = -1;
        if (sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return version;
    }
    // Reads the code from the file through the test's own connection, so it shows what was
    // committed and not what the library manager may hold in memory. A missing cue and a NULL code
    // both give an empty string.
    std::string LicenceCode(long cueId)
    {
        // Called only because it opens m_Watch when that has not happened yet; the version itself
        // is not needed here.
        DataVersion();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_Watch, "SELECT CueLicAgree FROM UserCueInfo WHERE CueID = ?", -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, cueId);
        std::string code;
        // The null check comes first because a std::string must not be built from a null pointer,
        // which is what SQLite returns for a NULL column. The text is copied before the finalize
        // below, which ends the life of SQLite's pointer.
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
            code = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return code;
    }
    ~StoreCatalogueTest() override
    {
        // The destructor body runs before the members are destroyed, so the database file is
        // closed by the time m_Dir removes its folder.
        if (m_Watch)
            sqlite3_close(m_Watch);
    }

    ScopedTempDir m_Dir;
    sqlite3* m_Watch = nullptr;
};

// Walks one cart object through a series of contents. Each accepted text replaces what the cart
// held before, so the steps do not add up.
TEST_F(StoreCatalogueTest, TheCartHoldsSinglesAndTheCuesOfAlbums)
{
    SShoppingCart cart;
    // An empty array: nothing in the cart.
    ASSERT_TRUE(cart.SetCartContents("[]"));
    std::list<long> ids;
    // False here means that there is no entry at all; a cart with only a bundle, further down,
    // returns true with an empty list.
    EXPECT_FALSE(cart.GetCueIDs(ids));
    EXPECT_EQ(cart.GetNumItems(), 0u);

    // A single in another case, an album of a library of three cues, a bundle.
    ASSERT_TRUE(cart.SetCartContents(R"([
        {"product":{"type":"Single","name":"Lone","cueid":9}},
        {"product":{"type":"ALBUM","name":"Library 2","libid":2}},
        {"product":{"type":"bundle","name":"Deal","libid":3}}])"));
    // Counts the entries as the store lists them: the album is one item although it stands for
    // three cues, and the bundle counts too.
    EXPECT_EQ(cart.GetNumItems(), 3u);
    ASSERT_TRUE(cart.GetCueIDs(ids));
    // Library 2 holds the cues whose id modulo 4 is 1.
    EXPECT_EQ(ids, (std::list<long>{9, 1, 5, 9}));
    ASSERT_EQ(cart.GetAlbums().size(), 1u);
    // Index 1 is the first cue that came from the album and carries its library. Index 0 is the
    // single, which has 0 although cue 9 belongs to library 2 as well, so the field tells how a
    // cue got into the cart.
    EXPECT_EQ(cart.GetCues()[1].libraryId, 2);
    EXPECT_EQ(cart.GetCues()[0].libraryId, 0);
    // The cart text names no cues of the album, so this name has to come from the database.
    // Generating the catalogue again with the same arguments gives the name to compare with.
    EXPECT_EQ(cart.GetCues()[1].name.ToUTF8(), GenerateCatalogue(12, 4).cues[0].name);
    EXPECT_TRUE(cart.ContainsLib(2));
    // The bundle's "libid" of 3 is ignored: only an album puts a library into the cart.
    EXPECT_FALSE(cart.ContainsLib(3));
    EXPECT_TRUE(cart.ContainsCue(5));
    EXPECT_FALSE(cart.ContainsCue(2));

    // An album of a library the database does not know: its entry alone.
    ASSERT_TRUE(cart.SetCartContents(R"([{"product":{"type":"album","name":"Elsewhere","libid":99}}])"));
    EXPECT_TRUE(cart.ContainsLib(99));
    // Allows either outcome, false or true with an empty list; what matters is that an unknown
    // library yields no cues.
    EXPECT_FALSE(cart.GetCueIDs(ids) && !ids.empty());

    // A bundle alone counts but adds nothing; invalid JSON after a valid cart empties it.
    ASSERT_TRUE(cart.SetCartContents(R"([{"product":{"type":"bundle","name":"Deal"}}])"));
    EXPECT_TRUE(cart.GetCueIDs(ids));
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(cart.SetCartContents(R"([{"product":{"type":"single","name":"Lone","cueid":9}}])"));
    EXPECT_FALSE(cart.SetCartContents("[{"));
    EXPECT_FALSE(cart.ContainsCue(9));
    EXPECT_EQ(cart.GetNumItems(), 0u);
    // A null text leaves the cart alone.
    ASSERT_TRUE(cart.SetCartContents(R"([{"product":{"type":"single","name":"Lone","cueid":9}}])"));
    // This returns false just like the invalid text above, but the contents survive. The return
    // value alone does not tell a caller whether the old cart is still there.
    EXPECT_FALSE(cart.SetCartContents(nullptr));
    EXPECT_TRUE(cart.ContainsCue(9));
}

TEST_F(StoreCatalogueTest, StoreButtonsFollowTheCuesRecord)
{
    struct Case {
        long cue;
        const char* addText;
        bool addEnabled;
        const char* purchaseText;
        const char* actionText;
        bool actionEnabled;
        eTempestoAction action;
    };
    // The cart has to be filled before the table is run, since the "In Cart" text for cue 7 comes
    // from it and not from the cue's record.
    Account()->SaveCartContents(R"([{"product":{"type":"single","name":"x","cueid":7}}])");
    const Case cases[] = {
        // Not a store cue.
        {0, "Add to Cart", false, "Add to Cart", "Insert Clip", false, kTempestoActionNone},
        // Owned, licence "S": can be upgraded, inserted.
        {5, "Upgrade License", true, "Owned", "Insert Clip", true, kTempestoActionInsert},
        // Owned with the widest licence in lower case: no upgrade.
        {6, "Upgrade License", false, "Owned", "Insert Clip", true, kTempestoActionInsert},
        // In the cart.
        {7, "Add to Cart", true, "In Cart", "Insert Clip", false, kTempestoActionNone},
        // A store cue not owned.
        {8, "Add to Cart", true, "Add to Cart", "Insert Clip", false, kTempestoActionNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        // Id 0 stands for a cue that was never loaded: a default SCueInfo is passed instead of
        // asking the database, where the lookup in Cue would fail.
        const SCueInfo cue = c.cue > 0 ? Cue(c.cue) : SCueInfo();
        SString text;
        SString tooltip;
        bool enabled = false;
        Account()->GetAddUpgradeButtonState(cue, text, tooltip, enabled);
        EXPECT_EQ(text.ToUTF8(), c.addText);
        EXPECT_EQ(enabled, c.addEnabled);
        Account()->GetPurchaseButtonState(cue, text, enabled);
        EXPECT_EQ(text.ToUTF8(), c.purchaseText);
        // Starts as insert so that the rows expecting no action prove that the call writes the
        // value even when the button is disabled.
        eTempestoAction action = kTempestoActionInsert;
        Account()->GetStoreActionButtonState(cue, text, enabled, action, tooltip);
        EXPECT_EQ(text.ToUTF8(), c.actionText);
        EXPECT_EQ(enabled, c.actionEnabled);
        EXPECT_EQ(action, c.action);
    }

    // With a plug-in host attached an owned cue is sent; a Studio host only while it runs.
    const SCueInfo owned = Cue(5);
    // The running state counts only for the Studio host: Premiere Pro gets "Send" although it is
    // not running, and with no plug-in the running flag changes nothing.
    const struct {
        ePlugInType type;
        bool running;
        const char* text;
        eTempestoAction action;
    } hosts[] = {
        {kPlugInPremierePro, false, "Send", kTempestoActionSend},
        {kPlugInStudio, true, "Send", kTempestoActionSend},
        {kPlugInStudio, false, "Insert Clip", kTempestoActionInsert},
        {kPlugInNone, true, "Insert Clip", kTempestoActionInsert},
    };
    for (const auto& host : hosts) {
        // Registered as the host for this round of the loop only; its destructor clears the
        // registration before the next one is made.
        TestPluginManager manager(host.type, host.running);
        SString text;
        SString tooltip;
        bool enabled = false;
        eTempestoAction action = kTempestoActionNone;
        Account()->GetStoreActionButtonState(owned, text, enabled, action, tooltip);
        EXPECT_EQ(text.ToUTF8(), host.text) << host.type;
        EXPECT_EQ(action, host.action) << host.type;
        // A cue that is not owned shows what the host would get, disabled.
        Account()->GetStoreActionButtonState(Cue(8), text, enabled, action, tooltip);
        EXPECT_EQ(text.ToUTF8(), host.text) << host.type;
        EXPECT_FALSE(enabled);
    }
}

TEST_F(StoreCatalogueTest, OwnedMusicReachesTheDatabaseAndAnUnchangedLicenceWritesNothing)
{
    EXPECT_FALSE(Account()->ProcessMusicLicenses("{broken"));
    // Entries that cannot be used do not fail the whole list: one has no cue id and one names cue
    // 4242, which the catalogue lacks, yet the call succeeds and cues 1 and 2 are written.
    ASSERT_TRUE(Account()->ProcessMusicLicenses(
        R"([{"cueid":1,"license":"S"},{"cueid":2,"license":"W"},{"license":"X"},{"cueid":4242,"license":"S"}])"));
    EXPECT_EQ(LicenceCode(1), "S");
    EXPECT_EQ(LicenceCode(2), "W");
    EXPECT_EQ(Cue(1).GetLicenseCode(), u"S");

    // Both licences sent next are already stored: cue 1 got "S" from the call above and cue 5 from
    // SetUp. Any commit by the library manager would change this number, even one that writes the
    // same values again.
    const long before = DataVersion();
    ASSERT_TRUE(Account()->ProcessMusicLicenses(R"([{"cueid":1,"license":"S"},{"cueid":5,"license":"S"}])"));
    EXPECT_EQ(DataVersion(), before);
    ASSERT_TRUE(Account()->ProcessMusicLicenses(R"([{"cueid":5,"license":"T"}])"));
    // The counterpart of the check above: a real change, cue 5 from "S" to "T", does move the
    // number, which shows that the watch notices the manager's writes.
    EXPECT_NE(DataVersion(), before);
    EXPECT_EQ(LicenceCode(5), "T");
}

// ---------------------------------------------------------------------------------------------------------
// Purchased items

TEST_F(StoreAccountTest, PurchasedLinksKeepCueOrLibraryIds)
{
    // Three forms of link: a path alone, which is completed to a secure link, a full http address,
    // which becomes https, and an https one. The last entry has both ids, and there the cue id
    // wins and the library id is dropped.
    SJSONParser parser(R"([
        {"name":"Night Drive","url":"/store/tnr/item/ab12","cueid":77},
        {"name":"Library 3","url":"http://elsewhere.example/store/tnr/item/lib3","libid":3},
        {"name":"Both","url":"https://store.example/x/cd34","cueid":78,"libid":4}])");
    Account()->SavePurchasedLinks(parser);
    const auto& items = Account()->GetPendingInstalls();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(Account()->HasPendingInstalls());
    EXPECT_EQ(items[0].m_cueId, 77);
    EXPECT_EQ(items[0].m_libId, 0);
    EXPECT_EQ(items[0].m_itemUrl, SLocation::BuildSecureLink(u"/store/tnr/item/ab12"));
    EXPECT_EQ(items[1].m_cueId, 0);
    EXPECT_EQ(items[1].m_libId, 3);
    EXPECT_EQ(items[1].m_itemUrl, u"https://elsewhere.example/store/tnr/item/lib3");
    EXPECT_EQ(items[2].m_cueId, 78);
    EXPECT_EQ(items[2].m_libId, 0);

    // Removal codes: the part after the last "/", or the whole link.
    EXPECT_EQ(items[0].GetRemovalCode(), u"ab12");
    EXPECT_EQ(items[2].GetRemovalCode(), u"cd34");
    EXPECT_EQ(SPurchaseItemInfo::SubStringAfterSeparator(u"nolink", u'/'), u"nolink");
    EXPECT_EQ(SPurchaseItemInfo::SubStringAfterSeparator(u"", u'/'), u"");
    // A separator at the very end leaves nothing after it, so the result is empty; only a text
    // without any separator comes back whole.
    EXPECT_EQ(SPurchaseItemInfo::SubStringAfterSeparator(u"a/", u'/'), u"");

    SJSONParser empty("[]");
    // Saving replaces the list and does not append to it, so an empty answer from the store clears
    // the three items.
    Account()->SavePurchasedLinks(empty);
    EXPECT_TRUE(Account()->GetPendingInstalls().empty());
    EXPECT_FALSE(Account()->HasPendingInstalls());
}

TEST_F(StoreAccountTest, ADownloadLinkSeenBeforeResetsTheCurrentItem)
{
    SJSONParser parser(R"([{"name":"A","url":"/i/a","cueid":1},{"name":"B","url":"/i/b","cueid":2}])");
    Account()->SavePurchasedLinks(parser);
    SJSONParser status(R"({"url":"/dl/pack-a.ovdl"})");
    // The current index has to be set first, because SaveDownloadInfo takes no index and stores
    // the link in the current item.
    Account()->SetCurrentDownload(0);
    Account()->SaveDownloadInfo(status);
    SString link;
    ASSERT_TRUE(Account()->GetCurrentDownload(link));
    EXPECT_EQ(link, SLocation::BuildSecureLink(u"/dl/pack-a.ovdl"));
    SPurchaseItemInfo item;
    ASSERT_TRUE(Account()->GetItemInfo(item));
    EXPECT_EQ(item.GetFileName(), u"pack-a.ovdl");

    // The second item names the same package: it is not downloaded twice.
    Account()->SetCurrentDownload(1);
    Account()->SaveDownloadInfo(status);
    // The call still succeeds for the reset item: its fields are blanked but it keeps its place,
    // so the indexes of the other items do not shift and the list still counts two below.
    ASSERT_TRUE(Account()->GetItemInfo(item));
    EXPECT_EQ(item.m_cueId, 0);
    EXPECT_TRUE(item.m_itemUrl.IsEmpty());

    // One past the last of the two items. The getters then return false, and the link left over
    // from the earlier call is emptied and not kept.
    Account()->SetCurrentDownload(2);
    EXPECT_FALSE(Account()->GetCurrentDownload(link));
    EXPECT_TRUE(link.IsEmpty());
    EXPECT_FALSE(Account()->GetItemInfo(item));

    // One item on its own is taken only while the list is empty.
    Account()->SaveItemInfo(u"https://s/i/c", u"C", 3, 0);
    // The list still has its two items, so the third was not taken. The current index, which stood
    // at 2, is back at 0 all the same.
    EXPECT_EQ(Account()->GetPendingInstalls().size(), 2u);
    EXPECT_EQ(Account()->GetCurrentDownloadIndex(), 0u);
    Account()->ClearPendingInstalls();
    Account()->SaveItemInfo(u"https://s/i/c", u"C", 3, 0);
    ASSERT_EQ(Account()->GetPendingInstalls().size(), 1u);
    EXPECT_EQ(Account()->GetPendingInstalls()[0].m_cueId, 3);
}

// Over the starter library installed as on a first start: every cue fully at hand.
class StoreStarterLibraryTest : public StoreAccountTest {
protected:
    // The steps follow a first start and depend on each other: the folders and the volume list are
    // set before the manager initializes, the catalogue is put in place before the database opens,
    // and the library is installed once it is open.
    void SetUp() override
    {
        StoreAccountTest::SetUp();
        UseDataFolders(m_Dir.path() / "common");
        SLibraryMgr* manager = SLibraryMgr::Get();
        manager->SetVolumeList(std::make_shared<FakeVolumes>());
        const fs::path shipped = fs::path(TF_BINARY_DIR) / "bin" / SStarterLibrary::kFolderName;
        ASSERT_TRUE(SLibraryMgr::ProvideStarterCatalogue(Folder(shipped)));
        ASSERT_TRUE(manager->Initialize());
        ASSERT_TRUE(manager->InstallStarterLibrary(Folder(shipped), nullptr));
    }
    void TearDown() override
    {
        SLibraryMgr::Destroy();
        StoreAccountTest::TearDown();
    }
    ScopedTempDir m_Dir;
};

TEST_F(StoreStarterLibraryTest, InstalledItemsAreDroppedFromThePendingList)
{
    const long installedCue = SStarterLibrary::Cues().front().id;
    const long library = SStarterLibrary::Library().id;
    SCueInfo cue;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(installedCue, cue));
    // The premise of the test: if the cue were not fully installed, the filter would rightly keep
    // it and the list expected below would be wrong.
    ASSERT_TRUE(cue.IsFullyInstalled());
    // One entry for each case: "a" is an installed cue, "b" an unknown cue, "c" the installed
    // library, "d" an unknown library, and "e" has no id at all. Only "a" and "c" can be shown to
    // be installed, so the other three stay, in their order.
    const std::string links = "[{\"name\":\"a\",\"url\":\"/i/1\",\"cueid\":" + std::to_string(installedCue) +
                              "},{\"name\":\"b\",\"url\":\"/i/2\",\"cueid\":987654},"
                              "{\"name\":\"c\",\"url\":\"/i/3\",\"libid\":" +
                              std::to_string(library) +
                              "},{\"name\":\"d\",\"url\":\"/i/4\",\"libid\":4321},"
                              "{\"name\":\"e\",\"url\":\"/i/5\"}]";
    SJSONParser parser(links.c_str());
    Account()->SavePurchasedLinks(parser);
    // The result tells whether anything is left to install, not whether something was dropped:
    // true here with three items left, false below where the only item is dropped.
    EXPECT_TRUE(Account()->FilterInstalledItems());
    std::vector<std::string> left;
    for (const SPurchaseItemInfo& item : Account()->GetPendingInstalls())
        left.push_back(item.m_name.ToUTF8());
    EXPECT_EQ(left, (std::vector<std::string>{"b", "d", "e"}));

    SJSONParser installed(
        ("[{\"name\":\"a\",\"url\":\"/i/1\",\"cueid\":" + std::to_string(installedCue) + "}]").c_str());
    Account()->SavePurchasedLinks(installed);
    EXPECT_FALSE(Account()->FilterInstalledItems());
    EXPECT_FALSE(Account()->HasPendingInstalls());
}

} // namespace
