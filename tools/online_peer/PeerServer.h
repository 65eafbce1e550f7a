// The online peer's server: HTTPS on 127.0.0.1 over OpenSSL with a certificate it
// makes for itself at start (an ECDSA P-256 key, valid for "127.0.0.1" and
// "localhost" for two days), written as PEM for the clients to trust.
//
// Each connection is served on a thread of its own: one request, one answer,
// "Connection: close". Requests larger than the limits are refused; a client that
// stays silent is dropped after kIdleSeconds.
#pragma once

#include "PeerHttp.h"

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

private:
    void Serve(int client);
    bool ReadRequest(SSL* ssl, Request& request, int& status);
    void SendResponse(SSL* ssl, const Request& request, const Response& response);

    const RouteTable& m_Routes;
    RequestLog& m_Log;
    SSL_CTX* m_pContext = nullptr;
    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::vector<std::thread> m_Threads;
};

} // namespace online_peer
