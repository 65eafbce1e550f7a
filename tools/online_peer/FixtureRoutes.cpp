// Fixture files: whatever a test has put into the peer's root folder, served as
// it is, byte for byte. Tests make a file appear, change or vanish by writing the
// folder, so every answer the tests need (a signed archive, a tampered one, a
// missing signature) is a file. A file "<path>.hold" beside it holds the answer
// back for as long as it exists (at most kFixtureHoldSeconds), so that a test can
// tell what its client does while the server is silent.
//
// Two more files beside a path change its answer: "<path>.redirect" holds
// "[STATUS ]ADDRESS" and answers with that redirect (302 unless a status is given);
// "<path>.length" holds "DECLARED SENT" and answers with SENT filler bytes under the
// Content-Length DECLARED ("-": none), so that a test can offer a client far more
// than it should take without storing it (at most Server::kMaxAnswerBytes are sent).
#include "PeerRoutes.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace online_peer {

namespace {

// The file a path names below the root; empty for a path that would leave it.
std::string FixturePath(const std::string& root, const std::string& rest)
{
    namespace fs = std::filesystem;
    const fs::path relative(rest);
    if (rest.empty() || relative.is_absolute())
        return std::string();
    for (const fs::path& part : relative)
        if (part == "..")
            return std::string();
    std::error_code error;
    const fs::path base = fs::weakly_canonical(root, error);
    const fs::path file = fs::weakly_canonical(base / relative, error);
    if (error)
        return std::string();
    const std::string baseText = base.string() + "/";
    return file.string().compare(0, baseText.size(), baseText) == 0 ? file.string() : std::string();
}

constexpr int kFixtureHoldSeconds = 60;

// Waits while the hold file of the fixture exists.
void WaitWhileHeld(const std::string& path)
{
    const std::string hold = path + ".hold";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kFixtureHoldSeconds);
    while (std::filesystem::exists(hold) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

void AddFixtureRoutes(RouteTable& routes, const Options& options)
{
    const std::string root = options.root;
    routes.Add("GET", "/*", [root](const Request& request) {
        const std::string path = FixturePath(root, request.rest);
        if (!path.empty())
            WaitWhileHeld(path);
        if (path.empty())
            return Response::NotFound();
        Response response;
        if (std::ifstream redirect{path + ".redirect"}) {
            std::ostringstream text;
            text << redirect.rdbuf();
            if (Response::Redirect(text.str(), response))
                return response;
        }
        if (std::ifstream length{path + ".length"}) {
            std::string declared;
            long long sent = -1;
            length >> declared >> sent;
            if (sent >= 0) {
                response.declaredLength = declared == "-" ? -1 : std::stoll(declared);
                response.streamBytes = sent;
                response.headers.emplace_back("Content-Type", "application/octet-stream");
                return response;
            }
        }
        if (!std::filesystem::is_regular_file(path))
            return Response::NotFound();
        response.headers.emplace_back("Content-Type", "application/octet-stream");
        response.file = path;
        return response;
    });
}

} // namespace online_peer
