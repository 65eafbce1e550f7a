// Helpers of the Studio pipe's tests: the plug-in's server end sending
// requests on a thread of its own while the test plays the program's end, and
// studio_pipe_peer, the stand-in Studio plug-in, started with its steps and
// read line by line.
#pragma once

#include "CExtMusicGenPipe.h"
#include "SCommunication.h"
#include "TestProcess.h"

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace tf::test {

// One exchange of the server end, run on its own thread.
struct StudioExchange {
    bool ok = false;
    std::u16string reply;
};

inline std::future<StudioExchange> StartStudioExchange(CExtMusicGenPipe& pipe, SExtMusicGenRequest request,
                                                       bool expectReply = true)
{
    return std::async(std::launch::async, [&pipe, request, expectReply] {
        StudioExchange result;
        result.ok = pipe.Exchange(request, result.reply, expectReply);
        return result;
    });
}

// The program's end connects, retrying while the server is not there yet.
inline bool ConnectStudioClient(SCommunication& client, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (client.Connect(SCommunication::kPipeName))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline SExtMusicGenRequest StudioRequest(uint32_t type)
{
    SExtMusicGenRequest request;
    request.actionType = type;
    return request;
}

// studio_pipe_peer serving the pipe in the test's runtime folder (the environment's XDG_RUNTIME_DIR).
class StudioPipePeer : public TestProcess {
public:
    explicit StudioPipePeer(const std::vector<std::string>& arguments) : TestProcess(CommandLine(arguments), true)
    {
        m_ReadyLine = ReadLine(10000);
    }
    bool Ready() const { return m_ReadyLine.rfind("ready ", 0) == 0; }
    const std::string& ReadyLine() const { return m_ReadyLine; }

private:
    static std::vector<std::string> CommandLine(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{std::string(TF_BINARY_DIR) + "bin/studio_pipe_peer"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

    std::string m_ReadyLine;
};

} // namespace tf::test
