/*
 * Packs command lines and window messages into framed byte records, unpacks them again, and
 * carries one record to a running program over a local socket. Encoding builds the payload first
 * and frames it afterwards, so the length in the header is the payload's real size. Decoding goes
 * the other way: DecodeHeader yields the type and length, and DecodePayload checks that the bytes
 * match them exactly. Send takes bytes that are framed already and does not look inside them.
 */
#include "WInstanceChannel.h"

#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <cstring>

namespace {

// Shifting takes the lowest byte first whatever the host's own byte order: 0x0102 becomes 02 01 00
// 00.
void WInstanceChannelPut32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void WInstanceChannelPut64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t WInstanceChannelGet32(const uint8_t* in)
{
    // Each byte is widened before its shift; left as a promoted int, a top byte of 0x80 or more
    // would run into the sign bit. The caller guarantees four readable bytes.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

uint64_t WInstanceChannelGet64(const uint8_t* in)
{
    return uint64_t(WInstanceChannelGet32(in)) | uint64_t(WInstanceChannelGet32(in + 4)) << 32;
}

std::vector<uint8_t> WInstanceChannelFrame(uint32_t type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> record;
    record.reserve(WInstanceChannel::kHeaderSize + payload.size());
    WInstanceChannelPut32(record, type);
    WInstanceChannelPut32(record, uint32_t(payload.size()));
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

} // namespace

std::vector<uint8_t> WInstanceChannel::EncodeCommandLine(const std::vector<std::u16string>& arguments)
{
    // Summing the size first refuses an oversized command line before any payload is allocated,
    // and keeps the 32-bit casts below from truncating. One argument "ab" counts 4 + 4 + 2 * 2 =
    // 12 bytes, which makes a 20-byte record. An empty list is still valid: a payload of 4 bytes
    // holding the count 0.
    size_t size = 4;
    for (const std::u16string& argument : arguments)
        size += 4 + 2 * argument.size();
    if (size > kMaxPayload)
        return {};
    std::vector<uint8_t> payload;
    payload.reserve(size);
    WInstanceChannelPut32(payload, uint32_t(arguments.size()));
    for (const std::u16string& argument : arguments) {
        WInstanceChannelPut32(payload, uint32_t(argument.size()));
        for (char16_t unit : argument) {
            payload.push_back(uint8_t(unit));
            payload.push_back(uint8_t(unit >> 8));
        }
    }
    return WInstanceChannelFrame(WInstanceRecord::kCommandLine, payload);
}

std::vector<uint8_t> WInstanceChannel::EncodeWindowMessage(int64_t wParam, int64_t lParam)
{
    std::vector<uint8_t> payload;
    WInstanceChannelPut64(payload, uint64_t(wParam));
    WInstanceChannelPut64(payload, uint64_t(lParam));
    return WInstanceChannelFrame(WInstanceRecord::kWindowMessage, payload);
}

bool WInstanceChannel::DecodeHeader(const uint8_t* header, uint32_t& type, uint32_t& length)
{
    // Reads eight bytes unchecked, so the caller must have them. Both outputs are written even
    // when the result is false.
    type = WInstanceChannelGet32(header);
    length = WInstanceChannelGet32(header + 4);
    if (type != WInstanceRecord::kCommandLine && type != WInstanceRecord::kWindowMessage)
        return false;
    return length <= kMaxPayload;
}

bool WInstanceChannel::DecodePayload(uint32_t type, const uint8_t* data, size_t size, WInstanceRecord& record)
{
    // Clears whatever the caller's record held before. After a false result it may still contain
    // the arguments decoded so far, so it must not be used then.
    record = WInstanceRecord();
    record.type = type;
    if (size > kMaxPayload)
        return false;
    if (type == WInstanceRecord::kWindowMessage) {
        if (size != 16)
            return false;
        record.wParam = int64_t(WInstanceChannelGet64(data));
        record.lParam = int64_t(WInstanceChannelGet64(data + 8));
        return true;
    }
    if (type != WInstanceRecord::kCommandLine || size < 4)
        return false;
    const uint32_t count = WInstanceChannelGet32(data);
    size_t at = 4;
    // Every argument takes at least its 4-byte length: a count that cannot
    // fit is refused before anything is reserved for it.
    if (count > (size - at) / 4)
        return false;
    record.arguments.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes size, so size - at cannot wrap. The test on units divides what is left
        // instead of doubling units, which avoids an overflow.
        if (size - at < 4)
            return false;
        const uint32_t units = WInstanceChannelGet32(data + at);
        at += 4;
        if (units > (size - at) / 2)
            return false;
        std::u16string argument(units, u'\0');
        for (uint32_t u = 0; u < units; ++u)
            argument[u] = char16_t(data[at + 2 * u] | data[at + 2 * u + 1] << 8);
        at += 2 * size_t(units);
        record.arguments.push_back(std::move(argument));
    }
    // Bytes left over after the last argument make the payload malformed.
    return at == size;
}

bool WInstanceChannel::Decode(const uint8_t* data, size_t size, WInstanceRecord& record)
{
    uint32_t type = 0;
    uint32_t length = 0;
    // The size test must come first: it makes the header readable and keeps the subtraction from
    // wrapping.
    if (size < kHeaderSize || !DecodeHeader(data, type, length) || size - kHeaderSize != length)
        return false;
    return DecodePayload(type, data + kHeaderSize, length, record);
}

bool WInstanceChannel::Send(const std::string& folder, const std::vector<uint8_t>& record, int timeoutMs)
{
    if (folder.empty() || record.empty())
        return false;
    // The peer's user is checked before a byte is sent, so the command line is not handed to
    // another user's process.
    WLocalSocket socket = WLocalSocket::Connect(SocketPath(folder));
    if (!socket.IsOpen() || !socket.IsPeerSameUser())
        return false;
    uint8_t answer = kAnswerRefused;
    return socket.SendAll(record.data(), record.size(), timeoutMs) && socket.ReceiveAll(&answer, 1, timeoutMs) &&
           answer == kAnswerAccepted;
}

bool WInstanceChannel::IsProgramRunning(const std::string& folder)
{
    if (folder.empty())
        return false;
    // Nothing is sent: the server sees a connection that closes without a record.
    const WLocalSocket socket = WLocalSocket::Connect(SocketPath(folder));
    return socket.IsOpen() && socket.IsPeerSameUser();
}

bool WInstanceChannel::IsProgramRunning()
{
    return IsProgramRunning(WRuntimeFolder::Path());
}
