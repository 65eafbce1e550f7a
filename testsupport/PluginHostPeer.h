// plugin_host_peer, the stand-in host plug-in of the tests of the plug-in
// bridge, started with its arguments and read line by line.
#pragma once

#include "TestProcess.h"

#include <string>
#include <vector>

namespace tf::test {

// plugin_host_peer serving the pipe in the test's runtime folder (the
// environment's XDG_RUNTIME_DIR). Without "--window" among the arguments it
// shows no window, so that it never disturbs tests on the screen.
class PluginHostPeer : public TestProcess {
public:
    explicit PluginHostPeer(const std::vector<std::string>& arguments) : TestProcess(CommandLine(arguments), true)
    {
        m_ReadyLine = ReadLine(10000);
    }
    bool Ready() const { return m_ReadyLine.rfind("ready ", 0) == 0; }
    const std::string& ReadyLine() const { return m_ReadyLine; }
    // The next line that starts with prefix (the lines before it are passed
    // over); empty when none came within the time.
    std::string NextLine(const std::string& prefix, int timeoutMs = 10000)
    {
        for (std::string line = ReadLine(timeoutMs); !line.empty(); line = ReadLine(timeoutMs))
            if (line.rfind(prefix, 0) == 0)
                return line;
        return {};
    }

    // A field of a record line ("s1", "frames", ...): a quoted text without
    // its quotes (escapes kept), else the word; empty when the line has none.
    static std::string Field(const std::string& line, const std::string& name)
    {
        const size_t at = line.find(" " + name + "=");
        if (at == std::string::npos)
            return {};
        const size_t start = at + name.size() + 2;
        if (line[start] == '"')
            return line.substr(start + 1, line.find('"', start + 1) - start - 1);
        return line.substr(start, line.find(' ', start) - start);
    }

private:
    static std::vector<std::string> CommandLine(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{std::string(TF_BINARY_DIR) + "bin/plugin_host_peer"};
        bool window = false;
        for (const std::string& argument : arguments) {
            if (argument == "--window")
                window = true;
            else
                command.push_back(argument);
        }
        if (!window)
            command.push_back("--no-window");
        return command;
    }

    std::string m_ReadyLine;
};

} // namespace tf::test
