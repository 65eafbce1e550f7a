// SPrivateTempFolder: a folder of one operation's own for the files it needs
// only while it runs, removed with everything in it when the object goes
// (unless the operation keeps it as its result).
//
// The folder is made with mkdtemp (mode 0700) under the user's temporary
// folder ($TMPDIR, else /tmp) or under a given parent, so nobody else can
// see, replace or guess its files; the files are made with mkstemps, each
// with a fresh name. Nothing is ever written into the shared temporary
// folder itself.
//
// While the object lives it holds an advisory lock (flock) on the folder; the
// kernel drops it when the process dies. A folder of an operation that was
// killed or crashed can therefore be told from one in use: RemoveStale takes
// away the folders of a prefix that no living object holds.
//
// Paths are UTF-8. One thread uses one folder; nothing throws.
#pragma once

#include <string>

class SPrivateTempFolder {
public:
    // prefix starts the folder's name ("tf-mux" gives "tf-mux-XXXXXX").
    explicit SPrivateTempFolder(const std::string& prefix);
    SPrivateTempFolder(const std::string& prefix, const std::string& parent);
    SPrivateTempFolder(const SPrivateTempFolder&) = delete;
    SPrivateTempFolder& operator=(const SPrivateTempFolder&) = delete;
    ~SPrivateTempFolder();

    // False when the folder could not be made.
    bool IsValid() const { return !m_Path.empty(); }
    // The folder's path without a trailing slash; empty when it is not valid.
    const std::string& Path() const { return m_Path; }
    // A new empty file of the folder named stem, six random characters and
    // suffix ("soundtrack-", ".wav"); empty when it cannot be made.
    std::string MakeFile(const std::string& stem, const std::string& suffix) const;
    // A new folder of the given name inside (mode 0700); empty when it
    // cannot be made or the name would leave the folder.
    std::string MakeFolder(const std::string& name) const;
    // The folder stays when the object goes: its files are the result of
    // the operation, handed on (a report that a viewer shows afterwards).
    void Keep() { m_bKeep = true; }

    // Removes, with everything in them, the folders named prefix + "-" + six
    // characters in the user's temporary folder (or in parent) that belong to
    // this user and that no SPrivateTempFolder of any process holds: what
    // operations that were killed left. Returns how many were removed.
    static int RemoveStale(const std::string& prefix);
    static int RemoveStale(const std::string& prefix, const std::string& parent);

private:
    std::string m_Path;
    int m_LockFd = -1;
    bool m_bKeep = false;
};
