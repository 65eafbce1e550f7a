/*
 * Carries one request and one reply at a time over a local socket. Reading waits without a time
 * limit on the socket and an eventfd together, then takes a four-byte length and the rest under a
 * timeout and decodes the whole. The decoded request is copied into the plug-in state, whose
 * action type later selects the reply text. Raw bytes, request and read status are reset together,
 * so a refused message leaves nothing of the one before.
 */
#include "SCommunication.h"

#include "SPluginManager.h"
#include "WRuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// If eventfd fails, the descriptor is negative: the wait then covers the socket alone and
// Interrupt does nothing.
SCommunication::SCommunication() : m_WakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SCommunication::~SCommunication()
{
    ClosePipeHandle();
    if (m_WakeFd >= 0)
        ::close(m_WakeFd);
}

bool SCommunication::Connect(const SString& pipeName)
{
    ClosePipeHandle();
    const std::string folder = WRuntimeFolder::Path();
    const std::string name = pipeName.ToUTF8();
    // Only a name in the runtime folder.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos)
        return false;
    // The strings are joined as they stand, so the folder text has to end in its own slash. The
    // new socket stays local until the peer check has passed.
    WLocalSocket pipe = WLocalSocket::Connect(folder + name);
    if (!pipe.IsOpen())
        return false;
    // A server of another user is never read from.
    if (!pipe.IsPeerSameUser()) {
        std::printf("Could not open pipe: its server runs as another user.\n");
        return false;
    }
    m_Pipe = std::move(pipe);
    m_bConnected = true;
    return true;
}

void SCommunication::ClosePipeHandle()
{
    m_Pipe.Close();
    m_bConnected = false;
    ForgetRequest();
}

void SCommunication::ForgetRequest()
{
    m_Data.clear();
    m_Request = SExtMusicGenRequest();
    m_ReadStatus = SExtMusicGenWire::kDecodeShort;
}

void SCommunication::Interrupt()
{
    if (m_WakeFd >= 0) {
        // The eventfd keeps its count until it is read, so an interrupt sent before the wait
        // begins still ends that wait. Several in a row add up and are cleared by one read.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_WakeFd, &one, sizeof one);
    }
}

bool SCommunication::WaitReadable()
{
    pollfd fds[2] = {{m_Pipe.GetFd(), POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, m_WakeFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        // The wake-up is looked at first, so it wins even when a request is ready too. Reading
        // resets the count, or the next wait would end at once; EINTR is set for the message
        // ImportData prints.
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_WakeFd, &count, sizeof count);
            errno = EINTR;
            return false;
        }
        // A hang-up or error counts as well as data, so that the receive that follows meets the
        // ended connection.
        return fds[0].revents != 0;
    }
}

bool SCommunication::ImportData()
{
    // A read already under way is not started twice.
    if (m_bReading.exchange(true)) {
        m_bReading = false;
        return true;
    }
    ForgetRequest();
    bool ok = false;
    uint8_t header[4];
    if (m_Pipe.IsOpen() && WaitReadable() && m_Pipe.ReceiveAll(header, sizeof header, m_RestTimeoutMs)) {
        const uint32_t totalLength = SExtMusicGenWire::ReadTotalLength(header);
        m_ReadStatus = SExtMusicGenWire::CheckTotalLength(totalLength);
        // Nothing is allocated for a length that is refused.
        if (m_ReadStatus == SExtMusicGenWire::kDecodeOK) {
            // The buffer holds the length field too, so decoding sees the message from offset 0: a
            // total of 20 means 16 bytes are still to come.
            std::vector<uint8_t> data(totalLength);
            std::copy(header, header + sizeof header, data.begin());
            if (m_Pipe.ReceiveAll(data.data() + sizeof header, data.size() - sizeof header, m_RestTimeoutMs)) {
                SExtMusicGenRequest request;
                m_ReadStatus = SExtMusicGenWire::DecodeRequest(data.data(), data.size(), request);
                if (HasRequest()) {
                    m_Data = std::move(data);
                    m_Request = std::move(request);
                    ok = true;
                }
            } else {
                m_ReadStatus = SExtMusicGenWire::kDecodeShort;
            }
        }
    }
    if (!ok) {
        std::printf("ReadFile from pipe failed. GLE=%d\n", errno);
        if (HasRequest())
            m_ReadStatus = SExtMusicGenWire::kDecodeShort;
        m_Data.clear();
        m_Request = SExtMusicGenRequest();
    }
    m_bReading = false;
    return ok;
}

const uint8_t* SCommunication::GetReadPtrData() const
{
    return m_Data.size() > 4 ? m_Data.data() + 4 : nullptr;
}

size_t SCommunication::GetReadSize() const
{
    return m_Data.size() > 4 ? m_Data.size() - 4 : 0;
}

SString SCommunication::ReplyText(SPluginManagerBase& state)
{
    switch (state.GetActionType()) {
    case kActionReplySendState: {
        // Taken before it is replaced, so a second query gets "Wait" until a new state is set.
        SString text = state.GetProjectSendState();
        state.SetProjectSendState(u"Wait");
        return text;
    }
    case kActionReplyRenderStatus:
        return state.GetRenderStatusData();
    case kActionReplyErrorCode:
        return SString(int32_t(state.GetErrorCode()));
    case kActionReplyDisconnect:
        // Only the flag falls here. The socket stays open, and WriteReply tests the socket, so
        // this reply can still be sent.
        m_bConnected = false;
        return u"OK";
    case kActionReplyProjectName:
        return state.GetProjectName();
    default:
        return u"OK";
    }
}

bool SCommunication::WriteReply(const SString& text)
{
    const std::vector<uint8_t> message = SExtMusicGenWire::EncodeReply(text.View());
    if (message.empty() || !m_Pipe.IsOpen())
        return false;
    return m_Pipe.SendAll(message.data(), message.size(), m_RestTimeoutMs);
}

bool SCommunication::ExportData()
{
    return WriteReply(ReplyText(*SPluginManager::Get()));
}

void SCommunication::CopyRequestToState(const SExtMusicGenRequest& request, SPluginManagerBase& state)
{
    // Fields the type does not use are written as 0 or empty, so nothing of an earlier request
    // lingers: kActionSetDirPath sets the path and clears flag, duration, project data and id.
    const uint32_t type = request.actionType;
    state.SetIsUI(request.isUI != 0);
    state.SetActionType(long(type));
    state.SetPluginType(kPlugInStudio);
    const bool hasFlag = type == kActionRender || type == kActionOpenProject || type == kActionGetRenderStatus ||
                         type == kActionRelease || type == kActionSetDuration;
    state.SetFlag(hasFlag ? long(request.flag) : 0);
    const bool hasPath = type == kActionRender || type == kActionSetDirPath;
    state.SetDirPath(hasPath ? SString(request.dirPath) : SString());
    const bool hasDuration = type == kActionRender || type == kActionOpenProject || type == kActionSetDuration;
    state.SetDuration(hasDuration ? request.duration : 0.0);
    const bool hasProject = type == kActionRender || type == kActionOpenProject;
    state.SetProjectData(hasProject ? SString(request.projectData) : SString());
    // The host sends its thread id as an unsigned number; the render id keeps its bits.
    const bool hasId = type == kActionRender || type == kActionGetRenderStatus || type == kActionRelease;
    // An id of 4294967295 becomes -1.
    state.SetUniqueID(hasId ? long(int32_t(request.threadId)) : 0);
}
