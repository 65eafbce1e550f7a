// SDebugOptions: the switches of "debugoptions.txt" in the common data folder:
// the debug log file on or off, and which web servers (production, staging,
// testing) the program talks to.
//
// The file is plain text in lines (CR, LF or CR LF; empty lines are skipped);
// "#" at the start makes a comment; other lines are key "=" value, the key
// lower-cased, both trimmed of blanks, tabs and line ends:
//   logging = on | true (any case)          the debug log file (SLogFile) is switched
//                                           on; any other value switches it off
//   server  = prod | production | staging | testing   (exact case; others ignored)
//   testing_host = host[:port]              with server = testing only: the host of
//                                           the testing web site and of the update
//                                           list (a test's loopback server)
//   testing_ca   = path of a PEM file       with server = testing only: the one
//                                           certificate authority https trusts (the
//                                           test server's certificate; checks stay on)
// A later line overrides an earlier one; other keys are ignored. The two testing
// keys take effect when the whole file has been read.
//
// A singleton, read once early in the services' start-up by Initialize and only
// read afterwards; user-interface thread.
#pragma once

#include "SString.h"

#include <cstdint>
#include <memory>

enum EServerType : int32_t { kProductionServer = 0, kStagingServer = 1, kTestingServer = 2 };

class SDebugOptions {
public:
    static SDebugOptions* Get();
    static void Destroy();
    virtual ~SDebugOptions() = default;
    SDebugOptions(const SDebugOptions&) = default;
    SDebugOptions& operator=(const SDebugOptions&) = default;

    // Reads the file once: true when it was read now; false when it had been read
    // already or does not exist (the defaults stay).
    bool Initialize();
    bool IsInitialized() const { return m_bInitialized; }
    bool IsLogging() const { return m_bLogging; }
    EServerType GetServerType() const { return m_ServerType; }
    bool IsProductionServer() const { return m_ServerType == kProductionServer; }
    bool IsStagingServer() const { return m_ServerType == kStagingServer; }
    bool IsTestingServer() const { return m_ServerType == kTestingServer; }
    const SString& GetTestingHost() const { return m_TestingHost; }
    const SString& GetTestingCertificateFile() const { return m_TestingCertificateFile; }
    // The file's name in the common data folder; before Initialize.
    void SetFilename(const SString& name) { m_FileName = name; }

protected:
    SDebugOptions();

    bool GetNextLine(SString& line);
    void ParseLine(const SString& line);
    void GetComponents(const SString& line, SString& key, SString& value) const;
    bool LineIsComment(const SString& line) const;
    bool IsEOLChar(char16_t c) const { return c == 13 || c == 10; }
    bool TextToBoolean(const SString& value) const;
    void SetDefaults();
    // Points the web addresses and https at a testing set-up's server.
    void ApplyTestingServer() const;

private:
    static std::unique_ptr<SDebugOptions> s_pInstance;

    SString m_FileName;
    SString m_Text;
    int32_t m_ReadPosition = 0;
    int32_t m_TextLength = 0;
    bool m_bInitialized = false;
    bool m_bLogging = false;
    EServerType m_ServerType = kProductionServer;
    SString m_TestingHost;
    SString m_TestingCertificateFile;
};
