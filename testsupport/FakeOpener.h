// A stand-in for the desktop's opener ("xdg-open"): a script placed first on
// PATH for the life of the object that records the arguments it is started
// with, one per line. Lets tests check what would be opened without a desktop.
#pragma once

#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tf::test {

class FakeOpener {
public:
    FakeOpener()
    {
        const auto script = m_Dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << Record()
                              << ".tmp'\nmv '" << Record() << ".tmp' '" << Record() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_Path = std::make_unique<ScopedEnv>("PATH", m_Dir.str() + ":" + (path ? path : ""));
    }

    // The arguments of the last start, waiting up to five seconds for one; empty when there was none.
    std::vector<std::string> WaitForArguments() const
    {
        for (int i = 0; i < 500 && !std::filesystem::exists(Record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> args;
        std::ifstream in(Record());
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }
    bool WasStarted() const { return std::filesystem::exists(Record()); }

private:
    std::string Record() const { return (m_Dir / "args.txt").string(); }

    ScopedTempDir m_Dir;
    std::unique_ptr<ScopedEnv> m_Path;
};

} // namespace tf::test
