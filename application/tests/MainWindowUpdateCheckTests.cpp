// Tools > Library Update Check... of the main window against the HTTPS peer as the
// maker's update server: the update list dialog opens with the peer's updates.
#include "MainWindowTestSupport.h"
#include "OnlinePeer.h"
#include "REVODatabase.h"
#include "SAppInfo.h"
#include "SFileSignature.h"
#include "SLocation.h"
#include "SMainMenuModel.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SText.h"
#include "SUpdateMgr.h"
#include "WUpdateDlg.h"

#include "../../core/tests/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class MainWindowUpdateCheckOnScreen : public tf::test::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (IsSkipped())
            return;
        REVODatabase::InitializeXMLFramework();
        SLocation::Destroy();
        SUpdateMgr::Destroy();
        // The system's folders inside the test's home.
        SLocation::Get()->InitializeFolders();
        // The product the lists name, as start-up sets it.
        SAppInfo::Get()->SetTag(SString(u"TNR"));
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        m_Hosts = SLocation::GetHostNames();
        SHostNames hosts = m_Hosts;
        hosts.backendDownload = SString::FromUTF8("127.0.0.1:" + std::to_string(m_Peer.Port()));
        SLocation::SetHostNames(hosts);
        // The peer's lists are signed by a key of the test's own.
        ASSERT_TRUE(SFileSignature::GenerateKey(m_PrivateKey, m_PublicKey));
        SFileSignature::SetPublicKey(m_PublicKey);
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String& title) {
            if (auto* dialog = dynamic_cast<WUpdateDlg*>(&content)) {
                m_Titles.push_back(title.toStdString());
                dialog->OnTimer();
                for (const SUpdateInfo& record : dialog->GetUpdates())
                    m_Rows.push_back(record.GetMessageTitle().ToUTF8());
                if (!dialog->HasEnded())
                    dialog->OnCancel();
                return dialog->GetResult();
            }
            if (auto* text = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Messages.push_back(text->getText().toStdString());
            return 1;
        });
    }
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        SMessageDialog::Destroy();
        SUpdateMgr::Destroy();
        SFileSignature::ResetPublicKey();
        SLocation::SetHostNames(m_Hosts);
        SLocation::Destroy();
        REVODatabase::TerminateXMLFramework();
        MainWindowFixture::TearDown();
    }
    const char* ScreenshotPrefix() const override { return "MainWindowUpdateCheck_"; }

    // Publishes a signed list archive of the records at the update list's address.
    void Publish(const std::string& records)
    {
        const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Updates>\n" + records + "\n</Updates>\n";
        const std::string path = (m_Home.path() / "list.zip").string();
        ASSERT_TRUE(tf::test::MakeZip(path, {{"updatesystem.xml", list}}));
        const std::string archive = tf::test::ReadFileBytes(path);
        SFileSignature::Hasher hasher;
        hasher.Update(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
        const uint64_t length = hasher.GetLength();
        SFileSignature::Signature signature{};
        ASSERT_TRUE(SFileSignature::Sign(hasher.Final(), length, m_PrivateKey, signature));
        m_Peer.Put("updatesystem5.zip", archive);
        m_Peer.Put("updatesystem5.zip.sig",
                   std::string(reinterpret_cast<const char*>(signature.data()), signature.size()));
    }

    // Chooses an item of a menu of the menu bar as the menu does: its command, through the command manager.
    bool Choose(const juce::String& menuName, const juce::String& itemText)
    {
        SMainMenuModel* model = m_Window->GetMenuModel();
        const int index = model->getMenuBarNames().indexOf(menuName);
        if (index < 0)
            return false;
        const juce::PopupMenu menu = model->getMenuForIndex(index, menuName);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.text == itemText && item.commandManager != nullptr && item.isEnabled)
                return item.commandManager->invokeDirectly(item.itemID, false);
        }
        return false;
    }

    tf::test::OnlinePeer m_Peer;
    SHostNames m_Hosts;
    SFileSignature::Key m_PrivateKey{};
    SFileSignature::Key m_PublicKey{};
    std::vector<std::string> m_Titles;
    std::vector<std::string> m_Rows;
    std::vector<std::string> m_Messages;
};

TEST_F(MainWindowUpdateCheckOnScreen, ToolsLibraryUpdateCheckShowsThePeersUpdates)
{
    // The test program carries no version of its own: the records take any.
    Publish(
        R"(<Update name="news" product_gt="-1"><Message lang="en" title="New brass cues">Twelve new cues.</Message></Update>)"
        R"(<Update name="tips" product_gt="-1"><Message lang="en" title="Scoring tips">Read on.</Message></Update>)");
    Open();
    ASSERT_TRUE(Choose("Tools", "Library Update Check..."));
    EXPECT_EQ(m_Titles, std::vector<std::string>{"Library Updates"});
    EXPECT_EQ(m_Rows, (std::vector<std::string>{"New brass cues", "Scoring tips"}));
    EXPECT_EQ(m_Peer.RequestsFor("/updatesystem5.zip"), 1);
    EXPECT_TRUE(m_Messages.empty()) << m_Messages.front();
    // The check happened: its dates moved.
    EXPECT_GT(SUserPrefs::Get()->GetLastUpdateTime(), 0.0);
}

// Against a server that takes the request and never answers, the update list
// dialog keeps answering: a real click on "Later" is handled at once, and ends the
// check with nothing reported and the check dates left for the next start.
TEST_F(MainWindowUpdateCheckOnScreen, LaterEndsACheckWhileTheServerIsSilentAndTheWindowAnswersMeanwhile)
{
    Publish(
        R"(<Update name="news" product_gt="-1"><Message lang="en" title="New brass cues">Twelve.</Message></Update>)");
    m_Peer.Hold("updatesystem5.zip.sig");
    Open();
    // The real window this time, with its own modal loop.
    SModalDialog::SetResponder({});
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    tf::test::ModalWatchdog watchdog;
    using Clock = std::chrono::steady_clock;
    Clock::time_point released{};
    Clock::time_point answered{};
    tf::test::UiScript script;
    script.ClickTimed(
        input,
        []() -> juce::Button* {
            auto* window = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
            auto* dialog = window != nullptr ? dynamic_cast<WUpdateDlg*>(window->getContentComponent()) : nullptr;
            return dialog != nullptr && dialog->isShowing() && dialog->IsBusy() ? &dialog->GetCancelButton() : nullptr;
        },
        released, answered);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(Choose("Tools", "Library Update Check..."));
    input.AimNowhere();
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_TRUE(script.Done());
    ASSERT_NE(answered, Clock::time_point{});
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(answered - released).count(), 100);
    // The check ended at the click, long before the server would have let go.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(), 30);
    EXPECT_EQ(m_Peer.RequestsFor("/updatesystem5.zip"), 0);
    EXPECT_EQ(SUserPrefs::Get()->GetLastUpdateTime(), 0.0);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

} // namespace
