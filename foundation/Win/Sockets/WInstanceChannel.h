// WInstanceChannel: how other processes reach the running program. The
// program that holds the single-instance lock ("instance.lock") listens on
// "instance.sock" beside it, both in the user's runtime folder
// (WRuntimeFolder). A later start of the program hands over its command line
// there, and the host plug-ins' request (the two numbers the Windows program
// received as a window message) arrives there too.
//
// The wire: one record per connection, then a one-byte answer (1 accepted,
// 0 refused; the server may also just close). A record is a header of two
// little-endian 32-bit numbers, its type and the length of what follows, and
// then:
// - command line (type 1): the number of arguments (32-bit), then each
//   argument as its length in 16-bit units (32-bit) and those units (UTF-16,
//   little-endian), exactly as the starting process got them;
// - window message (type 2): wParam and lParam, each a little-endian signed
//   64-bit number.
// Any other type, a payload over kMaxPayload, or a payload whose parts do not
// add up to its length exactly is refused whole.
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WInstanceRecord {
    enum eType : uint32_t { kCommandLine = 1, kWindowMessage = 2 };

    uint32_t type = 0;
    std::vector<std::u16string> arguments; // command line
    int64_t wParam = 0;                    // window message
    int64_t lParam = 0;
};

class WInstanceChannel {
public:
    static constexpr const char* kLockName = "instance.lock";
    static constexpr const char* kSocketName = "instance.sock";
    static constexpr size_t kHeaderSize = 8;
    static constexpr uint32_t kMaxPayload = 256 * 1024;
    static constexpr uint8_t kAnswerRefused = 0;
    static constexpr uint8_t kAnswerAccepted = 1;

    // The socket and lock of the program whose runtime folder is folder (with its trailing "/").
    static std::string SocketPath(const std::string& folder) { return folder + kSocketName; }
    static std::string LockPath(const std::string& folder) { return folder + kLockName; }

    // Whole records, header included. An empty vector when the arguments do
    // not fit under kMaxPayload.
    static std::vector<uint8_t> EncodeCommandLine(const std::vector<std::u16string>& arguments);
    static std::vector<uint8_t> EncodeWindowMessage(int64_t wParam, int64_t lParam);

    // The type and payload length of a header; false for a type not listed
    // above or a length over the cap.
    static bool DecodeHeader(const uint8_t* header, uint32_t& type, uint32_t& length);
    // The payload of a record of that type; false when it is malformed.
    static bool DecodePayload(uint32_t type, const uint8_t* data, size_t size, WInstanceRecord& record);
    // A whole record (header and payload, nothing after it).
    static bool Decode(const uint8_t* data, size_t size, WInstanceRecord& record);

    // Client side: hands record to the program serving folder and waits for
    // its answer within timeoutMs. True only when a program of this user
    // accepted it.
    static bool Send(const std::string& folder, const std::vector<uint8_t>& record, int timeoutMs);

    // Whether the program runs for this user: something of this user answers
    // on its socket (the socket file alone may be left from a crash).
    static bool IsProgramRunning(const std::string& folder);
    static bool IsProgramRunning();
};
