// Update runs against the HTTPS peer, with the update list dialog driven through
// the modal-dialog hook (no window): files handed over are asked about before
// anything is installed, a pack's run installs what the pack added, the local
// store keeps its Failed and item records for the next start, the pending list
// leaves the store alone, the check dates move only after a fetched list, the
// weekly check fetches on a worker, and resuming background work restarts what a
// background list left behind.
#include "REVOCryptoBase.h"
#include "SBackgroundUpdater.h"
#include "SDateTime.h"
#include "SDownloadMonitor.h"
#include "SJSONParser.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SUpdateDlg.h"
#include "StoreTestSupport.h"
#include "WUpdateDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

namespace fs = std::filesystem;
using tf::test::ReadFileBytes;
using tf::test::Sha256Hex;
using tf::test::SignatureOf;
using tf::test::UpdateList;
using tf::test::WriteFileBytes;

class UpdateRunsLibraryCounter : public SMessageListener {
public:
    int changes = 0;

protected:
    bool OnLibrariesChanged(const SBitFlags&) override
    {
        ++changes;
        return true;
    }
};

class UpdateRunsTest : public tf::test::StorePeerTestBase {
protected:
    // What the person at the update list dialog does once its list is loaded.
    enum class Action { Update, Later };

    void SetUp() override
    {
        StorePeerTestBase::SetUp();
        SUpdateMgr::Get()->SetMessageReporter(&m_Messages);
        SHostNames hosts = SLocation::GetHostNames();
        hosts.backendDownload = SString::FromUTF8("127.0.0.1:" + std::to_string(m_Peer.Port()));
        SLocation::SetHostNames(hosts);
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String&) {
            if (auto* dialog = dynamic_cast<WUpdateDlg*>(&content))
                return Drive(*dialog);
            // A message box: its text is kept, the answer is the test's.
            if (auto* message = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Boxes.push_back(message->getText().toStdString());
            // What the update dialog behind it shows meanwhile.
            if (m_pDialog != nullptr) {
                auto* progress = dynamic_cast<juce::Label*>(m_pDialog->findChildWithID("progress"));
                auto* bar = m_pDialog->findChildWithID("bar");
                m_Behind.push_back((progress != nullptr ? progress->getText().toStdString() : "?") + "|" +
                                   (bar != nullptr && bar->isVisible() ? "bar" : "no bar"));
            }
            return m_BoxAnswer;
        });
    }
    void TearDown() override
    {
        Mgr()->CancelAutomaticCheck();
        SModalDialog::SetResponder({});
        SMessageDialog::Destroy();
        SBackgroundUpdater::Destroy();
        SDownloadMonitor::Destroy();
        StorePeerTestBase::TearDown();
    }

    int Drive(WUpdateDlg& dialog)
    {
        ++m_Dialogs;
        m_Shown.clear();
        m_pDialog = &dialog;
        if (m_BeforeLoad)
            m_BeforeLoad();
        dialog.OnTimer();
        for (const SUpdateInfo& record : dialog.GetUpdates())
            m_Shown.push_back(record.GetMessageTitle().ToUTF8());
        if (m_DuringRun)
            m_DuringRun();
        if (!dialog.HasEnded() && m_Action == Action::Update)
            dialog.OnOK();
        if (!dialog.HasEnded())
            dialog.OnCancel();
        m_pDialog = nullptr;
        return dialog.GetResult();
    }

    static SUpdateMgr* Mgr() { return SUpdateMgr::Get(); }
    fs::path News() const { return m_Home.FolderPath(kFolderNews); }
    fs::path Packs() const { return m_Home.FolderPath(kFolderUpdatePacks); }
    fs::path Store() const { return Packs() / "Master Updates.kxml"; }
    fs::path Drop() const
    {
        const fs::path drop = m_Home.path() / "Drop";
        fs::create_directories(drop);
        return drop;
    }
    static SFileSpec Spec(const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }

    // A record of a pack's list: a News file with its digest.
    static std::string PackRecord(const std::string& name, const std::string& bytes)
    {
        return "<Update name=\"" + name + "\"><File location=\"News\" mode=\"Install\" type=\"BIN\">" + name +
               "</File><Source local=\"True\" sha256=\"" + Sha256Hex(bytes) + "\">" + name + "</Source></Update>";
    }
    // A signed pack of the files (name -> bytes) at the path.
    fs::path PutPack(const fs::path& path, const std::map<std::string, std::string>& files, bool sign = true) const
    {
        std::vector<std::string> records;
        std::vector<tf::test::ZipEntry> entries;
        for (const auto& [name, bytes] : files) {
            records.push_back(PackRecord(name, bytes));
            entries.push_back({name, bytes});
        }
        entries.insert(entries.begin(), {"updatesystem.xml", UpdateList(records)});
        const std::string pack = tf::test::ZipArchiveBytes(m_Home.path(), entries);
        WriteFileBytes(path, pack);
        if (sign)
            WriteFileBytes(path.string() + ".sig", SignatureOf(pack));
        return path;
    }
    void WriteStore(const std::string& text) const { WriteStoreAt(Store(), text); }
    static void WriteStoreAt(const fs::path& file, const std::string& text)
    {
        REVOCryptoBase store;
        ASSERT_TRUE(
            store.ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
        const SFileSpec spec = Spec(file);
        ASSERT_TRUE(store.Save(&spec, false));
    }
    // The server's list archive (signed) with the records.
    void Publish(const std::vector<std::string>& records) const
    {
        const std::string archive =
            tf::test::ZipArchiveBytes(m_Home.path(), {{"updatesystem.xml", UpdateList(records)}});
        m_Peer.Put("updatesystem5.zip", archive);
        m_Peer.Put("updatesystem5.zip.sig", SignatureOf(archive));
    }
    static std::string NewsRecord()
    {
        return "<Update name=\"news\"><Message lang=\"en\" title=\"Peer news\">Hello</Message></Update>";
    }
    // The weekly check due now, with no check made before.
    static void CheckDue()
    {
        SUserPrefs::Get()->SetAutoUpdate(true);
        SUserPrefs::Get()->SetNextUpdateTime(0.0);
        SUserPrefs::Get()->SetLastUpdateTime(0.0);
    }
    static bool DatesMoved() { return SDateTime(SUserPrefs::Get()->GetLastUpdateTime()).IsValid(); }
    // Runs the message loop for a while, as the program does between events.
    static void RunLoopFor(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }
    // The names and statuses of the store's records, read from the file.
    std::map<std::string, std::string> StoreRecords() const
    {
        std::map<std::string, std::string> records;
        REVOCryptoBase store;
        const SFileSpec spec = Spec(Store());
        if (!fs::exists(Store()) || !store.Open(&spec))
            return records;
        store.Query(SString(u"/Updates/Update"));
        std::vector<xercesc::DOMNode*> nodes;
        store.GetQueryResults(nodes);
        for (xercesc::DOMNode* node : nodes) {
            SUpdateInfo record(&store, node);
            std::string name = record.GetAttributeString(SString(u"name")).ToUTF8();
            if (name.empty())
                name = record.GetValueString(SString(u"File")).ToUTF8();
            records[name] = record.GetAttributeString(SString(u"status")).ToUTF8();
        }
        if (store.Exists(SString(u"/Updates/ItemInfo/notify")))
            records["ItemInfo"] = "kept";
        return records;
    }

    Action m_Action = Action::Update;
    std::function<void()> m_BeforeLoad;
    std::function<void()> m_DuringRun;
    WUpdateDlg* m_pDialog = nullptr;
    int m_BoxAnswer = 1;
    int m_Dialogs = 0;
    std::vector<std::string> m_Boxes;
    std::vector<std::string> m_Behind;
    std::vector<std::string> m_Shown;
    // The calls the download monitor made to its window, where a test puts a recording one.
    std::vector<std::string> m_Window;
    tf::test::ScopedTestSigningKey m_Key;
};

// Files the run does not install are refused before any store is touched: other
// types (with the line the user sees on the terminal), unsigned packs, and packs the
// user declines when asked, by file and signer.
TEST_F(UpdateRunsTest, InstallFileRefusesBeforeTouchingAnyStore)
{
    struct Case {
        const char* file;
        const char* printed;
    };
    const Case cases[] = {
        {"x.zip", "Unrecognized filetype 'zip'\n"},
        {"README", "No filetype information for 'README'\n"},
        {"/nonexistent/Gone.ovup", "File not found '/nonexistent/Gone.ovup'\n"},
    };
    for (const Case& c : cases) {
        if (c.file[0] != '/')
            WriteFileBytes(Drop() / c.file, "bytes");
        testing::internal::CaptureStdout();
        const fs::path path = c.file[0] == '/' ? fs::path(c.file) : Drop() / c.file;
        EXPECT_FALSE(Mgr()->InstallFile(Spec(path), 0, nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
    PutPack(Drop() / "Unsigned.ovup", {{"a.txt", "a"}}, false);
    EXPECT_FALSE(Mgr()->InstallFile(Spec(Drop() / "Unsigned.ovup"), 0, nullptr));
    PutPack(Drop() / "Declined.ovup", {{"b.txt", "b"}});
    m_Messages.answer = false;
    EXPECT_FALSE(Mgr()->InstallFile(Spec(Drop() / "Declined.ovup"), 0, nullptr));

    ASSERT_EQ(m_Messages.messages.size(), 2u);
    EXPECT_EQ(m_Messages.messages[0], "UPDMGR_UNSIGNED_PACKAGE Unsigned.ovup");
    EXPECT_EQ(m_Messages.messages[1], "UPDMGR_CONFIRM_INSTALL Declined.ovup");
    EXPECT_EQ(m_Dialogs, 0);
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_TRUE(fs::is_empty(News()));
    EXPECT_EQ(Mgr()->GetMode(), kUpdateModeForeground);
}

// A pack handed over is installed in a run of its own: its list joins the store,
// the run reads the store again and installs what the pack added, the library hears
// of it once; meanwhile no other run starts and the pending list answers Later.
TEST_F(UpdateRunsTest, APackRunInstallsWhatThePackAddedAndLocksOutOtherRuns)
{
    const fs::path pack = PutPack(Drop() / "Strings.ovup", {{"one.txt", "first\n"}, {"two.txt", "second\n"}});
    PutPack(Drop() / "Other.ovup", {{"three.txt", "third\n"}});
    UpdateRunsLibraryCounter libraries;
    bool secondInstall = true;
    EUpdateChoice pending = EChoiceNone;
    m_DuringRun = [&] {
        secondInstall = Mgr()->InstallFile(Spec(Drop() / "Other.ovup"), 0, nullptr);
        pending = Mgr()->DisplayPendingList({}, nullptr);
    };
    EXPECT_TRUE(Mgr()->InstallFile(Spec(pack), 0, nullptr));
    SBroadcast::Get()->BroadcastAllWaiting();

    EXPECT_EQ(m_Dialogs, 1);
    // The question named the file; the pack's own record was all the dialog had at first.
    EXPECT_EQ(m_Messages.messages.front(), "UPDMGR_CONFIRM_INSTALL Strings.ovup");
    EXPECT_EQ(m_Shown, std::vector<std::string>{"Strings"});
    EXPECT_FALSE(secondInstall);
    EXPECT_EQ(pending, EChoiceLater);
    EXPECT_EQ(ReadFileBytes(News() / "one.txt"), "first\n");
    EXPECT_EQ(ReadFileBytes(News() / "two.txt"), "second\n");
    EXPECT_FALSE(fs::exists(News() / "three.txt"));
    EXPECT_EQ(libraries.changes, 1);
    // The file handed over stays where it was; the finished run leaves no store.
    EXPECT_TRUE(fs::exists(pack));
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_FALSE(SUpdateMgr::IsLocked());
    EXPECT_TRUE(m_Boxes.empty());
}

// A new install run adds to the store: the Failed record and the purchase's item
// record of an earlier run are still there afterwards, and the next start-up check
// installs the record once its file is right.
TEST_F(UpdateRunsTest, FailedAndItemRecordsSurviveANewRunAndAreRetriedAtStartUp)
{
    const std::string listed = "the listed bytes\n";
    WriteFileBytes(Drop() / "late.txt", "not yet the listed bytes\n");
    WriteStore(UpdateList(
        {"<Update name=\"late\" status=\"Failed\"><File location=\"News\" mode=\"Install\" "
         "type=\"BIN\">late.txt</File><Source local=\"True\" sha256=\"" +
             Sha256Hex(listed) + "\">late.txt</Source><LocalPath>" + Drop().string() + "/</LocalPath></Update>",
         "<ItemInfo><notify name=\"Brass\" UID=\"12\" LibID=\"3\">/store/item/12</notify></ItemInfo>"}));

    const fs::path pack = PutPack(Drop() / "Fresh.ovup", {{"fresh.txt", "fresh\n"}});
    EXPECT_FALSE(Mgr()->InstallFile(Spec(pack), 0, nullptr));
    EXPECT_EQ(ReadFileBytes(News() / "fresh.txt"), "fresh\n");
    EXPECT_FALSE(fs::exists(News() / "late.txt"));
    auto records = StoreRecords();
    EXPECT_EQ(records["late"], "Failed");
    EXPECT_EQ(records["ItemInfo"], "kept");
    EXPECT_EQ(records["fresh.txt"], "Success");
    // The run's failure was reported with its first error text.
    ASSERT_FALSE(m_Boxes.empty());

    WriteFileBytes(Drop() / "late.txt", listed);
    m_Dialogs = 0;
    EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
    EXPECT_EQ(m_Dialogs, 1);
    EXPECT_EQ(ReadFileBytes(News() / "late.txt"), listed);
    // The item record still asks for the store to hear of the install (which
    // fails here, with no store session), so the store stays for that.
    records = StoreRecords();
    EXPECT_EQ(records["late"], "Success");
    EXPECT_EQ(records["ItemInfo"], "kept");
    EXPECT_EQ(Mgr()->GetMode(), kUpdateModeForeground);
}

// Packs left in the update-packs folder become records at start-up, and wait for
// the user's Update.
TEST_F(UpdateRunsTest, PacksFoundAtStartUpWaitForTheUpdateButton)
{
    PutPack(Packs() / "Left.ovup", {{"left.txt", "left\n"}});
    m_Action = Action::Later;
    for (int start = 1; start <= 2; ++start) {
        EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
        EXPECT_EQ(m_Dialogs, start);
        EXPECT_EQ(m_Shown, std::vector<std::string>{"Left"});
        EXPECT_FALSE(fs::exists(News() / "left.txt"));
    }

    m_Action = Action::Update;
    EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
    EXPECT_EQ(ReadFileBytes(News() / "left.txt"), "left\n");
}

// A checkout of three items: the first one's package fails its signature check,
// the store cannot build the second, the third installs. Each item is tried once,
// in its own run, and each failure is told once, as its own, while the third
// installs and is reported "completed" (the others are not). The failed items stay
// for the next starts, which try each once a start, and after a few tries give it
// up, say so, and let the store go.
TEST_F(UpdateRunsTest, EachPurchaseOfACheckoutIsTriedOnceAndItsFailureToldOnceAsItsOwn)
{
    const auto pack = [this](const std::string& name, const std::string& bytes) {
        return tf::test::ZipArchiveBytes(m_Home.path(),
                                         {{"updatesystem.xml", UpdateList({PackRecord(name, bytes)})}, {name, bytes}});
    };
    const std::string one = pack("bought-one.txt", "one\n");
    const std::string three = pack("bought-three.txt", "three\n");
    m_Peer.Put("dl/one.ovup", one);
    m_Peer.Put("dl/one.ovup.sig", SignatureOf(three)); // a signature of other bytes
    m_Peer.Put("dl/three.ovup", three);
    m_Peer.Put("dl/three.ovup.sig", SignatureOf(three));
    const auto built = [this](const std::string& tag) {
        return tf::test::StorePageHtml(
            {{"ov-resp", R"({"req":"ovdl","status":"success"})"},
             {"ov-ovdl", R"({"dlstatus":{"status":"built","url":")" + StoreUrl("/dl/" + tag + ".ovup") + R"("}})"}});
    };
    // The build pages, in the order the items are built: the first and the third
    // are built, every other build (the second item's, also when it is tried
    // again) fails.
    PutPage("item", built("one"), 1);
    PutPage("item",
            tf::test::StorePageHtml({{"ov-resp", R"({"req":"ovdl","status":"success"})"},
                                     {"ov-ovdl", R"({"dlstatus":{"status":"failed","content":"no stock two"}})"}}));
    PutPage("item", built("three"), 3);
    PutPage("completedInstall",
            tf::test::StorePageHtml({{"ov-resp", R"({"req":"completedInstall","status":"success"})"}}));
    const auto requests = [this](const std::string& part) {
        const std::vector<std::string> lines = m_Peer.Requests();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // Each run installs at once and, having failed, is closed by the user.
    m_Action = Action::Later;

    SJSONParser links((R"([{"name":"One","url":")" + StoreUrl("/store/tnr/item/one") + R"(","cueid":11},)" +
                       R"({"name":"Two","url":")" + StoreUrl("/store/tnr/item/two") + R"(","cueid":12},)" +
                       R"({"name":"Three","url":")" + StoreUrl("/store/tnr/item/three") + R"(","cueid":13}])")
                          .c_str());
    SAccountMgr::Get()->SavePurchasedLinks(links);
    SAccountMgr::Get()->GetNewPurchases();
    EXPECT_EQ(m_Dialogs, 3);
    EXPECT_EQ(ReadFileBytes(News() / "bought-three.txt"), "three\n");
    EXPECT_FALSE(fs::exists(News() / "bought-one.txt"));
    EXPECT_EQ(requests("/completedInstall/three/"), 1);
    EXPECT_EQ(requests("/completedInstall/one/"), 0);
    EXPECT_EQ(requests("/completedInstall/two/"), 0);
    // Each built once, the refused package fetched once.
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/item/one"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/item/two"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/item/three"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/dl/one.ovup.sig"), 1);
    // Each failure told once, in its own run: the first item's, then the second's.
    ASSERT_EQ(m_Boxes.size(), 2u) << ::testing::PrintToString(m_Boxes);
    EXPECT_NE(m_Boxes[0].find("one.ovup does not carry a valid signature"), std::string::npos) << m_Boxes[0];
    EXPECT_NE(m_Boxes[1].find("no stock two"), std::string::npos) << m_Boxes[1];
    EXPECT_TRUE(m_Messages.messages.empty());
    EXPECT_TRUE(fs::exists(Store()));

    // The next start tries each failed item once more, the one after a third time, and the one after that gives
    // both up, telling the user of each.
    m_Boxes.clear();
    EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
    EXPECT_EQ(m_Peer.RequestsFor("/dl/one.ovup.sig"), 2);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/item/two"), 2);
    EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
    EXPECT_EQ(m_Peer.RequestsFor("/dl/one.ovup.sig"), 3);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/item/two"), 3);
    EXPECT_TRUE(m_Messages.messages.empty());
    EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
    EXPECT_EQ(m_Peer.RequestsFor("/dl/one.ovup.sig"), 3);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/item/two"), 3);
    ASSERT_EQ(m_Messages.messages.size(), 2u) << ::testing::PrintToString(m_Messages.messages);
    for (const std::string& message : m_Messages.messages)
        EXPECT_EQ(message.rfind("UPDMGR_UPDATE_GIVEN_UP ", 0), 0u) << message;
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_EQ(requests("/completedInstall/"), 1);
}

// A check of the server's list fetches the list once, however many passes its run
// makes; a pack the list names leaves its records in the store for the next start,
// whose clean-up removes the pack's work folder with them.
TEST_F(UpdateRunsTest, TheServersListIsFetchedOnceAndAListedPacksWorkFolderGoes)
{
    const std::string gift = tf::test::ZipArchiveBytes(
        m_Home.path(), {{"updatesystem.xml", UpdateList({PackRecord("gift.txt", "gift\n")})}, {"gift.txt", "gift\n"}});
    m_Peer.Put("packs/Gift.ovup", gift);
    std::vector<std::string> records;
    for (const char* name : {"first", "second", "third"})
        records.push_back(std::string("<Update name=\"") + name + "\"><Message lang=\"en\" title=\"" + name +
                          "\">news</Message></Update>");
    records.push_back("<Update name=\"gift\"><File location=\"UpdatePackages\" mode=\"Install\" "
                      "type=\"OVUP\">Gift.ovup</File><Source sha256=\"" +
                      Sha256Hex(gift) + "\">" + StoreUrl("/packs/Gift.ovup") + "</Source></Update>");
    Publish(records);

    EXPECT_TRUE(Mgr()->PerformUpdate(nullptr));
    EXPECT_EQ(m_Dialogs, 1);
    EXPECT_EQ(m_Peer.RequestsFor("/updatesystem5.zip"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/packs/Gift.ovup"), 1);
    EXPECT_EQ(StoreRecords()["gift.txt"], "Ready");
    EXPECT_TRUE(fs::is_directory(Packs() / "Gift_Ex"));

    EXPECT_TRUE(Mgr()->StartupUpdateCheck(true, nullptr));
    EXPECT_EQ(ReadFileBytes(News() / "gift.txt"), "gift\n");
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_FALSE(fs::exists(Packs() / "Gift_Ex"));
    EXPECT_TRUE(m_Boxes.empty());
}

// The pending purchases are shown from a list of their own: the store's records
// stay as they were, and the list is gone afterwards.
TEST_F(UpdateRunsTest, ThePendingListLeavesTheStoreAlone)
{
    const std::string store =
        UpdateList({"<Update name=\"waiting\"><Message lang=\"en\" title=\"Waiting\">later</Message></Update>"});
    WriteStore(store);
    const std::string before = ReadFileBytes(Store());
    SPurchaseItemInfo item;
    item.m_name = SString(u"Brass Fanfares");
    item.m_itemUrl = SString(u"/store/item/7");
    EXPECT_EQ(Mgr()->DisplayPendingList({item}, nullptr), EChoiceUpdate);
    EXPECT_EQ(m_Shown, std::vector<std::string>{"Brass Fanfares"});
    EXPECT_EQ(ReadFileBytes(Store()), before);
    EXPECT_FALSE(fs::exists(Packs() / "Pending Downloads.kxml"));
}

// The weekly check: off or not due does nothing; a list that was not fetched moves
// neither date; a fetched list moves both, and one with updates shows them.
TEST_F(UpdateRunsTest, CheckDatesMoveOnlyAfterAFetchedList)
{
    SUserPrefs* prefs = SUserPrefs::Get();
    SDateTime now;
    now.SetCurrentDateTime();
    SDateTime future(now);
    future.AddWeek();
    const double past = now.GetDateTimeNative() - 30.0;
    struct Case {
        const char* what;
        bool automatic;
        double next;
        int published; // -1 nothing, else the number of records
        bool moved;
        int dialogs;
    };
    const Case cases[] = {
        {"automatic updates off", false, 0.0, 0, false, 0},
        {"next check ahead", true, future.GetDateTimeNative(), 0, false, 0},
        {"no list at the server", true, past, -1, false, 0},
        {"an empty list", true, past, 0, true, 0},
        {"a list with news", true, 0.0, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Peer.Remove("updatesystem5.zip");
        if (c.published == 0)
            Publish({});
        else if (c.published > 0)
            Publish({NewsRecord()});
        prefs->SetAutoUpdate(c.automatic);
        prefs->SetNextUpdateTime(c.next);
        prefs->SetLastUpdateTime(0.0);
        m_Dialogs = 0;
        m_Action = Action::Later;
        const bool due = c.automatic && (c.next == 0.0 || c.next == past);
        EXPECT_EQ(Mgr()->PerformUpdateIfRequired(nullptr), due);
        ASSERT_TRUE(WaitFor([] { return !Mgr()->IsAutomaticCheckRunning(); }));
        EXPECT_EQ(m_Dialogs, c.dialogs);
        const SDateTime last(prefs->GetLastUpdateTime());
        const SDateTime next(prefs->GetNextUpdateTime());
        EXPECT_EQ(last.IsValid(), c.moved);
        if (c.moved) {
            EXPECT_NEAR(next.GetDateTimeNative() - last.GetDateTimeNative(), 7.0, 1e-6);
        } else {
            EXPECT_NEAR(prefs->GetNextUpdateTime(), c.next, 1e-6);
        }
        if (c.dialogs > 0) {
            EXPECT_EQ(m_Shown, std::vector<std::string>{"Peer news"});
        }
    }
}

// The weekly check fetches on a worker: the call returns while the server is still
// silent, the message loop runs on meanwhile, and the list found later opens the
// update dialog on the message thread.
TEST_F(UpdateRunsTest, TheWeeklyCheckReturnsAtOnceAndItsListArrivesLater)
{
    Publish({NewsRecord()});
    CheckDue();
    m_Action = Action::Later;
    m_Peer.Hold("updatesystem5.zip.sig");
    EXPECT_TRUE(Mgr()->PerformUpdateIfRequired(nullptr));
    EXPECT_TRUE(Mgr()->IsAutomaticCheckRunning());
    // A second start of the check while one runs starts nothing.
    EXPECT_FALSE(Mgr()->PerformUpdateIfRequired(nullptr));
    RunLoopFor(300);
    EXPECT_EQ(m_Peer.RequestsFor("/updatesystem5.zip.sig"), 0);
    EXPECT_TRUE(Mgr()->IsAutomaticCheckRunning());
    EXPECT_EQ(m_Dialogs, 0);
    EXPECT_FALSE(DatesMoved());

    m_Peer.Release("updatesystem5.zip.sig");
    ASSERT_TRUE(WaitFor([] { return !Mgr()->IsAutomaticCheckRunning(); }));
    EXPECT_EQ(m_Dialogs, 1);
    EXPECT_EQ(m_Shown, std::vector<std::string>{"Peer news"});
    EXPECT_TRUE(DatesMoved());
    // The worker's list is gone with the check.
    EXPECT_FALSE(fs::exists(m_Home.FolderPath(kFolderCommonData) / "Update List" / "updatesystem.xml"));
}

// Cancelling stops the fetch while the server is still silent: nothing arrives
// afterwards and the dates stay, so the next start checks again.
TEST_F(UpdateRunsTest, CancellingTheWeeklyCheckStopsItsFetchAndLeavesTheDates)
{
    Publish({NewsRecord()});
    CheckDue();
    m_Peer.Hold("updatesystem5.zip.sig");
    ASSERT_TRUE(Mgr()->PerformUpdateIfRequired(nullptr));
    RunLoopFor(200);
    Mgr()->CancelAutomaticCheck();
    EXPECT_FALSE(Mgr()->IsAutomaticCheckRunning());
    // The worker ended before the server answered.
    EXPECT_EQ(m_Peer.RequestsFor("/updatesystem5.zip.sig"), 0);

    m_Peer.Release("updatesystem5.zip.sig");
    RunLoopFor(500);
    EXPECT_EQ(m_Dialogs, 0);
    EXPECT_FALSE(DatesMoved());
    EXPECT_EQ(m_Peer.RequestsFor("/updatesystem5.zip"), 0);
    // The next check goes ahead.
    m_Action = Action::Later;
    EXPECT_TRUE(Mgr()->PerformUpdateIfRequired(nullptr));
    ASSERT_TRUE(WaitFor([] { return !Mgr()->IsAutomaticCheckRunning(); }));
    EXPECT_EQ(m_Dialogs, 1);
}

// A list that arrives while an install run is under way waits for the run's end
// before its own run starts.
TEST_F(UpdateRunsTest, TheWeeklyChecksListWaitsForARunUnderWay)
{
    Publish({NewsRecord()});
    CheckDue();
    m_Action = Action::Later;
    const fs::path pack = PutPack(Drop() / "Strings.ovup", {{"one.txt", "first\n"}});
    int dialogsDuringRun = -1;
    bool pendingDuringRun = false;
    bool checkStarted = false;
    m_DuringRun = [&] {
        if (checkStarted)
            return;
        checkStarted = true;
        EXPECT_TRUE(Mgr()->PerformUpdateIfRequired(nullptr));
        EXPECT_TRUE(WaitFor([this] { return m_Peer.RequestsFor("/updatesystem5.zip") == 1; }));
        RunLoopFor(300);
        dialogsDuringRun = m_Dialogs;
        pendingDuringRun = Mgr()->IsAutomaticCheckRunning();
    };
    m_Action = Action::Update;
    EXPECT_TRUE(Mgr()->InstallFile(Spec(pack), 0, nullptr));
    EXPECT_EQ(dialogsDuringRun, 1);
    EXPECT_TRUE(pendingDuringRun);
    EXPECT_EQ(ReadFileBytes(News() / "one.txt"), "first\n");

    m_Action = Action::Later;
    ASSERT_TRUE(WaitFor([] { return !Mgr()->IsAutomaticCheckRunning(); }));
    EXPECT_EQ(m_Dialogs, 2);
    EXPECT_EQ(m_Shown, std::vector<std::string>{"Peer news"});
}

// Resuming background work restarts what a background list left behind: its pack
// is handed to the background updater again and the manager is back in the
// foreground; a list with nothing left goes; without one, queued packs are handed
// over again, but never while an install run holds the lock.
TEST_F(UpdateRunsTest, ResumingRestartsWhatABackgroundListLeftBehind)
{
    SDownloadMonitor::Get()->SetDialog(
        std::make_unique<tf::test::RecordingDownloadWindow>(SDownloadMonitor::Get(), &m_Window));
    const auto shown = [this] { return std::count(m_Window.begin(), m_Window.end(), "Show"); };
    const fs::path background = Packs() / "BG Updates.kxml";
    const auto backgroundList = [](const std::string& status) {
        std::string list = UpdateList({"<Update name=\"left\" status=\"" + status +
                                       "\"><Message lang=\"en\" title=\"Left\">left behind</Message></Update>"});
        list.replace(list.find("<Updates>"), 9, "<Updates packname=\"/packs/Brass Fanfares.ovup\">");
        return list;
    };

    // Work left: its pack waits to start again.
    WriteStoreAt(background, backgroundList("Ready"));
    EXPECT_FALSE(SBackgroundUpdater::Get()->ResumeUpdates());
    EXPECT_TRUE(SBackgroundUpdater::Get()->IsRunning());
    EXPECT_EQ(SBackgroundUpdater::Get()->GetCurrentFile().GetPath().ToUTF8(), "/packs/Brass Fanfares.ovup");
    SDownloadMonitor::Get()->OnPeriodicalAction();
    EXPECT_NE(std::find(m_Window.begin(), m_Window.end(), "Pack Brass Fanfares"), m_Window.end());
    EXPECT_TRUE(fs::exists(background));
    EXPECT_EQ(Mgr()->GetMode(), kUpdateModeForeground);
    EXPECT_EQ(Mgr()->GetStoreFile().GetFileName().ToUTF8(), "Master Updates.kxml");
    // Busy now: a second resume does nothing.
    EXPECT_FALSE(SBackgroundUpdater::Get()->ResumeUpdates());
    EXPECT_EQ(shown(), 0);

    // Nothing left: the list goes, and nothing is handed over.
    SBackgroundUpdater::Destroy();
    WriteStoreAt(background, backgroundList("Success"));
    EXPECT_FALSE(SBackgroundUpdater::Get()->ResumeUpdates());
    EXPECT_FALSE(SBackgroundUpdater::Get()->IsRunning());
    EXPECT_FALSE(fs::exists(background));
    EXPECT_EQ(Mgr()->GetMode(), kUpdateModeForeground);

    // Packs queued while a run held the lock wait for a resume after the run.
    SBackgroundUpdater::Destroy();
    const fs::path pack = PutPack(Drop() / "Strings.ovup", {{"one.txt", "first\n"}});
    bool queued = false;
    bool busyDuringRun = true;
    m_DuringRun = [&] {
        queued = SBackgroundUpdater::Get()->BackgroundInstallPack(Spec(Drop() / "Queued.ovup"));
        EXPECT_FALSE(SBackgroundUpdater::Get()->ResumeUpdates());
        busyDuringRun = SBackgroundUpdater::Get()->IsRunning();
    };
    EXPECT_TRUE(Mgr()->InstallFile(Spec(pack), 0, nullptr));
    EXPECT_TRUE(queued);
    EXPECT_FALSE(busyDuringRun);
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(SBackgroundUpdater::Get()->ResumeUpdates());
    EXPECT_TRUE(SBackgroundUpdater::Get()->IsRunning());
    EXPECT_EQ(shown(), 1);
}

// ---- The dialog ---------------------------------------------------------------------------------

class UpdateDlgTest : public UpdateRunsTest {
protected:
    // A record of a data file in the drop folder with the digest of listed.
    std::string LocalRecord(const std::string& name, const std::string& listed) const
    {
        return "<Update name=\"" + name + "\"><File location=\"News\" mode=\"Install\" type=\"BIN\">" + name +
               "</File><Source local=\"True\" sha256=\"" + Sha256Hex(listed) + "\">" + name + "</Source><LocalPath>" +
               Drop().string() + "/</LocalPath></Update>";
    }
    void ThreeLocalFiles() const
    {
        std::vector<std::string> records;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            WriteFileBytes(Drop() / name, std::string(name) + "\n");
            records.push_back(LocalRecord(name, std::string(name) + "\n"));
        }
        WriteStore(UpdateList(records));
    }
    static SUpdateDlg LocalDialog(bool startImmediately)
    {
        SUpdateDlg dialog(nullptr);
        dialog.SetCheckInternet(false);
        dialog.SetStartImmediately(startImmediately);
        return dialog;
    }
    int Placed() const
    {
        int count = 0;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            count += fs::exists(News() / name) ? 1 : 0;
        return count;
    }
};

// Asked to start immediately, the dialog installs without a click and closes itself
// by the cancel path, which clears the finished store.
TEST_F(UpdateDlgTest, StartImmediatelyInstallsWithoutAClickAndClosesItself)
{
    ThreeLocalFiles();
    m_Action = Action::Later; // a click would close the run unfinished
    SUpdateDlg dialog = LocalDialog(true);
    EXPECT_TRUE(dialog.Show(nullptr));
    EXPECT_EQ(dialog.GetUserChoice(), EChoiceStartImmediately);
    EXPECT_FALSE(dialog.FailedToConnect());
    EXPECT_EQ(Placed(), 3);
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_TRUE(m_Boxes.empty());
}

// Rows that fail fail the run; the message is the first error of the run.
TEST_F(UpdateDlgTest, FailedRowsFailTheRunWithTheFirstErrorText)
{
    WriteStore(UpdateList({"<Update name=\"first\"><instruction>Download</instruction><Source>" +
                               StoreUrl("/packs/First.ovup") + "</Source></Update>",
                           "<Update name=\"second\"><instruction>Download</instruction><Source>" +
                               StoreUrl("/packs/Second.ovup") + "</Source></Update>"}));
    std::vector<std::string> statuses;
    m_Action = Action::Later;
    m_DuringRun = [&] {
        m_pDialog->OnOK();
        for (int row = 0; row < m_pDialog->getNumRows(); ++row)
            statuses.push_back(m_pDialog->GetStatusText(row).toStdString());
    };
    SUpdateDlg dialog = LocalDialog(false);
    EXPECT_FALSE(dialog.Show(nullptr));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Failed", "Failed"}));
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_NE(m_Boxes[0].find("First.ovup"), std::string::npos) << m_Boxes[0];
    EXPECT_EQ(m_Boxes[0].find("Second.ovup"), std::string::npos) << m_Boxes[0];
    EXPECT_TRUE(Mgr()->GetUpdateFailed());
    // The failed work stays for the next start.
    EXPECT_TRUE(fs::exists(Store()));
}

// Cancel during an install asks first: Yes stops before the next update starts, No
// goes on installing.
TEST_F(UpdateDlgTest, CancellingDuringAnInstallAsksAndStops)
{
    struct Case {
        int answer;
        int placed;
        bool result;
    };
    for (const Case c : {Case{1, 0, false}, Case{0, 3, true}}) {
        SCOPED_TRACE(c.answer);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            fs::remove(News() / name);
        ThreeLocalFiles();
        m_Boxes.clear();
        m_BoxAnswer = c.answer;
        // The click arrives while the first update is under way.
        m_BeforeLoad = [this] { juce::MessageManager::callAsync([this] { m_pDialog->OnCancel(); }); };
        SUpdateDlg dialog = LocalDialog(true);
        EXPECT_EQ(dialog.Show(nullptr), c.result);
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_NE(m_Boxes[0].find("Stop installing?"), std::string::npos);
        EXPECT_EQ(Placed(), c.placed);
        Mgr()->CleanupUpdates(true);
    }
}

// The close box does nothing while the list loads; afterwards it closes by the
// cancel path.
TEST_F(UpdateDlgTest, TheCloseBoxIsIgnoredWhileTheListLoads)
{
    const std::string archive = tf::test::ZipArchiveBytes(
        m_Home.path(),
        {{"updatesystem.xml",
          UpdateList({"<Update name=\"news\"><Message lang=\"en\" title=\"Peer news\">Hello</Message></Update>"})}});
    m_Peer.Put("updatesystem5.zip", archive);
    m_Peer.Put("updatesystem5.zip.sig", SignatureOf(archive));
    bool busyAtClose = false;
    bool endedByLoadClose = true;
    m_BeforeLoad = [&] {
        juce::MessageManager::callAsync([&] {
            busyAtClose = m_pDialog->IsBusy();
            m_pDialog->OnSysCommandClose();
            endedByLoadClose = m_pDialog->HasEnded();
        });
    };
    bool endedAfter = false;
    m_DuringRun = [&] {
        m_pDialog->OnSysCommandClose();
        endedAfter = m_pDialog->HasEnded();
    };
    SUpdateDlg dialog(nullptr);
    EXPECT_FALSE(dialog.Show(nullptr));
    EXPECT_TRUE(busyAtClose);
    EXPECT_FALSE(endedByLoadClose);
    EXPECT_EQ(m_Shown, std::vector<std::string>{"Peer news"});
    EXPECT_TRUE(endedAfter);
    EXPECT_EQ(dialog.GetUserChoice(), EChoiceLater);
}

// A list that cannot be fetched: the fetch's progress has ended before the
// message says so (nothing behind it goes on saying that it downloads), and the
// dialog closes.
TEST_F(UpdateDlgTest, AListThatCannotBeFetchedEndsItsProgressBeforeItSaysSo)
{
    m_Peer.Remove("updatesystem5.zip");
    SUpdateDlg dialog(nullptr);
    EXPECT_FALSE(dialog.Show(nullptr));
    EXPECT_TRUE(dialog.FailedToConnect());
    EXPECT_EQ(m_Boxes, std::vector<std::string>{"The list of updates could not be fetched. Please check your internet "
                                                "connection and try again."});
    EXPECT_EQ(m_Behind, std::vector<std::string>{"|no bar"});
    EXPECT_EQ(dialog.GetUserChoice(), EChoiceLater);
}

// Transfers up to 1,048,576 bytes are told in KiB, larger ones in MiB; nothing is
// told while the total is unknown.
TEST_F(UpdateDlgTest, BytesAreToldInKiBUpToOneMiBAndInMiBAbove)
{
    struct Case {
        double total;
        double bytes;
        const char* text;
        long position;
    };
    const Case cases[] = {
        {1048576.0, 524288.0, "512 of 1024 KB", 50},
        {1048577.0, 524288.0, "0.50 of 1.00 MB", 49},
        {3.0 * 1048576.0, 1048576.0, "1.00 of 3.00 MB", 33},
        {2048.0, 2048.0, "2 of 2 KB", 100},
    };
    WUpdateDlg dialog;
    dialog.SetBytesTransferred(10.0);
    EXPECT_FALSE(dialog.IsBytesTextShown());
    for (const Case& c : cases) {
        dialog.SetBytesToTransfer(c.total);
        dialog.SetBytesTransferred(c.bytes);
        EXPECT_EQ(dialog.GetBytesText().toStdString(), c.text);
        EXPECT_EQ(dialog.GetCurrentValue(), c.position);
        EXPECT_TRUE(dialog.IsBytesTextShown());
    }
    dialog.Finish();
    EXPECT_FALSE(dialog.IsBytesTextShown());
}

} // namespace
