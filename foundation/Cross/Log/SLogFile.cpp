/*
 * Keeps one JUCE file logger aimed at folder plus file name and sends text lines through it. Both
 * setters end in Retarget, which swaps the logger; the writing methods all reach the Log overload
 * for SString, where CanWrite decides whether the line is written or dropped. The constructor
 * supplies a default name, so SetDirectory alone is enough to open the file. Elapsed times are
 * measured from the last MarkTime.
 */
#include "SLogFile.h"

#include "SDateTime.h"
#include "SLogFileBridge.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>

std::unique_ptr<SLogFile> SLogFile::s_pInstance;
std::unique_ptr<SLogFileBridge> SLogFile::s_pBridge;

SLogFile* SLogFile::Get()
{
    if (!s_pInstance)
        s_pInstance.reset(new SLogFile());
    return s_pInstance.get();
}

void SLogFile::Destroy()
{
    s_pInstance.reset();
}

void SLogFile::CreateBridge()
{
    if (!s_pBridge)
        s_pBridge = std::make_unique<SLogFileBridge>();
}

// Deleting the bridge unregisters it through SLog::Get(), so this belongs before SLog::Destroy.
void SLogFile::DestroyBridge()
{
    s_pBridge.reset();
}

SLogFile::SLogFile() : m_FileName(u"logfile.txt") {}

SLogFile::~SLogFile()
{
    m_bEnabled = false;
    // JUCE keeps only a raw pointer to the current logger, so it is detached before the logger is
    // deleted.
    if (juce::Logger::getCurrentLogger() == m_pLogger.get())
        juce::Logger::setCurrentLogger(nullptr);
    m_pLogger.reset();
}

void SLogFile::SetDirectory(const SString& directory)
{
    m_Directory = directory;
    Retarget();
}

void SLogFile::SetFilename(const SString& fileName)
{
    m_FileName = fileName;
    Retarget();
}

void SLogFile::Retarget()
{
    if (m_Directory.IsEmpty() || m_FileName.IsEmpty())
        return;
    m_File.SetPath(m_Directory, true);
    m_File.SetFileName(m_FileName);

    if (juce::Logger::getCurrentLogger() == m_pLogger.get())
        juce::Logger::setCurrentLogger(nullptr);
    m_pLogger.reset();

    // The folder text is used as given; a folder path always ends with "/",
    // and one given without it gets it here rather than naming a sibling file.
    SString path = m_Directory;
    // The early return above guarantees a non-empty folder, so Length() - 1 is a valid index.
    // "logs" gives "logs/logfile.txt".
    if (path.GetCharAtIndex(path.Length() - 1) != u'/')
        path += u"/";
    path += m_FileName;
    // The -1 tells JUCE not to trim an existing file when opening it.
    m_pLogger = std::make_unique<juce::FileLogger>(juce::File(path.GetJuceString()), "Debug log started", -1);
    juce::Logger::setCurrentLogger(m_pLogger.get());
}

bool SLogFile::CanWrite() const
{
    return m_bEnabled && m_pLogger && m_File.IsValid();
}

void SLogFile::Log(const SString& text)
{
    if (CanWrite())
        m_pLogger->logMessage(text.GetJuceString());
}

void SLogFile::Log(const char* text)
{
    // A null text is written as an empty line.
    SString s;
    if (text)
        s.AssignCString(text);
    Log(s);
}

void SLogFile::LogDate(const SString& text)
{
    if (!CanWrite())
        return;
    SDateTime now;
    now.SetCurrentDateTime();
    Log(now.GetDateTimeString() + u": " + text);
}

void SLogFile::LogDate(const char* text)
{
    SString s;
    if (text)
        s.AssignCString(text);
    LogDate(s);
}

void SLogFile::MarkTime()
{
    m_Mark.MarkTime();
}

double SLogFile::GetElapsedSeconds() const
{
    return m_Mark.GetElapsedSeconds().GetDoubleValue();
}

void SLogFile::LogElapsedTime(const SString& label, bool echo)
{
    // With label "Load" and 1.5 seconds the line reads "Load 1.5000 sec".
    SString line = SString::Formatted(u"%0.4f sec", GetElapsedSeconds());
    if (label.IsValid())
        line = label + u" " + line;
    if (echo)
        std::printf("%s\n", line.ToUTF8().c_str());
    Log(line);
}

void SLogFile::DoPerformanceTest()
{
    const auto start = std::chrono::steady_clock::now();
    // This line and the 999 counters make the 1000; the result line falls outside the measured
    // time.
    Log(SString(u"Begin test"));
    for (int32_t i = 0; i < 999; ++i)
        Log(SString(u"Counter ") + SString(i));
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    Log(SString::Formatted(u"1000 writes, %f milliseconds", ms));
}
