// SOrvalonCore: the start-up object of the services library. The program
// calls it in a fixed order to bring the services up and, at the very end, to
// take them down; it also carries the application frame rate.
//
// Start-up, in the program's order:
//   InitializeStartup  folders, the debug log file and its bridge from the log
//                      queue, debug options, application defaults, the movie
//                      engine (only when asked for) with the application's
//                      export box and the export settings box, the sound
//                      engine's process-wide part (formats, engine settings),
//                      and the store's login cookie dropped unless the user
//                      chose to remember the password;
//   InitializeJuce     JUCE's interface layer, the look and feel, its colours;
//   (the program starts its 100 ms timer here)
//   InitializeFull     the library database (the library manager retries a
//                      failed open once and never deletes a file), the older
//                      version's user data, the frame rate convention, the
//                      store cart as the library's cart;
//   UpdatePathsAndCreateUILibrary
//                      the library locations, the display records and the
//                      library worker.
// Shutdown first stops the store's page loads (and drops its login cookie when
// the user is logged in without remembering the password), then stops what runs
// threads or holds devices (the library worker and
// database, the sound-file loader, the transport tree and the audio device),
// stores the version last used, marks the destruction (DestructionInProgress
// stays true for the rest of the process: change objects stop purging the
// broadcaster's queue, cross-thread requests are refused and those still
// waited for are abandoned), shuts JUCE's interface layer down when
// InitializeJuce started it, stops the movie engine, and drops the defaults,
// debug options and log bridge. The folders, log file, settings, string
// database and broadcaster are the program's to destroy afterwards.
//
// Nothing here shows a message: failures come back as codes (and a message
// key) in the SResult for the interface thread to show.
//
// Threads: everything on the interface thread (Get creates the object without
// locking); DestructionInProgress and IsLibraryDatabaseOpen from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class SLookAndFeel;
class SResult;
class SRunModeInfo;

class SOrvalonCore {
public:
    // InitializeStartup's answer when the movie engine was not started.
    static constexpr long kMovieEngineNotStarted = 201;
    // Result codes.
    static constexpr int32_t kResultNoMovieEngine = 2;
    static constexpr int32_t kResultNoLibraryDatabase = 6;
    // InitializeFull succeeded, with a message for the user: the library could not be brought up to date
    // (a full disk), or it can only be read.
    static constexpr int32_t kResultLibraryNotUpdated = 7;
    static constexpr int32_t kResultLibraryReadOnly = 8;
    // InitializeFull succeeded, with a message for the user: the master catalogue of the library folder is
    // damaged, and the catalogue in use was kept instead of one built without it.
    static constexpr int32_t kResultLibraryMasterDamaged = 9;
    // The movie engine's minimum versions (packed major, minor, micro).
    static constexpr long kMovieEngineVersion = 0x7200000;
    static constexpr long kMovieEngineVersionOldSystem = 0x6020000;

    static SOrvalonCore* Get();
    static void Destroy();
    static bool DestructionInProgress() { return s_bDestructionInProgress.load(std::memory_order_acquire); }
    // Whether start-up opened the library database (and no shutdown closed it since).
    static bool IsLibraryDatabaseOpen() { return s_bLibraryDatabaseOpen.load(std::memory_order_acquire); }

    virtual ~SOrvalonCore();
    SOrvalonCore(const SOrvalonCore&) = delete;
    SOrvalonCore& operator=(const SOrvalonCore&) = delete;

    // 0 when the movie engine was started; kMovieEngineNotStarted (result code
    // kResultNoMovieEngine) when it was not asked for or failed. The other
    // steps run either way.
    long InitializeStartup(bool initMovieEngine, const SRunModeInfo* runMode, SResult* result);
    void InitializeJuce();
    // False when the library database cannot be opened: result code
    // kResultNoLibraryDatabase with the message key
    // "LIBMGR_CANNOT_OPEN_LIBRARY_DATABASE" ("LIBMGR_DISK_FULL" when the disk
    // is full), unless the run mode suspends blocking interface (then no key:
    // nothing is to be shown). The program then quits. True with
    // kResultLibraryNotUpdated ("LIBMGR_LIBRARY_NOT_UPDATED_DISK_FULL") or
    // kResultLibraryReadOnly ("LIBMGR_LIBRARY_READ_ONLY") or
    // kResultLibraryMasterDamaged ("LIBMGR_LIBRARY_MASTER_DAMAGED") when the library
    // opened as it was; the program shows the message and goes on.
    bool InitializeFull(const SRunModeInfo* runMode, SResult* result);
    void UpdatePathsAndCreateUILibrary(const SRunModeInfo* runMode, SResult* result);
    // Stores a changed frame rate, makes it the process-wide convention and
    // queues message 13; an unchanged rate does nothing.
    void SetAppFrameRate(long framesPerSecond);
    // The last step of the program's shutdown.
    void Shutdown();

protected:
    SOrvalonCore();

private:
    bool InitializeLibraryDatabase(const SRunModeInfo* runMode, SResult* result);
    // A first run that finds only the user-data file of the version before
    // copies it to the name this version reads.
    void CheckForUserDataFile();

    static SOrvalonCore* s_pInstance;
    static std::atomic<bool> s_bDestructionInProgress;
    static std::atomic<bool> s_bLibraryDatabaseOpen;

    std::unique_ptr<SLookAndFeel> m_pLookAndFeel;
    bool m_bStarted = false;
    bool m_bJuceInitialised = false;
};
