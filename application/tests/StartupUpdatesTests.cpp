// The start's update step: the work an earlier run left in the local update
// store is listed in the update dialog and waits there for the user's Update;
// a run mode that suspends blocking windows leaves the step out.
#include "../../services/tests/UpdateTestSupport.h"
#include "SModalDialog.h"
#include "SRunModeInfo.h"
#include "TNRApp.h"
#include "WUpdateDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tf::test {
namespace {

class StartupUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        // No weekly check reaches out from the test.
        SUserPrefs::Get()->SetAutoUpdate(false);
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String& title) {
            auto* dialog = dynamic_cast<WUpdateDlg*>(&content);
            if (dialog == nullptr)
                return 1;
            m_Titles.push_back(title.toStdString());
            // The list loads; then the person at the dialog decides.
            dialog->OnTimer();
            m_PlacedOnLoad.push_back(std::filesystem::exists(Placed()));
            if (!dialog->HasEnded() && m_bUpdate)
                dialog->OnOK();
            if (!dialog->HasEnded())
                dialog->OnCancel();
            return dialog->GetResult();
        });
        // An earlier run's work: a file of the drop folder for the news folder.
        StoreLocalUpdates(m_Home, {DroppedNewsUpdate(m_Home, "late.txt", "late\n", false, " product_gt=\"-1\"")});
    }
    void TearDown() override
    {
        SUpdateMgr::Get()->CancelAutomaticCheck();
        SModalDialog::SetResponder({});
    }
    std::filesystem::path Placed() const { return m_Home.FolderPath(kFolderNews) / "late.txt"; }

    UpdateTestHome m_Home;
    bool m_bUpdate = false;
    std::vector<std::string> m_Titles;
    std::vector<bool> m_PlacedOnLoad;
};

TEST_F(StartupUpdatesTest, WorkLeftByAnEarlierRunWaitsInTheDialogForTheUsersUpdate)
{
    // The user chooses Later: nothing is installed, the work stays for the next start.
    EXPECT_TRUE(TNRApp::ProcessStartupUpdates(SRunModeInfo()).GetPath().IsEmpty());
    EXPECT_EQ(m_Titles, std::vector<std::string>{"Completing Updates"});
    EXPECT_EQ(m_PlacedOnLoad, std::vector<bool>{false});
    EXPECT_FALSE(std::filesystem::exists(Placed()));

    // At the next start the user chooses Update.
    m_bUpdate = true;
    TNRApp::ProcessStartupUpdates(SRunModeInfo());
    EXPECT_EQ(m_PlacedOnLoad, (std::vector<bool>{false, false}));
    EXPECT_EQ(ReadFileBytes(Placed()), "late\n");
}

TEST_F(StartupUpdatesTest, ARunModeThatSuspendsBlockingWindowsLeavesTheStepOut)
{
    SRunModeInfo runMode;
    runMode.SetSuspendBlockingUI(true);
    m_bUpdate = true;
    TNRApp::ProcessStartupUpdates(runMode);
    EXPECT_TRUE(m_Titles.empty());
    EXPECT_FALSE(std::filesystem::exists(Placed()));
    EXPECT_TRUE(std::filesystem::exists(m_Home.FolderPath(kFolderUpdatePacks) / "Master Updates.kxml"));
}

} // namespace
} // namespace tf::test
