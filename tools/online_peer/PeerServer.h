// The online peer's server: HTTPS on 127.0.0.1 over OpenSSL with a certificate it
// makes for itself at start (an ECDSA P-256 key, valid for "127.0.0.1" and
// "localhost" for two days), written as PEM for the clients to trust.
//
// Each connection is served on a thread of its own: one request, one answer,
// "Connection: close". Requests larger than the limits are refused; a client that
// stays silent is dropped after kIdleSeconds; at most kMaxConnections are served at
// once (a further one is closed unanswered), and an answer streams at most
// kMaxAnswerBytes.
//
// A connection that opens with plain text rather than a TLS handshake is served as
// plain HTTP on the same port, and its request is marked so in the log: tests see a
// client that followed a redirect to an "http://" address of the peer.
#pragma once

#include "PeerHttp.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace online_peer {

class Server {
public:
    static constexpr size_t kMaxHeaderBytes = 64 * 1024;
    static constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr int kIdleSeconds = 10;
    static constexpr int kMaxConnections = 64;
    static constexpr long long kMaxAnswerBytes = 512LL * 1024 * 1024;

    Server(const RouteTable& routes, RequestLog& log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Makes the key and certificate (the PEM goes to certificatePath) and listens
    // on 127.0.0.1:port (0: any free port). False with a message on stderr.
    bool Start(const std::string& certificatePath, uint16_t port);
    uint16_t Port() const { return m_Port; }
    // Serves until stopFd becomes readable or hangs up (a signal's pipe, the
    // parent's end of stdin).
    void Run(const std::vector<int>& stopFds);

    // One connection: TLS (ssl set) or plain.
    struct Link {
        SSL* ssl = nullptr;
        int fd = -1;
        int Read(char* buffer, int size) const;
        bool WriteAll(const char* data, size_t size) const;
    };

private:
    void Serve(int client);
    bool ReadRequest(const Link& link, Request& request, int& status);
    void SendResponse(const Link& link, const Request& request, const Response& response);

    const RouteTable& m_Routes;
    RequestLog& m_Log;
    SSL_CTX* m_pContext = nullptr;
    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::vector<std::thread> m_Threads;
    std::atomic<int> m_Serving{0};
};

} // namespace online_peer
