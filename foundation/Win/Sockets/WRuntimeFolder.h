// WRuntimeFolder: the per-user folder of the program's sockets and locks:
// "$XDG_RUNTIME_DIR/tenorfield/", or "/tmp/tenorfield-<uid>/" when the
// session has no runtime folder (the variable is unset, not absolute, or the
// folder cannot be made there).
//
// The folder is made 0700 on first use. One that exists is used only when it
// is a real folder (not a link) owned by the effective user; group and other
// bits found on it are taken away. A folder of another user (someone may make
// "/tmp/tenorfield-<uid>" first) is never used: Path returns an empty string
// and errno tells why.
//
// Any thread; nothing is cached (tests move XDG_RUNTIME_DIR between cases).
#pragma once

#include <string>

class WRuntimeFolder {
public:
    // The folder, with a trailing "/", made and checked; empty on failure.
    static std::string Path();

    // The folder below parent ("<parent>/<name>/"), made and checked as Path
    // does; empty on failure.
    static std::string MakePrivateFolder(const std::string& parent, const std::string& name);

    // The longest socket path the system takes (sockaddr_un's sun_path less its terminator).
    static size_t MaxSocketPathLength();
};
