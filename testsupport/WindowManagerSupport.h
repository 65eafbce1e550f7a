// A window manager on the tests' display (openbox, as a desktop user has one): it frames, stacks and focuses the
// windows of the program under test, and takes Alt+F4 and the like from nobody (no key or mouse bindings of its
// own), so that a test's keys reach the program. Ended by its process id when the object goes.
#pragma once

#include "TestProcess.h"
#include "TestSupport.h"
#include "WDesktop.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tf::test {

class ScopedWindowManager {
public:
    // Starts openbox with a configuration written into folder; Running() tells whether it manages the display.
    explicit ScopedWindowManager(const std::filesystem::path& folder)
    {
        if (!m_Desktop.IsOpen() || m_Desktop.HasWindowManager())
            return;
        const auto config = folder / "openbox-rc.xml";
        WriteFileBytes(config, "<?xml version=\"1.0\"?>\n"
                               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                               "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                               "  <desktops><number>1</number></desktops>\n"
                               "  <keyboard></keyboard><mouse></mouse>\n"
                               "</openbox_config>\n");
        // It ends with the test program, also when that crashes: a window manager left behind would frame the
        // windows of every later test on the display.
        m_pProcess =
            std::make_unique<TestProcess>(std::vector<std::string>{"setpriv", "--pdeathsig", "TERM", "--", "openbox",
                                                                   "--sm-disable", "--config-file", config.string()},
                                          false);
        m_bRunning =
            m_pProcess->Started() && WDesktop::WaitUntil([&] { return m_Desktop.HasWindowManager(); }, 10000, 20);
    }
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

    bool Running() const { return m_bRunning; }

private:
    WDesktop m_Desktop;
    std::unique_ptr<TestProcess> m_pProcess;
    bool m_bRunning = false;
};

} // namespace tf::test
