// A SQLite VFS over the default one, for what a test cannot bring about for real on an ordinary file system
// (and as root, who may write anything): a volume mounted read-only, a disk that is full, and a process
// killed at a chosen write. While a SQLiteFaultVfs object lives it is SQLite's default VFS, so every
// connection opened meanwhile goes through it; the files themselves are real and stay where they are.
//
// - ReadOnlyVolume: database files open read-only as SQLite opens them on such a volume, and no journal can
//   be made beside them (temporary files elsewhere still can).
// - DiskFull: every write that would make a file longer fails with SQLITE_FULL, as the operating system's
//   "no space" does; writes within a file's length go through.
// - KillAtWrite: the process kills itself (SIGKILL) just before its limit-th write, as a crash would stop it:
//   use it in a forked child. What counts are the writes and truncations of database files and the deletion
//   of journals (the last step of a commit): every state a database file passes through. A kill while a
//   journal is being written leaves the file as before that transaction, as a kill at its first write does.
// - Counted: no fault, only the writes counted.
// In every mode the files are not synced: what the tests stop is a process, whose writes the operating system
// keeps, and a sync per transaction would make a test of many starts slow.
//
// One at a time, on the thread that uses the connections.
#pragma once

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace tf::test {

class SQLiteFaultVfs {
public:
    enum class Mode { ReadOnlyVolume, DiskFull, KillAtWrite, Counted };

    explicit SQLiteFaultVfs(Mode mode, long long limit = 0)
    {
        State& state = Shared();
        state.mode = mode;
        state.limit = limit;
        state.writes = 0;
        state.base = sqlite3_vfs_find(nullptr);
        std::memset(&m_Vfs, 0, sizeof(m_Vfs));
        m_Vfs.iVersion = 1;
        m_Vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + state.base->szOsFile;
        m_Vfs.mxPathname = state.base->mxPathname;
        m_Vfs.zName = "tf-fault";
        m_Vfs.xOpen = &Open;
        m_Vfs.xDelete = &Delete;
        m_Vfs.xAccess = &Access;
        m_Vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return Shared().base->xFullPathname(Shared().base, name, size, out);
        };
        m_Vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return Shared().base->xDlOpen(Shared().base, name); };
        m_Vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { Shared().base->xDlError(Shared().base, size, out); };
        m_Vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* name) {
            return Shared().base->xDlSym(Shared().base, handle, name);
        };
        m_Vfs.xDlClose = [](sqlite3_vfs*, void* handle) { Shared().base->xDlClose(Shared().base, handle); };
        m_Vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
            return Shared().base->xRandomness(Shared().base, size, out);
        };
        m_Vfs.xSleep = [](sqlite3_vfs*, int micro) { return Shared().base->xSleep(Shared().base, micro); };
        m_Vfs.xCurrentTime = [](sqlite3_vfs*, double* now) { return Shared().base->xCurrentTime(Shared().base, now); };
        m_Vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
            return Shared().base->xGetLastError(Shared().base, size, out);
        };
        sqlite3_vfs_register(&m_Vfs, 1);
    }
    ~SQLiteFaultVfs()
    {
        sqlite3_vfs_unregister(&m_Vfs);
        sqlite3_vfs_register(Shared().base, 1);
    }
    SQLiteFaultVfs(const SQLiteFaultVfs&) = delete;
    SQLiteFaultVfs& operator=(const SQLiteFaultVfs&) = delete;

    // The writes counted so far.
    static long long Writes() { return Shared().writes; }

private:
    struct State {
        Mode mode = Mode::DiskFull;
        long long limit = 0;
        long long writes = 0;
        sqlite3_vfs* base = nullptr;
    };
    static State& Shared()
    {
        static State state;
        return state;
    }

    struct FaultFile {
        sqlite3_file base;
        sqlite3_file* real;
        bool database;
    };
    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }

    // A write of the process: in KillAtWrite mode the limit-th is never made.
    static void CountWrite()
    {
        State& state = Shared();
        if (++state.writes == state.limit && state.mode == Mode::KillAtWrite)
            ::kill(::getpid(), SIGKILL);
    }

    static bool IsDatabase(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->database; }

    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        if (IsDatabase(file))
            CountWrite();
        if (Shared().mode == Mode::DiskFull) {
            sqlite3_int64 size = 0;
            if (Real(file)->pMethods->xFileSize(Real(file), &size) != SQLITE_OK || offset + amount > size)
                return SQLITE_FULL;
        }
        return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size)
    {
        if (IsDatabase(file))
            CountWrite();
        return Real(file)->pMethods->xTruncate(Real(file), size);
    }

    static const sqlite3_io_methods* Methods(int version)
    {
        static sqlite3_io_methods methods[4];
        sqlite3_io_methods& m = methods[version];
        m.iVersion = version;
        m.xClose = [](sqlite3_file* file) {
            const int result = Real(file)->pMethods ? Real(file)->pMethods->xClose(Real(file)) : SQLITE_OK;
            file->pMethods = nullptr;
            return result;
        };
        m.xRead = [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
            return Real(file)->pMethods->xRead(Real(file), data, amount, offset);
        };
        m.xWrite = &Write;
        m.xTruncate = &Truncate;
        m.xSync = [](sqlite3_file*, int) { return SQLITE_OK; };
        m.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) {
            return Real(file)->pMethods->xFileSize(Real(file), size);
        };
        m.xLock = [](sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); };
        m.xUnlock = [](sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); };
        m.xCheckReservedLock = [](sqlite3_file* file, int* out) {
            return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
        };
        m.xFileControl = [](sqlite3_file* file, int op, void* arg) {
            return Real(file)->pMethods->xFileControl(Real(file), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); };
        m.xDeviceCharacteristics = [](sqlite3_file* file) {
            return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
        };
        if (version >= 2) {
            m.xShmMap = [](sqlite3_file* file, int page, int size, int extend, void volatile** out) {
                return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* file, int offset, int count, int flags) {
                return Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
            };
            m.xShmBarrier = [](sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); };
            m.xShmUnmap = [](sqlite3_file* file, int deleteFlag) {
                return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
            };
        }
        if (version >= 3) {
            m.xFetch = [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
                return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
            };
            m.xUnfetch = [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
                return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
            };
        }
        return &m;
    }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        State& state = Shared();
        auto* fault = reinterpret_cast<FaultFile*>(file);
        fault->real = reinterpret_cast<sqlite3_file*>(fault + 1);
        fault->base.pMethods = nullptr;
        fault->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (state.mode == Mode::ReadOnlyVolume) {
            if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_SUPER_JOURNAL))
                return SQLITE_CANTOPEN;
            if ((flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int result = state.base->xOpen(state.base, name, fault->real, flags, outFlags);
        if (fault->real->pMethods)
            fault->base.pMethods = Methods(fault->real->pMethods->iVersion > 3 ? 3 : fault->real->pMethods->iVersion);
        return result;
    }
    static int Delete(sqlite3_vfs*, const char* name, int syncDir)
    {
        CountWrite();
        return Shared().base->xDelete(Shared().base, name, syncDir);
    }
    static int Access(sqlite3_vfs*, const char* name, int flags, int* out)
    {
        const int result = Shared().base->xAccess(Shared().base, name, flags, out);
        if (Shared().mode == Mode::ReadOnlyVolume && flags == SQLITE_ACCESS_READWRITE)
            *out = 0;
        return result;
    }

    sqlite3_vfs m_Vfs;
};

} // namespace tf::test
