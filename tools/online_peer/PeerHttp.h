// The HTTP side of the online peer: a parsed request, the response a route gives,
// and the route table that picks a route for each request.
//
// Routes are added by method ("GET", "POST", ... or "*" for any) and path. A path
// ending in "/*" is a prefix route and takes every path below it; other paths match
// exactly. An exact route wins over prefix routes, and a longer prefix over a
// shorter one. Each group of routes (the fixtures, later the store's pages) lives
// in a file of its own with a function that adds them to the table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace online_peer {

struct Request {
    std::string method;
    // The request target as sent, and its parts: the path percent-decoded, the query as sent.
    std::string target;
    std::string path;
    std::string query;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
    // For prefix routes: the part of the path below the route's prefix (no leading "/").
    std::string rest;
    // Whether it came as plain HTTP rather than over TLS.
    bool plain = false;

    std::string Header(const std::string& lowerName) const;
    // A query parameter's value (percent-decoded); empty when absent.
    std::string QueryValue(const std::string& name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body is this file's contents, streamed (body is ignored).
    std::string file;
    // When 0 or more, the body is this many filler bytes (body and file are ignored),
    // sent with the Content-Length declaredLength, or none when that is below 0.
    long long streamBytes = -1;
    long long declaredLength = -1;

    static Response Text(int status, const std::string& text, const std::string& type = "text/plain");
    static Response NotFound();
    // A redirect fixture's text, "[STATUS ]ADDRESS" (302 when no status is given),
    // as its answer; false when the text holds no address.
    static bool Redirect(const std::string& text, Response& response);
};

using Handler = std::function<Response(const Request&)>;

class RouteTable {
public:
    void Add(const std::string& method, const std::string& path, Handler handler);
    // The response of the route that takes the request; 404 when none does, 405 when
    // the path is known under another method. Fills request.rest for prefix routes.
    Response Dispatch(Request& request) const;

private:
    struct Route {
        std::string method;
        std::string path; // without the "/*" of a prefix route
        bool prefix = false;
        Handler handler;
    };
    std::vector<Route> m_Routes;
};

// "%41" -> "A" (and, in query values, "+" -> " "); false for a broken escape or an
// encoded NUL.
bool PercentDecode(const std::string& text, std::string& decoded, bool plusIsSpace = false);
std::string ReasonPhrase(int status);

// The request log: one line "METHOD target status" per answered request (with
// " http" after it for a request that came as plain HTTP), written before the
// answer is sent, so a client that has its answer finds its line.
class RequestLog {
public:
    explicit RequestLog(std::string path) : m_Path(std::move(path)) {}
    void Write(const Request& request, int status);

private:
    std::string m_Path;
    std::mutex m_Lock;
};

} // namespace online_peer
