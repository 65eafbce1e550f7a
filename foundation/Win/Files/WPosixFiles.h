// The file-system calls behind the file operations (SFileOps, CShellFileOp,
// SFolder, SFileLock), on POSIX. Paths are UTF-8. Results are 0 for success
// or the errno value of the first failure; nothing throws.
//
// Copies and moves replace an existing target atomically: the new content is
// written to a temporary file beside the target and renamed over it, so a
// failure leaves the old target as it was. Tree removal never follows symbolic
// links, never crosses into another mounted file system, and refuses "/", the
// user's home folder (and every folder that holds it) and mount points.
#pragma once

#include <cstddef>
#include <string>

class WPosixFiles {
public:
    // Copies the regular file from onto to (the file's permission bits too).
    static int CopyFile(const std::string& from, const std::string& to);
    // Moves a file or folder: a rename on one file system, otherwise a copy
    // followed by the removal of the source.
    static int Move(const std::string& from, const std::string& to);
    // Copies a file, or a folder with everything in it, to the path to
    // (symbolic links are copied as links).
    static int CopyAny(const std::string& from, const std::string& to);
    // Removes one file or symbolic link (never what a link points to).
    static int RemoveFile(const std::string& path);
    // Removes a folder and everything in it, or the link when path is a
    // symbolic link. Carries on past entries it cannot remove and reports the
    // first failure; EPERM for a protected folder, which is left untouched.
    static int RemoveTree(const std::string& path);
    // True for "/", the home folder, a folder that holds it, and mount points.
    static bool IsProtectedFolder(const std::string& path);
    // Writes every byte to the descriptor, carrying on after interrupted and
    // partial writes.
    static int WriteAll(int fd, const void* data, size_t size);
    // Creates the folder and every missing parent.
    static int CreateFolders(const std::string& path);
    // Adds the owner's write permission (the counterpart of clearing a
    // read-only attribute); nothing for a symbolic link.
    static int MakeOwnerWritable(const std::string& path);
    // Gives target the read and write permission bits of source (execute bits
    // only when target is a folder), the counterpart of taking over the
    // access list of a folder. Trailing separators are ignored.
    static bool CopyPermissions(const std::string& source, const std::string& target);

    // lstat helpers.
    static bool Exists(const std::string& path);
    static bool IsFolder(const std::string& path);     // follows links
    static bool IsRealFolder(const std::string& path); // a folder, not a link to one
    // A regular file (follows links), found without opening it: a pipe or a
    // device named by someone else is never opened, so never waited on.
    static bool IsRegularFile(const std::string& path);
};
