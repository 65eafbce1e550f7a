// What the tests of the main window share: the program's settings and
// application controller as start-up makes them (in the test's own home),
// JUCE's tolerance of X errors, the window opened and initialised, and a
// screenshot of it when a test fails. No document opens with the window
// unless a test asks (a document's engine opens the audio device).
#pragma once

#include "GuiTestSupport.h"
#include "SAppPrefs.h"
#include "SApplicationController.h"
#include "SBroadcast.h"
#include "SLibraryMgr.h"
#include "SLog.h"
#include "SMasterWindow.h"
#include "SModalDialog.h"
#include "STNRApplicationController.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tf::test {

// A key of the fixture ("Ctrl+Shift+S", "Home", "Shift+{", "\") as a key press.
inline juce::KeyPress CommandsFixtureKey(juce::String text)
{
    int modifiers = 0;
    for (const auto& [prefix, flag] :
         std::vector<std::pair<juce::String, int>>{{"Ctrl+", juce::ModifierKeys::commandModifier},
                                                   {"Shift+", juce::ModifierKeys::shiftModifier},
                                                   {"Alt+", juce::ModifierKeys::altModifier}}) {
        if (text.startsWith(prefix) && text.length() > prefix.length()) {
            modifiers |= flag;
            text = text.substring(prefix.length());
        }
    }
    // The prefixes come in that order only.
    if (text.startsWith("Shift+") && text.length() > 6) {
        modifiers |= juce::ModifierKeys::shiftModifier;
        text = text.substring(6);
    }
    if (text.startsWith("Alt+") && text.length() > 4) {
        modifiers |= juce::ModifierKeys::altModifier;
        text = text.substring(4);
    }
    const std::map<juce::String, int> named{
        {"Home", juce::KeyPress::homeKey},     {"End", juce::KeyPress::endKey},   {"Return", juce::KeyPress::returnKey},
        {"Delete", juce::KeyPress::deleteKey}, {"Left", juce::KeyPress::leftKey}, {"Right", juce::KeyPress::rightKey},
        {"Up", juce::KeyPress::upKey},         {"Down", juce::KeyPress::downKey}, {"Space", juce::KeyPress::spaceKey},
        {"F4", juce::KeyPress::F4Key}};
    const auto found = named.find(text);
    const int code = found != named.end() ? found->second : int(juce::CharacterFunctions::toLowerCase(text[0]));
    return juce::KeyPress(code, juce::ModifierKeys(modifiers), 0);
}

// The keys of a fixture field, separated by "; " ("Ctrl+;" is one key;
// "none" is no key).
inline std::vector<juce::KeyPress> CommandsFixtureKeys(const juce::String& field)
{
    std::vector<juce::KeyPress> keys;
    for (juce::String rest = field; rest != "none" && rest.isNotEmpty();) {
        const int split = rest.indexOf("; ");
        keys.push_back(CommandsFixtureKey(split < 0 ? rest : rest.substring(0, split)));
        rest = split < 0 ? juce::String() : rest.substring(split + 2);
    }
    return keys;
}

class MainWindowFixture : public ::testing::Test {
protected:
    static constexpr const char16_t* kSettingsKey = u"SOFTWARE\\Orvalon Software\\Tenorfield6.1";

    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        juce::MessageManager::getInstance();
        SUserPrefs::Get()->SetPath(SString(kSettingsKey));
        SAppPrefs::Get()->SetPath(SString(kSettingsKey));
        SUserPrefs::Get()->SetShowTimelineWithNewDoc(false);
        SApplicationController::SetInstance(new STNRApplicationController());
    }
    void TearDown() override
    {
        if (m_Window && HasFailure())
            SaveScreenshot(*m_Window, juce::String(ScreenshotPrefix()) +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Window.reset();
        SApplicationController::Destroy();
        SLibraryMgr::Destroy();
        SUserPrefs::Destroy();
        SAppPrefs::Destroy();
        SBroadcast::Destroy();
        SText::Destroy();
        SLog::Destroy();
    }
    virtual const char* ScreenshotPrefix() const { return "MainWindow_"; }

    // The program's strings, and the message boxes answered with OK, their texts kept in messages.
    void OpenStringsAndKeepMessages(std::vector<std::string>& messages)
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SModalDialog::SetResponder([&messages](juce::Component& content, const juce::String&) {
            if (auto* text = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                messages.push_back(text->getText().toStdString());
            return 1;
        });
    }

    SMasterWindow& Open()
    {
        m_Window = std::make_unique<SMasterWindow>();
        m_Window->Init();
        PumpUntil([this] { return m_Window->isShowing(); });
        return *m_Window;
    }

    ScopedHome m_Home;
    std::unique_ptr<SMasterWindow> m_Window;
};

} // namespace tf::test
