// Entry point of the TenorfieldPro6 program.
//
// The start-up sequence of the application object (settings, string database,
// single instance, controllers, library database, main window) is added as
// each subsystem lands. So far: the string database, the folders, the user
// settings, the library database with its locations and worker, the older
// version's user data once, and the starter library when no library is owned;
// then the main window.
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "SUserPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

class MainWindow final : public juce::DocumentWindow {
public:
    explicit MainWindow(const juce::String& name)
        : DocumentWindow(name, juce::Colours::darkgrey, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setResizable(true, true);
        centreWithSize(1280, 800);
        setVisible(true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class TenorfieldApplication final : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return "Tenorfield Pro"; }
    const juce::String getApplicationVersion() override { return "6.1.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise(const juce::String&) override
    {
        SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro"));
        SLocation::Get()->InitializeFolders();
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        OpenLibrary();
        m_Window = std::make_unique<MainWindow>(getApplicationName());
    }
    void shutdown() override
    {
        m_Window.reset();
        SLibraryMgr::Destroy();
        SUserPrefs::Destroy();
        SLocation::Destroy();
        SText::Destroy();
    }
    void systemRequestedQuit() override { quit(); }

private:
    // A library database that cannot be opened leaves the program without music, not without a window.
    static void OpenLibrary()
    {
        SLibraryMgr::ProvideStarterCatalogue(SStarterLibrary::Folder());
        SLibraryMgr* library = SLibraryMgr::Get();
        if (!library->Initialize()) {
            SLog::Get()->Log("Library database could not be opened");
            return;
        }
        library->UpdateLocationsAndStartWorker();
        SResult result;
        library->MigrateUserDataOnce(nullptr, &result);
        if (library->InstallStarterLibrary(SStarterLibrary::Folder(), &result))
            SLog::Get()->Log("Starter library installed");
    }

    std::unique_ptr<MainWindow> m_Window;
};

} // namespace

START_JUCE_APPLICATION(TenorfieldApplication)
