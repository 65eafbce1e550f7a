// SLogFile: the process-wide debug log file ("logfile.txt" in the program's log
// folder by default).
//
// Lines are appended through a juce::FileLogger that the log file creates,
// owns and installs as JUCE's current logger, so JUCE's own output lands in the
// same file. Nothing is written while logging is off or no file is set; write
// failures are the FileLogger's and are not reported.
//
// Threads: any thread may write; concurrent writes are serialised by the
// FileLogger's lock. The directory and file name are set during start-up,
// before other threads write. Get/Destroy are not synchronised.
#pragma once

#include "SFileSpec.h"
#include "SString.h"
#include "STimer.h"

#include <memory>

namespace juce {
class FileLogger;
}
class SLogFileBridge;

class SLogFile {
public:
    static SLogFile* Get();
    static void Destroy();

    // The application-log listener that copies every delivered message here.
    static void CreateBridge();
    static void DestroyBridge();

    virtual ~SLogFile();
    SLogFile(const SLogFile&) = delete;
    SLogFile& operator=(const SLogFile&) = delete;

    // Each re-targets the file once both folder and name are set: the old
    // logger is closed and a new one appends JUCE's start banner to the file.
    void SetDirectory(const SString& directory);
    void SetFilename(const SString& fileName);

    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }

    // One line.
    void Log(const SString& text);
    // Latin-1 text.
    void Log(const char* text);
    // The current date and time, ": " and the text.
    void LogDate(const SString& text);
    void LogDate(const char* text);

    void MarkTime();
    double GetElapsedSeconds() const;
    // "<label> <seconds> sec" since the mark ("%0.4f"); echo also prints it to stdout.
    void LogElapsedTime(const SString& label, bool echo);
    // Writes 1000 lines and the milliseconds they took.
    void DoPerformanceTest();

private:
    SLogFile();
    void Retarget();
    bool CanWrite() const;

    static std::unique_ptr<SLogFile> s_pInstance;
    static std::unique_ptr<SLogFileBridge> s_pBridge;

    SString m_Directory;
    SString m_FileName;
    SFileSpec m_File;
    bool m_bEnabled = false;
    STimer m_Mark;
    std::unique_ptr<juce::FileLogger> m_pLogger;
};
