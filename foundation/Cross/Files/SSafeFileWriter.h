// SSafeFileWriter: the one way this system saves a file.
//
// Every file the system writes as a whole (documents, settings, copies, decoded
// audio, raw whole-file writes) is saved through this class, so that a save that
// fails or is killed at any point leaves either the old file or the new one on
// disk, never a torn one:
//
//   1. Begin removes temporaries that earlier saves of the same file left behind
//      when their process died, then creates a new temporary file in the
//      target's own folder (so that the rename below stays on one file system).
//   2. The caller writes the new contents (Write, or its own calls on
//      Descriptor()).
//   3. Commit flushes the temporary to disk (fsync), renames it over the target
//      and flushes the folder, so that the rename itself survives a power loss.
//   On any failure, and when the writer is dropped without Commit, the
//   temporary is removed and the target is left exactly as it was.
//
// Temporaries are named "." + target name + "." + 8 letters or digits + ".tmp"
// in the target's folder (the target name cut short when the whole would pass
// the file system's limit of 255 bytes). The writer holds an exclusive advisory
// lock (flock) on its temporary until the rename, and the kernel drops it when
// the process dies: a temporary of that naming that can be locked belongs to no
// running save and is removed by the next save of the same file; one still
// locked belongs to a save in progress (another thread or process) and is left.
//
// A target that is a symbolic link is replaced through the link (the file it
// names is replaced, the link stays) unless Options::followLink is false. The
// new file takes the old file's permission bits, or 0666 less the umask for a
// new file, unless Options::mode sets them.
//
// Paths are UTF-8 (bytes as the file system has them). Results are 0 for
// success or the errno value of the first failure; nothing throws. One thread
// uses one writer; any number of writers may save different files, or the same
// file, at once (the last rename wins, each file whole).
#pragma once

#include <cstddef>
#include <string>

class SSafeFileWriter {
public:
    struct Options {
        // Permission bits of the saved file; negative: those of the file it
        // replaces, else 0666 less the umask.
        int mode = -1;
        // Replace the file that a symbolic link names instead of the link.
        bool followLink = true;
    };

    SSafeFileWriter() = default;
    // Abandons a save that was begun and not committed.
    ~SSafeFileWriter();
    SSafeFileWriter(const SSafeFileWriter&) = delete;
    SSafeFileWriter& operator=(const SSafeFileWriter&) = delete;

    // Starts saving path (abandoning a save begun before). 0 or errno.
    int Begin(const std::string& path, const Options& options);
    int Begin(const std::string& path) { return Begin(path, Options()); }
    bool IsOpen() const { return m_Fd >= 0; }
    // The temporary file, open for reading and writing; -1 when no save is open.
    int Descriptor() const { return m_Fd; }
    // The file that Commit replaces (a link resolved), and the temporary.
    const std::string& TargetPath() const { return m_Target; }
    const std::string& TemporaryPath() const { return m_Temp; }

    // Appends bytes at the descriptor's position. 0 or errno; a failure marks
    // the save as failed, so that Commit refuses it.
    int Write(const void* data, size_t size);
    // Marks the save as failed after a write of the caller's own failed.
    void MarkFailed() { m_Failed = true; }
    bool HasFailed() const { return m_Failed; }

    // Flushes, renames over the target and flushes the folder. 0 or errno
    // (EIO for a save marked failed); on failure the temporary is gone and
    // the target unchanged. The writer is closed afterwards either way.
    int Commit();
    // Removes the temporary; the target stays as it was.
    void Abandon();

    // Saves bytes as the whole contents of path in one call.
    static int WriteWhole(const std::string& path, const void* data, size_t size, const Options& options);
    static int WriteWhole(const std::string& path, const std::string& bytes)
    {
        return WriteWhole(path, bytes.data(), bytes.size(), Options());
    }

    // True when name (a bare file name) is a temporary of a save of target
    // (a bare file name), as Begin names them.
    static bool IsTemporaryName(const std::string& name, const std::string& target);
    // Removes the temporaries of target left by saves that are no longer
    // running; returns how many were removed.
    static int RemoveStaleTemporaries(const std::string& path);
    // The same for the saves of every file in folder whose name (as far as
    // its temporary's name keeps it) ours accepts: what killed saves of any
    // such file left there.
    static int RemoveStaleTemporariesIn(const std::string& folder, bool (*ours)(const std::string& target));

private:
    void Close();

    int m_Fd = -1;
    bool m_Failed = false;
    std::string m_Target;
    std::string m_Temp;
};
