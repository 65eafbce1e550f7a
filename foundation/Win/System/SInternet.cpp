#include "SInternet.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <string>
#include <thread>

extern char** environ;

bool SInternet::IsAvailable()
{
    return true;
}

bool SInternet::IsWebAddress(const SString& url)
{
    const std::string text = url.ToUTF8();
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

bool SInternet::ShowURL(const SString& url)
{
    if (!IsWebAddress(url))
        return false;
    std::string address = url.ToUTF8();
    std::string program = "xdg-open";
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
