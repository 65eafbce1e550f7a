// The fixture of the plug-in manager's tests: a runtime folder and a home of
// the test's own, message boxes answered and their texts kept, and the
// message loop run while the test waits.
#pragma once

#include "SLocation.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SPluginManager.h"
#include "TestSupport.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tf::test {

class PluginManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        SLocation::Get()->InitializeFolders();
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String&) {
            if (auto* message = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Boxes.push_back(message->getText().toStdString());
            else
                m_Boxes.push_back("?");
            return 1;
        });
    }
    void TearDown() override
    {
        SPluginManager::Destroy();
        SModalDialog::SetResponder({});
        SMessageDialog::Destroy();
        SLocation::Destroy();
    }
    // Runs the message loop until condition holds (or the time is out).
    static bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = tf::test::kHangLimitMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (condition())
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        return condition();
    }
    static void Pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    ScopedTempDir m_Runtime;
    ScopedEnv m_Env{"XDG_RUNTIME_DIR", m_Runtime.path().string()};
    ScopedHome m_Home;
    std::vector<std::string> m_Boxes;
};

} // namespace tf::test
