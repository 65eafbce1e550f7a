// online_peer: the maker's web services as the tests meet them, on loopback.
//
//   online_peer --root DIR --cert FILE [--port N] [--log FILE] [--watch-stdin]
//
// An HTTPS server on 127.0.0.1 (port N, any free port by default) with a
// certificate made at start and written to FILE as PEM, which clients pass to
// their TLS library as the one authority they trust. It serves the route groups of
// PeerRoutes.h: the files below DIR, byte for byte, and the store's pages. Each answered request adds a
// line "METHOD target status" to the log file, before the answer goes out.
//
// When ready it prints one line, "port=N", on stdout. It stops on SIGTERM or
// SIGINT and, with --watch-stdin, when its standard input closes (so a test that
// dies takes its peer with it).
#include "PeerRoutes.h"
#include "PeerServer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int g_OnlinePeerStopPipe[2] = {-1, -1};

void OnlinePeerOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_OnlinePeerStopPipe[1], &byte, 1);
}

int OnlinePeerUsage()
{
    std::cerr << "usage: online_peer --root DIR --cert FILE [--port N] [--log FILE] [--watch-stdin]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    online_peer::Options options;
    std::string certificate;
    std::string logPath;
    long port = 0;
    bool watchStdin = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--root" && hasValue)
            options.root = argv[++i];
        else if (argument == "--cert" && hasValue)
            certificate = argv[++i];
        else if (argument == "--log" && hasValue)
            logPath = argv[++i];
        else if (argument == "--port" && hasValue)
            port = std::strtol(argv[++i], nullptr, 10);
        else if (argument == "--watch-stdin")
            watchStdin = true;
        else
            return OnlinePeerUsage();
    }
    if (options.root.empty() || certificate.empty() || port < 0 || port > 65535)
        return OnlinePeerUsage();

    if (::pipe2(g_OnlinePeerStopPipe, O_CLOEXEC) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = OnlinePeerOnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    online_peer::RouteTable routes;
    online_peer::AddFixtureRoutes(routes, options);
    online_peer::AddStoreRoutes(routes, options);
    online_peer::RequestLog log(logPath);
    online_peer::Server server(routes, log);
    if (!server.Start(certificate, static_cast<uint16_t>(port)))
        return 1;
    std::cout << "port=" << server.Port() << std::endl;

    std::vector<int> stopFds{g_OnlinePeerStopPipe[0]};
    if (watchStdin)
        stopFds.push_back(STDIN_FILENO);
    server.Run(stopFds);
    return 0;
}
