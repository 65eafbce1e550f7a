// Entry point of the TenorfieldPro6 program.
//
// The start-up sequence of the application object (settings, string database,
// single instance, controllers, library database, main window) is added as
// each subsystem lands; until then the program opens its main window alone.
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

    void initialise(const juce::String&) override { m_Window = std::make_unique<MainWindow>(getApplicationName()); }
    void shutdown() override { m_Window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainWindow> m_Window;
};

} // namespace

START_JUCE_APPLICATION(TenorfieldApplication)
