/*
 * Answers one request on each loopback connection, over TLS or plain HTTP. Start has to succeed
 * before Run, which polls the listening socket and the stop descriptors and gives each accepted
 * client a thread running Serve. There ReadRequest fills the request, the route table turns it
 * into a response, and SendResponse logs it and writes it out, all through a Link that hides
 * whether TLS is in use. The threads share the route table, the log, the TLS context and the count
 * of connections being served, so the destructor joins them before it frees anything.
 */
#include "PeerServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace online_peer {

namespace {

void PrintErrors(const char* what)
{
    std::cerr << "online_peer: " << what << '\n';
    ERR_print_errors_fp(stderr);
}

// The certificate is passed as both issuer and subject, since it signs itself. X509_add_ext stores
// a copy, so the extension is freed here whether or not adding it worked.
bool AddExtension(X509* certificate, int id, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A self-signed certificate for the loopback address, its key in the context.
bool MakeCertificate(SSL_CTX* context, const std::string& pemPath)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    bool ok = key && certificate;
    if (ok) {
        // The version field counts from zero: 2 means X.509 v3, the version that allows the
        // extensions added below.
        X509_set_version(certificate, 2);
        // Every run uses the same issuer name, so the serial mixes process id and time to tell the
        // certificates of different runs apart.
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(::getpid()) ^ time(nullptr));
        // Validity starts an hour back, so a client whose clock is a little behind does not find
        // the certificate not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 2 * 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("online_peer"), -1,
                                   -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // The name is copied into the issuer field, so both entries have to be in it by now.
        // Signing comes last because it covers all the fields set before it.
        X509_set_issuer_name(certificate, name);
        // Its own authority: the clients trust exactly this certificate.
        ok = AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE") &&
             AddExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
             AddExtension(certificate, NID_ext_key_usage, "serverAuth") &&
             AddExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
             X509_sign(certificate, key, EVP_sha256()) > 0;
    }
    // The context takes its own references to certificate and key, so the frees at the end give up
    // only the ones held here.
    if (ok)
        ok = SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1 &&
             SSL_CTX_check_private_key(context) == 1;
    if (ok) {
        FILE* out = std::fopen(pemPath.c_str(), "w");
        ok = out && PEM_write_X509(out, certificate) == 1;
        // Closing flushes the buffered text, so a full disk may show only now. fclose stands first
        // in the condition to close the file even when writing has already failed.
        if (out)
            ok = std::fclose(out) == 0 && ok;
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return ok;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Strips blanks and tabs at both ends; text of nothing else becomes empty. For "  12 " the start
// is 2 and the last kept index 3, so two characters remain.
std::string Trim(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

} // namespace

// A positive result is a byte count; callers take zero and negative results alike as the end of
// the connection. The receive timeout set in Serve also ends up here as a failed read.
int Server::Link::Read(char* buffer, int size) const
{
    if (ssl)
        return SSL_read(ssl, buffer, size);
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), 0);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<int>(got);
    }
}

bool Server::Link::WriteAll(const char* data, size_t size) const
{
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
        // MSG_NOSIGNAL turns a write to a closed plain connection into an error instead of
        // SIGPIPE. SSL_write has no such flag, so the TLS side relies on main ignoring that
        // signal.
        const int written = ssl ? SSL_write(ssl, data, chunk)
                                : static_cast<int>(::send(fd, data, static_cast<size_t>(chunk), MSG_NOSIGNAL));
        if (written < 0 && !ssl && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

Server::Server(const RouteTable& routes, RequestLog& log) : m_Routes(routes), m_Log(log) {}

Server::~Server()
{
    // The threads use this object and its TLS context, so they have to end first. This waits for
    // connections still being served.
    for (std::thread& thread : m_Threads)
        thread.join();
    if (m_Listen >= 0)
        ::close(m_Listen);
    SSL_CTX_free(m_pContext);
}

bool Server::Start(const std::string& certificatePath, uint16_t port)
{
    m_pContext = SSL_CTX_new(TLS_server_method());
    if (!m_pContext || SSL_CTX_set_min_proto_version(m_pContext, TLS1_2_VERSION) != 1 ||
        !MakeCertificate(m_pContext, certificatePath)) {
        PrintErrors("cannot make the certificate");
        return false;
    }
    m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // getsockname overwrites the address with the bound one, which is how the port chosen by the
    // kernel for port 0 becomes known. After a failure the socket and context stay in their
    // members for the destructor to release.
    if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_Listen, 64) != 0 || ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("online_peer: cannot listen");
        return false;
    }
    m_Port = ntohs(address.sin_port);
    return true;
}

void Server::Run(const std::vector<int>& stopFds)
{
    std::vector<pollfd> waiting;
    waiting.push_back({m_Listen, POLLIN, 0});
    for (const int fd : stopFds)
        waiting.push_back({fd, POLLIN, 0});
    for (;;) {
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        bool stop = false;
        // Entry 0 is the listener, the rest are stop descriptors. Any event on those counts,
        // because poll reports a hang-up as POLLHUP even though only POLLIN was asked for.
        for (size_t i = 1; i < waiting.size(); ++i)
            if (waiting[i].revents != 0)
                stop = true;
        // Tested before accepting, so a stop request wins over a client that is waiting at the
        // same moment.
        if (stop)
            break;
        if (!(waiting[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (m_Serving.load() >= kMaxConnections) {
            ::close(client);
            continue;
        }
        // Only this thread raises the count, and it does so before the new thread starts, so the
        // next check against the limit already includes this client. The threads only lower it.
        ++m_Serving;
        m_Threads.emplace_back([this, client] {
            Serve(client);
            --m_Serving;
        });
    }
}

void Server::Serve(int client)
{
    // The timeouts limit each single receive or send, not the whole connection. They are set
    // before the first byte is awaited, so a client that never sends anything is covered too.
    timeval idle{kIdleSeconds, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
    // A TLS connection opens with a handshake record (type 22); anything else is plain HTTP.
    unsigned char first = 0;
    ssize_t peeked = -1;
    // Peeking leaves the byte in the socket, so the TLS handshake or the plain read that follows
    // still gets the complete stream.
    do
        peeked = ::recv(client, &first, 1, MSG_PEEK);
    while (peeked < 0 && errno == EINTR);
    if (peeked != 1) {
        ::close(client);
        return;
    }
    const bool plain = first != 0x16;
    SSL* ssl = plain ? nullptr : SSL_new(m_pContext);
    Link link{ssl, client};
    if (plain || (ssl && SSL_set_fd(ssl, client) == 1 && SSL_accept(ssl) == 1)) {
        Request request;
        request.plain = plain;
        int status = 0;
        // A false result with status 0 means the client went away before its headers were
        // complete, so there is nobody to answer. With another status the refusal is sent, and
        // logged with whatever was parsed by then.
        if (ReadRequest(link, request, status)) {
            const Response response = m_Routes.Dispatch(request);
            SendResponse(link, request, response);
        } else if (status != 0) {
            SendResponse(link, request, Response::Text(status, ReasonPhrase(status) + "\n"));
        }
        if (ssl)
            SSL_shutdown(ssl);
    }
    // SSL_free accepts null, the plain case. It does not close a descriptor given by SSL_set_fd,
    // so the socket is closed separately afterwards.
    SSL_free(ssl);
    ::close(client);
}

bool Server::ReadRequest(const Link& link, Request& request, int& status)
{
    std::string data;
    char buffer[16384];
    size_t headerEnd = std::string::npos;
    // The whole text is searched again after each read, so an end marker split between two reads
    // is found.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        // The limit is tested only while the end is missing, so the data can exceed it by one
        // buffer: at exactly 65536 bytes another read of up to 16384 is still made.
        if (data.size() > kMaxHeaderBytes) {
            status = 400;
            return false;
        }
        const int got = link.Read(buffer, sizeof buffer);
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(got));
    }
    const std::string head = data.substr(0, headerEnd);
    std::string body = data.substr(headerEnd + 4);

    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t first = requestLine.find(' ');
    // For "GET /a?b=1 HTTP/1.1" the blanks are at 3 and 10, giving the target "/a?b=1". Without
    // any blank, first + 1 wraps to 0 and this search fails as well.
    const size_t second = requestLine.find(' ', first + 1);
    // From here on every early return means a bad request unless it sets another status; only the
    // successful end puts it back to 0.
    status = 400;
    if (first == std::string::npos || second == std::string::npos)
        return false;
    request.method = requestLine.substr(0, first);
    request.target = requestLine.substr(first + 1, second - first - 1);
    // The query is cut off before decoding, so an encoded question mark in the path stays part of
    // the path.
    const size_t question = request.target.find('?');
    request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    if (request.target.empty() || request.target[0] != '/' ||
        !PercentDecode(request.target.substr(0, question), request.path))
        return false;
    // Names are stored in lower case for lookups such as "content-length". A line without a colon
    // is skipped, and a repeated header replaces the earlier value.
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
    }
    const std::string length = request.Header("content-length");
    if (!length.empty()) {
        size_t wanted = 0;
        // stoul throws both for text that is no number and for one out of range; either is
        // answered with 400.
        try {
            wanted = std::stoul(length);
        } catch (...) {
            return false;
        }
        if (wanted > kMaxBodyBytes) {
            status = 413;
            return false;
        }
        while (body.size() < wanted) {
            const int got = link.Read(buffer, sizeof buffer);
            if (got <= 0)
                return false;
            body.append(buffer, static_cast<size_t>(got));
        }
        // Drops bytes received beyond the stated length: with a length of 5 and 8 bytes read, the
        // first 5 are kept.
        body.resize(wanted);
    }
    request.body = std::move(body);
    status = 0;
    return true;
}

void Server::SendResponse(const Link& link, const Request& request, const Response& response)
{
    std::ifstream file;
    long long length = static_cast<long long>(response.body.size());
    int status = response.status;
    if (response.streamBytes >= 0) {
        // The declared length is independent of the number of bytes streamed, so the two can
        // differ. A negative one leaves out Content-Length, and the client then reads until the
        // connection closes.
        length = response.declaredLength;
    } else if (!response.file.empty()) {
        file.open(response.file, std::ios::binary);
        struct stat info {};
        // Being able to open the path is not enough, since a directory may open too; only a
        // regular file is served.
        if (file && ::stat(response.file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            length = static_cast<long long>(info.st_size);
        } else {
            file.close();
            status = 404;
            length = 0;
        }
    }
    m_Log.Write(request, status);
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    if (length >= 0)
        head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    // HEAD gets the headers alone, with the length the body would have had. A status changed above
    // belongs to a file that could not be served, announced with length 0, so nothing may follow
    // it.
    if (!link.WriteAll(head.data(), head.size()) || request.method == "HEAD" || status != response.status)
        return;
    if (response.streamBytes >= 0) {
        // Filler bytes, as many as asked for within the bound; the client may hang up at any time.
        const std::vector<char> chunk(1 << 16, 'x');
        long long left = std::min(response.streamBytes, kMaxAnswerBytes);
        while (left > 0) {
            const size_t count = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(chunk.size())));
            if (!link.WriteAll(chunk.data(), count))
                return;
            left -= static_cast<long long>(count);
        }
    } else if (file.is_open()) {
        std::vector<char> chunk(1 << 16);
        while (file) {
            file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // The last read usually hits the end of the file and fails the stream, but its bytes
            // still have to go out. A file of 70000 bytes is sent as 65536 and then 4464.
            const std::streamsize got = file.gcount();
            if (got <= 0 || !link.WriteAll(chunk.data(), static_cast<size_t>(got)))
                return;
        }
    } else {
        link.WriteAll(response.body.data(), response.body.size());
    }
}

} // namespace online_peer
