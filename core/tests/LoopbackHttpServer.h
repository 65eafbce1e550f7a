// A small HTTP/1.1 server on 127.0.0.1 for the download tests: it runs on its own
// thread, serves one connection at a time and hands each request to the handler
// registered for its path (404 for others). Handlers write the raw response
// themselves, so that they can send odd pieces, stall or close early.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tf::test {

// The server thread and the test's thread share the routes under m_Lock and the stop flag as an
// atomic. A handler runs on the server thread and borrows the socket: Run shuts it down and closes
// it afterwards, so a handler must not close it.
class LoopbackHttpServer {
public:
    using Handler = std::function<void(int socket)>;

    LoopbackHttpServer()
    {
        m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back
        // which. Parallel test runs therefore do not collide on a port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_Listen, 8) != 0 || ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot start the test server");
        m_Port = ntohs(address.sin_port);
        // Started once the socket listens, since Run polls it straight away. Clients may connect
        // before the first accept, as the backlog holds them.
        m_Thread = std::thread([this] { Run(); });
    }
    ~LoopbackHttpServer()
    {
        // An idle Run notices the flag within its 50 ms poll, but a running handler has to return
        // first. The join comes before the close so that Run never polls a closed descriptor.
        m_Stop = true;
        m_Thread.join();
        ::close(m_Listen);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, Handler handler)
    {
        // Routes may be added or replaced while the server runs; a second handler for a path takes
        // the place of the first.
        const std::lock_guard<std::mutex> guard(m_Lock);
        m_Routes[path] = std::move(handler);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    uint16_t Port() const { return m_Port; }

    // False once the peer has gone; never raises SIGPIPE.
    static bool Send(int socket, const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // send may accept only part of the bytes, so the loop goes on from where it stopped.
            // An empty string returns true without sending.
            const ssize_t put = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put <= 0)
                return false;
            done += static_cast<size_t>(put);
        }
        return true;
    }
    // A status line and headers; a negative length sends no Content-Length.
    static std::string Head(int status, long long length, const std::string& extra = "")
    {
        std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") + "\r\n";
        if (length >= 0)
            head += "Content-Length: " + std::to_string(length) + "\r\n";
        // The blank line follows `extra` directly, so header lines passed there must end in "\r\n"
        // themselves.
        return head + "Connection: close\r\n" + extra + "\r\n";
    }
    // The body in pieces of the given sizes, in turn, with a pause after each.
    static bool SendInPieces(int socket, const std::string& body, const std::vector<size_t>& sizes,
                             std::chrono::microseconds pause)
    {
        // Turns off Nagle's algorithm, which could otherwise hold small pieces back and join them.
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        size_t at = 0;
        // The sizes repeat: a body of 10 with sizes 3 and 4 goes out as 3, 4, 3. The list needs at
        // least one size above zero, or the loop cannot advance.
        for (size_t i = 0; at < body.size(); ++i) {
            const size_t take = std::min(sizes[i % sizes.size()], body.size() - at);
            if (!Send(socket, body.substr(at, take)))
                return false;
            at += take;
            std::this_thread::sleep_for(pause);
        }
        return true;
    }

private:
    void Run()
    {
        while (!m_Stop) {
            pollfd waiting{m_Listen, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Serve(client);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }
    void Serve(int client)
    {
        std::string request;
        char buffer[4096];
        // Headers may arrive in several reads, so it collects until the blank line. A client that
        // closes, or is silent for 5 seconds, gets no reply.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd waiting{client, POLLIN, 0};
            if (::poll(&waiting, 1, 5000) <= 0)
                return;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
        }
        // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which gives "/a". A query
        // string stays part of the path and must match the route.
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Handler handler;
        {
            // The handler is copied out under the lock and called after its release, so one that
            // stalls does not block Route.
            const std::lock_guard<std::mutex> guard(m_Lock);
            const auto it = m_Routes.find(path);
            if (it != m_Routes.end())
                handler = it->second;
        }
        if (handler)
            handler(client);
        else
            Send(client, Head(404, 9) + "not found");
    }

    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Lock;
    std::map<std::string, Handler> m_Routes;
    std::thread m_Thread;
};

} // namespace tf::test
