/*
 * Supplies the request lookups, ready-made answers, route choice, percent-decoding and request log
 * that an HTTP peer is built from. A request goes to RouteTable::Dispatch, which compares it with
 * the added routes, fills in the part below a prefix and calls the winning handler; that handler
 * can read parameters through QueryValue and build its answer with the Response helpers. Routes
 * are added without a lock, so the table has to be complete before several threads dispatch from
 * it, while the log has its own mutex.
 */
#include "PeerHttp.h"

#include <fstream>

namespace online_peer {

std::string Request::Header(const std::string& lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// Parameter names are compared as sent, without decoding, and the first match decides: "a=1&a=2"
// gives "1" for "a". A name without "=" and a value with a broken escape both give an empty
// string, just like an absent name.
std::string Request::QueryValue(const std::string& name) const
{
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            std::string value;
            if (equals != std::string::npos && PercentDecode(pair.substr(equals + 1), value, true))
                return value;
            return std::string();
        }
        // After the last pair, end equals query.size(), so start moves one past it and ends the
        // loop.
        start = end + 1;
    }
    return std::string();
}

Response Response::Text(int status, const std::string& text, const std::string& type)
{
    Response response;
    response.status = status;
    response.headers.emplace_back("Content-Type", type);
    response.body = text;
    return response;
}

Response Response::NotFound()
{
    return Text(404, "not found\n");
}

// The response is assigned only on success, so a caller that gets false can go on filling its own.
bool Response::Redirect(const std::string& text, Response& response)
{
    std::string location = text;
    while (!location.empty() && (location.back() == '\n' || location.back() == '\r' || location.back() == ' '))
        location.pop_back();
    int status = 302;
    const size_t blank = location.find(' ');
    // Both tests together mean exactly three digits before the first blank, which keeps stoi from
    // throwing: "307 /x" gives status 307 and "/x", while "/a b" stays whole with 302.
    if (blank == 3 && location.find_first_not_of("0123456789") == 3) {
        status = std::stoi(location.substr(0, 3));
        location.erase(0, 4);
    }
    if (location.empty() || status < 300 || status > 399)
        return false;
    response = Text(status, "moved\n");
    response.headers.emplace_back("Location", location);
    return true;
}

void RouteTable::Add(const std::string& method, const std::string& path, Handler handler)
{
    Route route;
    route.method = method;
    route.prefix = path.size() >= 2 && path.compare(path.size() - 2, 2, "/*") == 0;
    route.path = route.prefix ? path.substr(0, path.size() - 1) : path; // keeps the "/"
    route.handler = std::move(handler);
    m_Routes.push_back(std::move(route));
}

Response RouteTable::Dispatch(Request& request) const
{
    const Route* best = nullptr;
    bool otherMethod = false;
    for (const Route& route : m_Routes) {
        const bool matches =
            route.prefix ? request.path.compare(0, route.path.size(), route.path) == 0 : request.path == route.path;
        if (!matches)
            continue;
        // A GET route also takes HEAD requests.
        if (route.method != "*" && route.method != request.method &&
            !(route.method == "GET" && request.method == "HEAD")) {
            otherMethod = true;
            continue;
        }
        // On a tie the route added first stays.
        const bool better = !best || (best->prefix && !route.prefix) ||
                            (best->prefix && route.prefix && route.path.size() > best->path.size());
        if (better)
            best = &route;
    }
    if (!best)
        return otherMethod ? Response::Text(405, "method not allowed\n") : Response::NotFound();
    request.rest = best->prefix ? request.path.substr(best->path.size()) : std::string();
    return best->handler(request);
}

bool PercentDecode(const std::string& text, std::string& decoded, bool plusIsSpace)
{
    decoded.clear();
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += plusIsSpace && text[i] == '+' ? ' ' : text[i];
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the end fails before anything past it
        // is read.
        if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0)
            return false;
        const char c = static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        if (c == '\0')
            return false;
        decoded += c;
        i += 2;
    }
    return true;
}

std::string ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

void RequestLog::Write(const Request& request, int status)
{
    if (m_Path.empty())
        return;
    // Keeps lines from concurrent requests whole; the stream is destroyed before the guard, so the
    // line is flushed while the lock is still held.
    const std::lock_guard<std::mutex> guard(m_Lock);
    std::ofstream out(m_Path, std::ios::app);
    out << request.method << ' ' << request.target << ' ' << status << (request.plain ? " http" : "") << '\n';
}

} // namespace online_peer
