// Feeds arbitrary bytes, as a 1,848-byte record received on the plug-in pipe
// (short input padded with zeros, long input cut), through the client's read
// of an answer, every accessor, and the reader of the legacy bytes. Besides
// not crashing: every text ends inside its field, and legacy texts lie inside
// the 256 bytes.
#include "SPipeLegacyData.h"
#include "SPipeMessage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
void PipeMessageFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

size_t PipeMessageFuzzLength(const char16_t* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + std::min(size, SPipeMessage::kSize));
    bytes.resize(SPipeMessage::kSize, 0);
    SPipeMessage record;
    PipeMessageFuzzCheck(SPipeMessage::ReadReceived(bytes.data(), bytes.size(), record));
    for (int index = -1; index <= 3; ++index) {
        const char16_t* text = record.GetMessageString(eMsgStr(index));
        PipeMessageFuzzCheck(text != nullptr && PipeMessageFuzzLength(text) <= 259);
    }
    // The accessors read what the bytes say.
    int32_t type = 0;
    std::memcpy(&type, bytes.data(), 4);
    PipeMessageFuzzCheck(record.GetType() == type);
    (void)record.GetHost();
    (void)record.GetVersion();
    (void)record.GetNumChannels();
    (void)record.GetBitDepth();
    (void)record.GetSamplingRate();
    (void)record.GetNumFrames();

    SPipeLegacyData legacy;
    if (SPipeLegacyData::Read(record.GetLegacyData(), SPipeMessage::kLegacySize, legacy)) {
        const size_t texts = legacy.title.text1.size() + legacy.title.cueNumber.size() + legacy.title.text3.size() +
                             legacy.variation.text.size();
        PipeMessageFuzzCheck(texts <= SPipeMessage::kLegacySize);
    } else {
        PipeMessageFuzzCheck(!legacy.length.present && !legacy.title.present && !legacy.variation.present);
    }
    // A copy is the same record, byte for byte.
    const SPipeMessage copy = record;
    PipeMessageFuzzCheck(std::memcmp(copy.GetBytes(), record.GetBytes(), SPipeMessage::kSize) == 0);
    return 0;
}
