// Feeds arbitrary bytes to the reading of a record that reaches the running
// program's instance socket (a later start's command line, a host plug-in's
// request). Besides not crashing: a record read stays within the size cap,
// and written again it reads back as the same record, byte for byte.
#include "WInstanceChannel.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void InstanceRecordCheck(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The header alone, as the server reads it before the payload.
    if (size >= WInstanceChannel::kHeaderSize) {
        uint32_t type = 0;
        uint32_t length = 0;
        if (WInstanceChannel::DecodeHeader(data, type, length))
            InstanceRecordCheck(length <= WInstanceChannel::kMaxPayload);
    }
    WInstanceRecord record;
    if (!WInstanceChannel::Decode(data, size, record))
        return 0;
    InstanceRecordCheck(size <= WInstanceChannel::kHeaderSize + WInstanceChannel::kMaxPayload);
    const std::vector<uint8_t> again = record.type == WInstanceRecord::kCommandLine
                                           ? WInstanceChannel::EncodeCommandLine(record.arguments)
                                           : WInstanceChannel::EncodeWindowMessage(record.wParam, record.lParam);
    InstanceRecordCheck(again == std::vector<uint8_t>(data, data + size));
    return 0;
}
