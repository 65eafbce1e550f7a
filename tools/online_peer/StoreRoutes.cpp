// The store's pages as the program meets them: every page carries its answer for
// the program in "meta" elements (contents percent-encoded, a blank as "+"), and the
// store knows a logged-in user by the session cookie "PHPSESSID".
//
//   POST /store/tnr/login[/]   the login form: exactly the fields email, pwd,
//                              platform, app and version, once each, form-encoded
//                              (anything else: 400). The accounts are the lines
//                              "e-mail TAB password TAB first name" of
//                              <root>/store/accounts. A known account gets a new
//                              session cookie and the answer "logged in" with the
//                              user, the counts and the cart; any other "bad login".
//                              A fixture <root>/store/pages/login.redirect
//                              ("[STATUS ]ADDRESS") answers every login with that
//                              redirect instead.
//   /store/tnr/<page>[/...]    any method: the fixture <root>/store/pages/<page>.<n>
//                              for the page's n-th request, else
//                              <root>/store/pages/<page>, as an HTML page; a fixture
//                              <page>.redirect holds "[STATUS ]ADDRESS" to redirect
//                              to (302 unless a status is given).
//                              Without a fixture, "cart" answers from the session:
//                              its user ("null" without one), the counts of
//                              <root>/store/counts ("items saved") and the cart
//                              <root>/store/cart.json.
#include "PeerRoutes.h"

#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace online_peer {

namespace {

struct StoreSession {
    std::string email;
    std::string name;
};

// Shared by the store's route handlers, which run on the connections' threads. The lock guards
// both maps; root is set before the routes are added and only read afterwards.
struct StoreState {
    std::string root;
    std::mutex lock;
    std::map<std::string, StoreSession> sessions;
    std::map<std::string, int> pageRequests;
};

// An empty result can mean a missing or an empty file; found tells them apart. Nothing is cached,
// so a fixture changed between two requests takes effect at once.
std::string StoreReadFile(const std::filesystem::path& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream text;
    if (found)
        text << in.rdbuf();
    return text.str();
}

// Works on bytes, so "é" in UTF-8 becomes "%C3%A9". A double quote becomes "%22" and cannot end
// the attribute the text is placed in. The unsigned byte keeps the table index within 0 to 15 for
// values above 127.
std::string StoreEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '*') {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

std::string StoreJsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // An escape is six characters and a terminating zero, which fits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Only the contents are encoded; the names go into the page as given, so callers pass plain ones.
Response StorePage(const std::vector<std::pair<std::string, std::string>>& metas)
{
    std::string html = "<!DOCTYPE html>\n<html><head><title>Store</title>\n";
    for (const auto& [name, content] : metas)
        html += "<meta name=\"" + name + "\" content=\"" + StoreEncode(content) + "\">\n";
    html += "</head><body><p>Store</p></body></html>\n";
    return Response::Text(200, html, "text/html; charset=utf-8");
}

// The form's fields, decoded; false when a field is not "name=value" or an escape is broken.
bool StoreFormFields(const std::string& body, std::vector<std::pair<std::string, std::string>>& fields)
{
    size_t start = 0;
    // The bound includes the end, so an empty body or a trailing "&" yields one more, empty field.
    // That has no "=" and makes the whole form invalid: "a=1&" is refused.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        // The first "=" divides the field, so "a=b=c" has the value "b=c". Splitting comes before
        // decoding, which keeps an encoded "&" or "=" as part of the data.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            return false;
        std::string name;
        std::string value;
        if (!PercentDecode(pair.substr(0, equals), name, true) || !PercentDecode(pair.substr(equals + 1), value, true))
            return false;
        fields.emplace_back(name, value);
        start = end + 1;
    }
    return true;
}

// Gives the first cookie of that name, or empty text without one. In "a=1; PHPSESSID=7f" the
// second round starts at 4 and drops the blank. Comparing with the "=" included keeps a longer
// name with the same beginning from matching.
std::string StoreCookieValue(const Request& request, const std::string& name)
{
    const std::string header = request.Header("cookie");
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string pair = header.substr(start, end - start);
        while (!pair.empty() && pair.front() == ' ')
            pair.erase(0, 1);
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return std::string();
}

std::string StoreNewSessionId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    // Each byte gives two digits, 0x7f for example "7f", so an id has 32 characters.
    for (const unsigned char b : bytes) {
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 15]);
    }
    return id;
}

// "items saved" of the counts file, and the cart array.
void StoreCart(const std::string& root, long& items, long& saved, std::string& cart)
{
    bool found = false;
    std::istringstream counts(StoreReadFile(std::filesystem::path(root) / "store" / "counts", found));
    // A missing or short counts file leaves zeros: "3 1" gives 3 and 1, while "3" alone gives 3
    // and 0.
    items = 0;
    saved = 0;
    counts >> items >> saved;
    cart = StoreReadFile(std::filesystem::path(root) / "store" / "cart.json", found);
    // The second read has overwritten found, so this concerns the cart file alone. An empty array
    // keeps the cart valid JSON when there is no such file.
    if (!found)
        cart = "[]";
}

// Gives members without braces, for splicing into a larger object. Without a session the e-mail is
// the quoted text "null", not a JSON null, and there is no name.
std::string StoreUserMembers(const StoreSession* session)
{
    if (session == nullptr)
        return "\"email\":\"null\"";
    return "\"email\":" + StoreJsonText(session->email) + ",\"name\":" + StoreJsonText(session->name);
}

Response StoreLogin(StoreState& state, const Request& request)
{
    // The redirect is looked for before the form is read, so it answers malformed logins as well.
    // If Redirect does not accept the file's text, the login goes on as usual.
    bool redirected = false;
    const std::string location =
        StoreReadFile(std::filesystem::path(state.root) / "store" / "pages" / "login.redirect", redirected);
    Response moved;
    if (redirected && Response::Redirect(location, moved))
        return moved;
    std::vector<std::pair<std::string, std::string>> fields;
    if (!StoreFormFields(request.body, fields) || fields.size() != 5)
        return Response::Text(400, "bad form\n");
    std::map<std::string, std::string> form;
    for (const auto& [name, value] : fields)
        form[name] = value;
    // Together with the count of five this proves that each field came exactly once. With "email"
    // twice and "version" missing there are five fields, but the map holds only four names and the
    // form is refused.
    for (const char* name : {"email", "pwd", "platform", "app", "version"})
        if (form.count(name) != 1)
            return Response::Text(400, "bad form\n");

    bool found = false;
    std::istringstream accounts(StoreReadFile(std::filesystem::path(state.root) / "store" / "accounts", found));
    StoreSession session;
    bool known = false;
    for (std::string line; std::getline(accounts, line);) {
        const size_t first = line.find('\t');
        // A line with fewer than two tabs is skipped. In "a TAB b TAB Ann" the tabs are at 1 and
        // 3, so the password is the one character at 2 and the name starts at 4; further tabs
        // would belong to the name.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            continue;
        if (line.substr(0, first) == form["email"] && line.substr(first + 1, second - first - 1) == form["pwd"]) {
            session = {form["email"], line.substr(second + 1)};
            known = true;
            break;
        }
    }
    // A failed login is still an HTTP 200 with the status "success"; only "resp" tells it apart.
    // It gets neither a cookie nor a cart.
    if (!known)
        return StorePage({{"ov-resp", "{\"req\":\"login\",\"status\":\"success\",\"resp\":\"bad login\"}"}});

    const std::string id = StoreNewSessionId();
    {
        // Held just for the insertion, so that reading the fixture files below does not block
        // other requests. Earlier sessions of the same user stay valid.
        const std::lock_guard<std::mutex> guard(state.lock);
        state.sessions[id] = session;
    }
    long items = 0;
    long saved = 0;
    std::string cart;
    StoreCart(state.root, items, saved, cart);
    // The e-mail appears twice, at the top level and again inside "user", which also returns the
    // password as the form sent it.
    const std::string answer = "{\"req\":\"login\",\"status\":\"success\",\"resp\":\"logged in\"," +
                               StoreUserMembers(&session) + ",\"itemcount\":" + std::to_string(items) +
                               ",\"savedcount\":" + std::to_string(saved) +
                               ",\"user\":{\"email\":" + StoreJsonText(session.email) +
                               ",\"pwd\":" + StoreJsonText(form["pwd"]) + ",\"show_message\":\"\"}}";
    Response response = StorePage({{"ov-resp", answer}, {"ov-cart", cart}});
    // StoreCartPage finds the session by this value. "Secure" makes a conforming client send it
    // back over HTTPS only.
    response.headers.emplace_back("Set-Cookie", "PHPSESSID=" + id + "; path=/; Secure; HttpOnly");
    return response;
}

Response StoreCartPage(StoreState& state, const Request& request)
{
    StoreSession session;
    bool known = false;
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        const auto it = state.sessions.find(StoreCookieValue(request, "PHPSESSID"));
        if (it != state.sessions.end()) {
            // Copied while the lock is held, because the answer is put together after it is
            // released, when other threads may be changing the map.
            session = it->second;
            known = true;
        }
    }
    long items = 0;
    long saved = 0;
    std::string cart;
    StoreCart(state.root, items, saved, cart);
    // A missing or unknown cookie is no error: the page then names no user but carries the same
    // counts and cart, which come from the files and not from the session.
    const std::string answer =
        "{\"req\":\"cart\",\"status\":\"success\"," + StoreUserMembers(known ? &session : nullptr) +
        ",\"itemcount\":" + std::to_string(items) + ",\"savedcount\":" + std::to_string(saved) + "}";
    return StorePage({{"ov-resp", answer}, {"ov-cart", cart}});
}

Response StoreFixturePage(StoreState& state, const Request& request)
{
    const std::string rest = request.rest;
    // Only the first segment chooses the page, so "cart" and "cart/add" share their fixtures and
    // their request count.
    const std::string page = rest.substr(0, rest.find('/'));
    // The page becomes part of a file name. It can hold no slash after the cut above, and an empty
    // name or one containing ".." is answered as not found.
    if (page.empty() || page.find("..") != std::string::npos)
        return Response::NotFound();
    int count = 0;
    {
        const std::lock_guard<std::mutex> guard(state.lock);
        // Raised and read under one lock, so simultaneous requests get different numbers. It
        // counts every request for the page, including those answered by a redirect or without a
        // numbered fixture.
        count = ++state.pageRequests[page];
    }
    const std::filesystem::path pages = std::filesystem::path(state.root) / "store" / "pages";
    bool found = false;
    const std::string location = StoreReadFile(pages / (page + ".redirect"), found);
    Response moved;
    if (found && Response::Redirect(location, moved))
        return moved;
    // The first request for "cart" tries "cart.1", the second "cart.2", and each falls back to
    // plain "cart". The fixture's text is sent as it is, so its meta contents must already be
    // encoded.
    std::string html = StoreReadFile(pages / (page + "." + std::to_string(count)), found);
    if (!found)
        html = StoreReadFile(pages / page, found);
    if (found)
        return Response::Text(200, html, "text/html; charset=utf-8");
    if (page == "cart")
        return StoreCartPage(state, request);
    return Response::NotFound();
}

} // namespace

void AddStoreRoutes(RouteTable& routes, const Options& options)
{
    // Each handler holds a share of this one state, which keeps it alive as long as the handlers
    // and lets the cart page see the sessions that logins create.
    auto state = std::make_shared<StoreState>();
    state->root = options.root;
    // The program sends the login with its affiliate suffix, "/store/tnr/login/?...".
    for (const char* path : {"/store/tnr/login", "/store/tnr/login/"})
        routes.Add("POST", path, [state](const Request& request) { return StoreLogin(*state, request); });
    routes.Add("*", "/store/tnr/*", [state](const Request& request) { return StoreFixturePage(*state, request); });
}

} // namespace online_peer
