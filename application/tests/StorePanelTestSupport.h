// What the store panel's tests share: the panel over the starter library in
// a window of its own (the test's home, the library's display records, the
// debug log in the home, JACK's dummy back end), with the window's log lines
// and the panel's rows at hand and the keys that a person types.
#pragma once

#include "../../interface/tests/TempestoTestSupport.h"
#include "JackDevice.h"

#include "GuiTestSupport.h"
#include "SAppPrefs.h"
#include "SLogFile.h"
#include "SStoreComponent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {

// The panel over the starter library in a window of its own, with the JACK
// server of the test run (the panel's preview opens it when it plays).
class StorePanelFixture : public TempestoJackFixture {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        TempestoJackFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pController.reset(); // the panel has its own
        SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        SLibraryMgr::Get()->CreateUILibrary();
        SLogFile::Get()->SetDirectory(SString(m_Home.path().string() + "/"));
        SLogFile::Get()->SetFilename(SString(u"storelog.txt"));
        SLogFile::Get()->SetEnabled(true);
    }
    void TearDown() override
    {
        m_Window.reset();
        m_Panel.reset();
        SLogFile::Get()->SetEnabled(false);
        SAppPrefs::Destroy();
        TempestoJackFixture::TearDown();
    }
    SStoreComponent& Open(int width = 900, int height = 420)
    {
        m_Panel = std::make_unique<SStoreComponent>();
        m_Panel->setSize(width, height);
        m_Panel->Initialize();
        m_Window = std::make_unique<TestWindow>(*m_Panel, 40, 40,
                                                juce::String("StorePanel_") +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
        EXPECT_TRUE(PumpUntil([this] { return m_Panel->isShowing(); }));
        return *m_Panel;
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_Home.path() / "storelog.txt");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    static std::vector<std::string> RowNames(const SStoreComponent& panel)
    {
        std::vector<std::string> names;
        for (const SUICueInfoPtr& row : panel.GetResults())
            names.push_back(row ? row->GetName().ToUTF8() : "");
        return names;
    }
    // Types into the search box with real keys.
    void TypeIntoSearchBox(FakeInput& input, const char* text) { FocusAndType(input, m_Panel->GetSearchBox(), text); }
    // Gives the window the keyboard, clicks into the target and types.
    static void FocusAndType(FakeInput& input, juce::Component& target, const char* text)
    {
        input.Aim(target); // keeps the window's X events flowing while the test pumps
        ASSERT_TRUE(PumpUntil([&] { return input.CanReach(target); }));
        ASSERT_TRUE(PumpUntil([&] { return input.Focus(target); }));
        input.MoveTo(target);
        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(PumpUntil([&] { return target.hasKeyboardFocus(true); }));
        input.Keys(text);
    }

    std::unique_ptr<SStoreComponent> m_Panel;
    std::unique_ptr<TestWindow> m_Window;
};

} // namespace tf::test
