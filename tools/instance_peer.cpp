// instance_peer: talks to the running program's instance socket as a later
// start or a host plug-in does, for the tests and by hand.
//
//   instance_peer [--folder DIR] args [ARGUMENT...]   a later start's command line
//   instance_peer [--folder DIR] message WPARAM LPARAM a host plug-in's request
//   instance_peer [--folder DIR] raw FILE              the bytes of FILE as they are
//   instance_peer [--folder DIR] running               whether the program runs
//
// DIR is the runtime folder (default: the user's, as the program finds it).
// Prints "accepted", "refused" or "no answer" (or "running" / "not running")
// and exits 0 only for "accepted" or "running".
#include "SString.h"
#include "WInstanceChannel.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kInstancePeerTimeoutMs = 10000;

int InstancePeerUsage()
{
    std::fprintf(stderr, "usage: instance_peer [--folder DIR] args [ARGUMENT...] | message WPARAM LPARAM | raw FILE "
                         "| running\n");
    return 2;
}

// Sends bytes as they are and reports the answer (no check of the record).
int InstancePeerSendRaw(const std::string& folder, const std::vector<uint8_t>& bytes)
{
    WLocalSocket socket = WLocalSocket::Connect(WInstanceChannel::SocketPath(folder));
    if (!socket.IsOpen() || !socket.IsPeerSameUser()) {
        std::puts("no answer");
        return 1;
    }
    uint8_t answer = WInstanceChannel::kAnswerRefused;
    if (!socket.SendAll(bytes.data(), bytes.size(), kInstancePeerTimeoutMs) ||
        !socket.ReceiveAll(&answer, 1, kInstancePeerTimeoutMs)) {
        std::puts("no answer");
        return 1;
    }
    std::puts(answer == WInstanceChannel::kAnswerAccepted ? "accepted" : "refused");
    return answer == WInstanceChannel::kAnswerAccepted ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int at = 1;
    std::string folder;
    if (at + 1 < argc && std::strcmp(argv[at], "--folder") == 0) {
        folder = argv[at + 1];
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        at += 2;
    } else {
        folder = WRuntimeFolder::Path();
    }
    if (at >= argc)
        return InstancePeerUsage();
    const std::string command = argv[at++];

    if (command == "running") {
        const bool running = WInstanceChannel::IsProgramRunning(folder);
        std::puts(running ? "running" : "not running");
        return running ? 0 : 1;
    }
    std::vector<uint8_t> record;
    if (command == "args") {
        std::vector<std::u16string> arguments;
        for (; at < argc; ++at)
            arguments.push_back(SString::FromUTF8OrLatin1(argv[at]).Str());
        record = WInstanceChannel::EncodeCommandLine(arguments);
    } else if (command == "message" && at + 2 == argc) {
        record = WInstanceChannel::EncodeWindowMessage(std::strtoll(argv[at], nullptr, 0),
                                                       std::strtoll(argv[at + 1], nullptr, 0));
    } else if (command == "raw" && at + 1 == argc) {
        std::ifstream in(argv[at], std::ios::binary);
        if (!in)
            return InstancePeerUsage();
        record.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        return InstancePeerUsage();
    }
    return InstancePeerSendRaw(folder, record);
}
