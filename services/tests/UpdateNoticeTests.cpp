// The notices that updates bring, shown in the HTML window on the test's display:
// a notice's script never runs and it loads nothing from the network; a notice
// that cannot be shown stays for a later run, one that was shown goes.
#include "REVOCryptoBase.h"
#include "SHTMLDlg.h"
#include "UpdateTestSupport.h"
#include "WHTMLDlg.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tf::test::UpdateList;
using tf::test::WriteFileBytes;

// A loopback port that notes whether anybody connected to it.
class UpdateNoticeListener {
public:
    UpdateNoticeListener()
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Socket < 0 || ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_Socket, 4) != 0 || ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no listening socket");
        m_Port = ntohs(address.sin_port);
    }
    ~UpdateNoticeListener() { ::close(m_Socket); }
    UpdateNoticeListener(const UpdateNoticeListener&) = delete;
    UpdateNoticeListener& operator=(const UpdateNoticeListener&) = delete;

    int Port() const { return m_Port; }
    bool Contacted() const
    {
        pollfd waiting{m_Socket, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int m_Socket = -1;
    int m_Port = 0;
};

class UpdateNoticeOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        // Each notice is closed once it has loaded and settled; its title is kept.
        WHTMLDlg::SetShownHook([this](WHTMLDlg& dialog) {
            dialog.PumpUntil([&] { return !dialog.GetPageTitle().IsEmpty(); }, 10000);
            // Time for anything the page would load or run.
            dialog.PumpUntil([] { return false; }, 300);
            m_Titles.push_back(dialog.GetPageTitle().ToUTF8());
            dialog.Close();
        });
    }
    void TearDown() override { WHTMLDlg::SetShownHook({}); }

    fs::path News() const { return m_Home.FolderPath(kFolderNews); }
    static SFileSpec Spec(const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }

    tf::test::UpdateTestHome m_Home;
    std::vector<std::string> m_Titles;
};

// A notice with a script, a remote picture and a redirect shows as written: the
// script does not run and nothing reaches the network.
TEST_F(UpdateNoticeOnScreen, ANoticeShowsWithoutRunningItsScriptOrLoadingAnything)
{
    UpdateNoticeListener listener;
    const std::string remote = "http://127.0.0.1:" + std::to_string(listener.Port());
    const fs::path notice = News() / "notice.html";
    WriteFileBytes(notice, "<!DOCTYPE html><html><head><title>Notice</title>"
                           "<meta http-equiv=\"refresh\" content=\"0; url=" + remote + "/refresh\"></head><body>"
                           "<p>New cues are installed.</p><img src=\"" + remote + "/picture.png\">"
                           "<script>document.title = 'ran'; location.href = '" + remote + "/script';</script>"
                           "</body></html>");
    SHTMLDlg dialog(nullptr, Spec(notice));
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(m_Titles, std::vector<std::string>{"Notice"});
    EXPECT_FALSE(listener.Contacted());
}

// After a run, a notice that was shown is deleted; one that cannot be shown (too
// large to be a notice) is kept.
TEST_F(UpdateNoticeOnScreen, ANoticeThatCannotBeShownStays)
{
    WriteFileBytes(News() / "small.html", "<html><head><title>Small</title></head><body>Hello</body></html>");
    WriteFileBytes(News() / "large.html", "<html><head><title>Large</title></head><body>" +
                                              std::string(WHTMLDlg::kMaxFileBytes, 'x') + "</body></html>");
    const std::string record = "<Update name=\"%\" status=\"Success\"><File location=\"News\" mode=\"Install\" "
                               "display=\"True\">%.html</File></Update>";
    std::string list;
    for (const char* name : {"large", "small"}) {
        std::string text = record;
        for (size_t at; (at = text.find('%')) != std::string::npos;)
            text.replace(at, 1, name);
        list += text;
    }
    const std::string xml = UpdateList({list});
    REVOCryptoBase store;
    ASSERT_TRUE(store.ImportXMLString(reinterpret_cast<const uint8_t*>(xml.data()), static_cast<uint32_t>(xml.size())));
    const SFileSpec storeFile = Spec(m_Home.FolderPath(kFolderUpdatePacks) / "Master Updates.kxml");
    ASSERT_TRUE(store.Save(&storeFile, false));

    SUpdateMgr* manager = SUpdateMgr::Get();
    bool opened = false;
    manager->StartUpdateFile(opened);
    std::vector<SUpdateInfo> records;
    ASSERT_EQ(manager->ReadXMLUpdates(records), 2);
    EXPECT_TRUE(manager->ShowFile(records, nullptr));
    manager->EndUpdateFile(opened);
    EXPECT_EQ(m_Titles, std::vector<std::string>{"Small"});
    EXPECT_TRUE(fs::exists(News() / "large.html"));
    EXPECT_FALSE(fs::exists(News() / "small.html"));
}

} // namespace
