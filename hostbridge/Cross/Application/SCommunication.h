// SCommunicationBase, SCommunication: the program's client end of the Studio
// plug-in's "ExtMusicGenPipe" (CExtMusicGenPipe is the server; the records
// are those of ExtMusicGenWire.h). The Studio controller's pipe thread drives
// the one instance: Connect, ImportData (one request), let the request be
// handled, ExportData (the reply chosen by the plug-in manager's action
// type), ClosePipeHandle, and Connect again for the next request.
//
// The pipe is a Unix stream socket in the user's runtime folder; Connect
// drops a server of another user (SO_PEERCRED) before reading anything.
// ImportData waits for the next request as long as the plug-in takes to send
// one (Interrupt wakes it), then reads it whole within kRestTimeoutMs. A
// request over the size cap, shorter than its header, of a length not its
// type's, or whose texts are odd or reach past it is refused: ImportData
// returns false and the last request is forgotten. A request of no known type
// is read and kept (GetReadStatus says so) so that it can be answered.
//
// Threads: Connect, ImportData, ExportData and ClosePipeHandle on the pipe
// thread; GetRequest and GetReadPtrData by the thread handling the request
// while the pipe thread leaves the client alone; Interrupt from any thread.
#pragma once

#include "ExtMusicGenWire.h"
#include "SString.h"
#include "WLocalSocket.h"

#include <atomic>
#include <cstdint>
#include <vector>

class SPluginManagerBase;

class SCommunicationBase {
public:
    virtual ~SCommunicationBase() = default;
    virtual bool ImportData() = 0;
    virtual bool ExportData() = 0;
    virtual bool Connect(const SString& pipeName) = 0;
    virtual bool IsConnected() = 0;
};

class SCommunication : public SCommunicationBase {
public:
    static constexpr char16_t kPipeName[] = u"ExtMusicGenPipe";
    // How long the rest of a request, or a reply's write, may take once begun.
    static constexpr int kRestTimeoutMs = 3000;

    SCommunication();
    ~SCommunication() override;
    SCommunication(const SCommunication&) = delete;
    SCommunication& operator=(const SCommunication&) = delete;

    // Connects to the pipe of that name in the runtime folder; false when
    // nobody serves it or the server is another user.
    bool Connect(const SString& pipeName) override;
    // Reads one request; false when the connection ended or the request was refused.
    bool ImportData() override;
    // Writes the reply for the plug-in manager's action type (SPluginManager::Get).
    bool ExportData() override;
    bool IsConnected() override { return m_bConnected.load(); }
    void ClosePipeHandle();

    // The reply for state's action type, as ExportData writes it. Reply kind 7
    // hands out the send state once (it becomes "Wait"); kind 15 clears the
    // connected flag.
    SString ReplyText(SPluginManagerBase& state);
    // Writes text as one reply message.
    bool WriteReply(const SString& text);

    // Wakes an ImportData that waits for a request: it returns false.
    void Interrupt();

    // The last request read, from its offset 4 on (null when there is none) and its size from there.
    const uint8_t* GetReadPtrData() const;
    size_t GetReadSize() const;
    const SExtMusicGenRequest& GetRequest() const { return m_Request; }
    SExtMusicGenWire::eDecode GetReadStatus() const { return m_ReadStatus; }
    bool HasRequest() const { return m_ReadStatus == SExtMusicGenWire::kDecodeOK || IsUnknownRequest(); }
    bool IsUnknownRequest() const { return m_ReadStatus == SExtMusicGenWire::kDecodeUnknownType; }

    // Copies the request into the plug-in state, as every request does: the
    // UI flag, the action type, plug-in type 2, the flag, the folder or
    // target path, the duration, the project data and the render id.
    static void CopyRequestToState(const SExtMusicGenRequest& request, SPluginManagerBase& state);

    // A test's server waits up to this long for the rest of a request (kRestTimeoutMs otherwise).
    void SetRestTimeout(int timeoutMs) { m_RestTimeoutMs = timeoutMs; }

private:
    // Waits until the connection has something to read or Interrupt is called.
    bool WaitReadable();
    void ForgetRequest();

    WLocalSocket m_Pipe;
    int m_WakeFd = -1;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bReading{false};
    std::vector<uint8_t> m_Data; // the whole last request
    SExtMusicGenRequest m_Request;
    SExtMusicGenWire::eDecode m_ReadStatus = SExtMusicGenWire::kDecodeShort;
    int m_RestTimeoutMs = kRestTimeoutMs;
};
