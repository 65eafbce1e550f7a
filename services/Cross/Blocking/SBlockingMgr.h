// SBlockingMgr: the one place from which the program obtains the blocking of
// a library cue.
//
// Every library keeps the blocking of all its cues in one block file in the
// encoding folder, named after the library's blocking file name with the
// extension "pwx" (found without regard to case). The manager finds the
// library's record (blocking file name and address) through the library
// manager by the cue record's library id, downloads a missing block file as a
// ZIP archive from the library's blocking address, opens each library's block
// file at most once and builds each cue's blocking at most once, keeping both
// for the rest of the run: later requests are map lookups, and a block file
// that changes on disk is not reread. Failures cache nothing, so the next
// request tries again.
//
// Ownership: the manager owns the open block files (by library id) and the
// prepared blockings (by cue id); the plain pointers it hands out stay valid
// until Destroy. A blocking views its library's document, so blockings are
// released before block files. A stretched blocking lives in a private
// document of its own, owned through the shared pointer handed out, and goes
// with the last holder.
//
// Downloads: the archive goes to a temporary file in a private temporary
// folder inside the encoding folder and is expanded there with the ZIP
// expander's entry checks; only the expected block file, a plain file at the
// archive's top level, is moved into the encoding folder. Nothing of the
// address names a file.
//
// Failures the user must hear of go to the message reporter that the
// interface layer hands over (its message box); the manager itself never shows
// anything, so that it runs without a display. Without a reporter they go to
// the debug log only.
//
// Singleton, made on first Get and deleted by Destroy at shutdown; holds one
// counted use of the XML library meanwhile. User-interface thread only: no
// locks; downloads and expansion run synchronously inside the request.
#pragma once

#include "SFileSpec.h"
#include "STime.h"

#include <cstdint>
#include <map>
#include <memory>

class SCueBlockingInfo;
class SCueInfo;
class SLibraryBlocking;
class SLibraryInfo;
class SMessageDialogBase;
class SStretchSettings;

class SBlockingMgr {
public:
    // Longest difference, in seconds, between a blocking and its audio file
    // (the single-precision 0.2 widened, as the blockings were measured).
    static constexpr double kLengthTolerance = static_cast<double>(0.2f);

    static SBlockingMgr* Get();
    static void Destroy();

    // The cue's prepared blocking (found by the record's id, prepared from
    // its tempo range), built on first request and cached; null when the cue
    // has no library (no library name or id 0), the library manager has no
    // record of its library, its block file cannot be found, fetched or read,
    // or it holds no blocks for the cue.
    SCueBlockingInfo* LoadBlockingFile(const SCueInfo& cue);
    // The cue's blocking for the stretch settings' tempo change (counted in
    // whole thousandths), checked against the length of the cue's audio file.
    // A changed tempo gives a new stretched copy each time; an unchanged one
    // the cached blocking (not owned by the pointer). Null when there is no
    // blocking, the tempo change is not above 0, or the lengths differ by
    // kLengthTolerance or more.
    std::shared_ptr<SCueBlockingInfo> LoadVerifyBlockingFile(const SCueInfo& cue, const STime& length,
                                                             const SStretchSettings& stretch);
    // Whether the blocking's length is within kLengthTolerance of the length.
    bool VerifyBlocking(const STime& length, const SCueBlockingInfo& blocking) const;
    // Makes sure the library's block file is in the encoding folder,
    // downloading it from the library's blocking address and expanding it
    // when it is missing. The address must be https and the archive must carry
    // a detached signature (the address followed by ".sig") that verifies
    // against the program's release key (SFileSignature) before anything is
    // expanded; an unsigned or altered archive is never opened. After a
    // download the library manager brings the
    // block files of the shared storage locations over as well. A failed
    // download (a server that does not answer or has no file or signature
    // included) is reported as "LIBMGR_BLOCKING_FILE_DOWNLOAD_FAILED" to the
    // message reporter, a failed synchronisation as error -45 ("DBff"); a
    // refused address goes to the debug log. Asked for on the message thread, the
    // download runs on a thread of its own behind a progress box whose Cancel ends
    // it (nothing is reported then); a request made while a download is under way
    // is refused. False when the file is not there afterwards or the
    // synchronisation failed (the downloaded file stays).
    bool DownloadBlockingFile(const SLibraryInfo& library) const;

    // The block file of a blocking file name in the encoding folder: an
    // existing file whose name matches without regard to case, else the name
    // with the extension "PWX". Invalid for a name that is not a plain file
    // name (empty, with a folder part, "." or "..").
    static SFileSpec FindBlockFile(const SString& blockingFileName);

    // Where failures are reported; not owned, null for none. The reporter must
    // outlive the manager or be replaced before it goes.
    void SetMessageReporter(SMessageDialogBase* reporter) { m_pReporter = reporter; }
    SMessageDialogBase* GetMessageReporter() const { return m_pReporter; }

private:
    SBlockingMgr();
    ~SBlockingMgr();
    friend struct std::default_delete<SBlockingMgr>;

    void ReportDownloadFailure() const;
    void ReportSupportSyncFailure() const;
    bool ExpandBlockFile(const SFileSpec& archive, const SFileSpec& scratch, const SFileSpec& expected) const;

    std::map<int32_t, std::unique_ptr<SLibraryBlocking>> m_Libraries;
    std::map<int32_t, std::unique_ptr<SCueBlockingInfo>> m_Blockings;
    bool m_bXMLInitialized = false;
    SMessageDialogBase* m_pReporter = nullptr;
    // A download is under way: the message loop runs meanwhile, and a block file
    // asked for from there waits for a later request instead of a second download.
    mutable bool m_bDownloading = false;

    static std::unique_ptr<SBlockingMgr> s_pInstance;
};
