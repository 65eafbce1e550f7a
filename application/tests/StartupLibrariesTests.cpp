// The start's search for new libraries in the program's window: a search that runs long shows a progress box
// with Cancel, and Cancel ends the search before it reaches the libraries of the volumes; left alone, the same
// search asks about the library it finds.
#include "../../services/tests/LibraryDatabaseTestSupport.h"
#include "MainWindowTestSupport.h"
#include "SLibraryMgr.h"
#include "SModalDialog.h"
#include "SStartupLibraryDetection.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tf::test {
namespace {

namespace fs = std::filesystem;

// The volumes of the machine, held back from the search's worker until the test lets it go on (the message
// thread gets them at once).
class HeldVolumes : public FakeVolumes {
public:
    std::vector<SLibraryVolume> GetVolumes() const override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return list;
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Released.wait(lock, [this] { return m_bReleased; });
        return list;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bReleased = true;
        m_Released.notify_all();
    }

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Released;
    bool m_bReleased = false;
};

class StartupLibrariesOnScreen : public MainWindowFixture {
protected:
    void TearDown() override
    {
        for (const auto& volumes : m_Volumes)
            volumes->Release();
        SStartupLibraryDetection::Stop();
        SModalDialog::SetResponder({});
        MainWindowFixture::TearDown();
        DestroyLibraryManager();
    }
    const char* ScreenshotPrefix() const override { return "StartupLibraries_"; }

    // A disc carrying the enabler folder of library 50 with one cue.
    SLibraryVolume MakeDisc()
    {
        const fs::path root = m_Home.path() / "NEWLIB_DISC";
        const fs::path enablers = root / "Library Enablers";
        fs::create_directories(enablers);
        LibraryFile catalogue(enablers / "NewLib.ovdb", "NewLibSig", "2021-03-04");
        catalogue.AddLib(50, "New Library", "NEWLIB_DISC", "NewLib");
        catalogue.AddCue(5001, "Harbour Lights");
        catalogue.Link(5001, 50);
        catalogue.AddMinimumRows(5001);
        return {Folder(root), SString(u"NEWLIB_DISC"), false};
    }

    std::vector<std::shared_ptr<HeldVolumes>> m_Volumes;
};

TEST_F(StartupLibrariesOnScreen, ALongSearchShowsItsProgressAndItsCancelEndsIt)
{
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    InstallStarterLibraryForTest(m_Home.path() / "common");
    const SLibraryVolume disc = MakeDisc();
    std::vector<std::string> questions;
    SModalDialog::SetResponder([&questions](juce::Component&, const juce::String& title) {
        questions.push_back(title.toStdString());
        return 0; // declined
    });
    SMasterWindow& window = Open();
    ASSERT_TRUE(window.isShowing());

    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "left alone");
        questions.clear();
        auto volumes = std::make_shared<HeldVolumes>();
        volumes->list = {disc};
        m_Volumes.push_back(volumes);
        SLibraryMgr::Get()->SetVolumeList(volumes);

        SStartupLibraryDetection::Start();
        SStartupLibraryDetection* search = SStartupLibraryDetection::GetRunning();
        ASSERT_NE(search, nullptr);
        // The worker waits for the volumes: after a moment its progress shows.
        ASSERT_TRUE(PumpUntil(
            [&] { return search->GetProgress() != nullptr && search->GetProgress()->GetJuceBox().GetWindow(); }));
        if (cancel) {
            juce::Button& button = search->GetProgress()->GetJuceBox().GetCancelButton();
            FakeInput input;
            ASSERT_TRUE(PumpUntil([&] { return input.CanReach(button); }));
            input.MoveTo(button);
            input.Button(true);
            input.Button(false);
            EXPECT_TRUE(PumpUntil([&] { return search->GetProgress() == nullptr; }));
        }
        volumes->Release();
        ASSERT_TRUE(PumpUntil([] { return SStartupLibraryDetection::GetRunning() == nullptr; }));
        // Cancelled, the search never came to the disc; left alone, it asked about its library.
        EXPECT_EQ(questions.size(), cancel ? 0u : 1u) << ::testing::PrintToString(questions);
        SLibraryInfo library;
        EXPECT_TRUE(SLibraryMgr::Get()->GetLibraryFromID(50, library) == false || !library.IsOwned());
    }
}

} // namespace
} // namespace tf::test
