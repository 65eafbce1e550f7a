// Feeds arbitrary bytes, as a 23,480-byte Vegas record received on the
// plug-in pipe (short input padded with zeros, long input cut), through the
// client's read of an answer, the accessors and the markers. Besides not
// crashing: the marker count stays within 0-200, every text and marker name
// ends inside its field, and no marker is given past the count.
#include "SPipeMessageTwo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void PipeMessageTwoFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

size_t PipeMessageTwoFuzzLength(const char16_t* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + std::min(size, SPipeMessageTwo::kSize));
    bytes.resize(SPipeMessageTwo::kSize, 0);
    SPipeMessageTwo record;
    PipeMessageTwoFuzzCheck(SPipeMessageTwo::ReadReceived(bytes.data(), bytes.size(), record));
    for (int index = -1; index <= 2; ++index) {
        const char16_t* text = record.GetMessageString(eMsgStr(index));
        PipeMessageTwoFuzzCheck(text != nullptr && PipeMessageTwoFuzzLength(text) <= 259);
    }
    (void)record.GetType();
    (void)record.GetHost();
    (void)record.GetLength();
    (void)record.GetFrameRate();

    const int32_t count = record.GetMarkerCount();
    PipeMessageTwoFuzzCheck(count >= 0 && count <= SPipeMessageTwo::kMaxMarkers);
    for (int32_t i = -1; i <= count; ++i) {
        double time = 1;
        const char16_t* name = record.GetMarker(i, time);
        if (i < 0 || i == count)
            PipeMessageTwoFuzzCheck(name == nullptr && time == 0);
        else
            PipeMessageTwoFuzzCheck(name != nullptr && PipeMessageTwoFuzzLength(name) <= 51);
    }
    // Markers can be added up to 200 and no further.
    while (record.GetMarkerCount() < SPipeMessageTwo::kMaxMarkers)
        PipeMessageTwoFuzzCheck(record.AddMarker(0, u"m"));
    PipeMessageTwoFuzzCheck(!record.AddMarker(0, u"m"));
    return 0;
}
