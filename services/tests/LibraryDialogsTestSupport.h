// Answering the library dialogs on the test display: the dialog that the code under test opens is found as
// the modal window's content, looked at (and pictured) once it has settled, and answered with real clicks.
#pragma once

#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tf::test {

inline juce::DialogWindow* OpenDialog()
{
    return dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
}

// A child of the open dialog's content by its component ID.
inline juce::Component* InDialog(const juce::String& id)
{
    auto* window = OpenDialog();
    auto* content = window != nullptr ? window->getContentComponent() : nullptr;
    return content != nullptr ? content->findChildWithID(id) : nullptr;
}

// What the window's close box does.
inline void CloseDialog()
{
    if (auto* window = OpenDialog())
        window->userTriedToCloseWindow();
}

// Runs show (which opens one dialog, or the same dialog several times) while a person waits until the
// dialog has settled on the screen, lets look check it and takes its picture (when picture names one),
// then clicks the children named by clicks in turn. Gives show's answer.
inline bool DialogAnswer(const std::function<bool()>& show, const std::vector<juce::String>& clicks,
                         const char* picture = nullptr, const std::function<void()>& look = {})
{
    FakeInput input;
    EXPECT_TRUE(input.IsOpen());
    ModalWatchdog watchdog;
    UiScript script;
    juce::uint32 since = 0;
    juce::File shot;
    script.Then(
        [&] {
            auto* window = OpenDialog();
            if (window == nullptr || !window->isShowing() || window->getContentComponent() == nullptr) {
                since = 0;
                return false;
            }
            const auto now = juce::Time::getMillisecondCounter();
            if (since == 0)
                since = now;
            return now - since >= 150;
        },
        [&] {
            if (picture != nullptr)
                shot = SaveScreenshot(*OpenDialog(), picture);
            if (look)
                look();
        });
    for (const juce::String& id : clicks)
        script.ClickWhenShown(input, [id] { return InDialog(id); });
    const bool answer = show();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(watchdog.Fired());
    if (picture != nullptr) {
        EXPECT_GT(shot.getSize(), 1000) << picture;
    }
    return answer;
}

} // namespace tf::test
