/*
 * Decides whether an address may be opened and hands it to the desktop's opener. ShowURL accepts
 * two kinds: a file address that LocalDocumentPath resolves to an existing document of a few
 * listed extensions, and an http or https address that passes IsWebAddress. Anything else returns
 * false before a process is started.
 */
#include "SInternet.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

bool SInternet::IsAvailable()
{
    return true;
}

bool SInternet::IsWebAddress(const SString& url)
{
    const std::string text = url.ToUTF8();
    // Refuses spaces and control characters anywhere in the address. The unsigned type lets UTF-8
    // bytes of 0x80 and above through.
    for (const unsigned char c : text)
        if (c <= 0x20 || c == 0x7F)
            return false;
    std::string lower;
    for (const unsigned char c : text.substr(0, 8))
        lower += char(std::tolower(c));
    size_t hostStart = 0;
    if (lower.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (lower.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return false;
    // A host must follow the scheme.
    return hostStart < text.size() && text[hostStart] != '/' && text[hostStart] != '?' && text[hostStart] != '#';
}

std::string SInternet::LocalDocumentPath(const SString& url)
{
    const std::string text = url.ToUTF8();
    const std::string scheme = "file://";
    if (text.size() <= scheme.size())
        return {};
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i])
            return {};
    std::string path;
    for (size_t i = scheme.size(); i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return {};
        if (c != '%') {
            path += static_cast<char>(c);
            continue;
        }
        // Both hex digits must be present: "%20" adds one space and skips two characters, while
        // "%2" at the end refuses the address. A decoded "%00" is caught by the NUL test below.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return {};
        path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    // Only an absolute path on this machine ("file:///..."), no host.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return {};
    std::error_code ec;
    const std::filesystem::path file(path);
    // With the error_code overload, a missing or unreadable file gives false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(file, ec))
        return {};
    std::string extension = file.extension().string();
    // Lowercasing makes "A.HTML" pass like "a.html".
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".htm" && extension != ".html" && extension != ".txt")
        return {};
    return path;
}

bool SInternet::ShowURL(const SString& url)
{
    std::string address = LocalDocumentPath(url);
    // A file address refused above is refused by IsWebAddress as well, since its scheme is neither
    // http nor https.
    if (address.empty()) {
        if (!IsWebAddress(url))
            return false;
        address = url.ToUTF8();
    }
    std::string program = "xdg-open";
    // The address goes to the program as one argument with no shell between, so characters such as
    // & or ; keep their plain meaning.
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener hands the address to the browser and ends; reap it without waiting here.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
