// Feeds outside text to the value types' readers: UTF-8 decoding, number parsing,
// free time entry and database dates. The first byte picks the reader; the rest is
// the text. Broken invariants abort.
#include "SDateTime.h"
#include "SString.h"
#include "STimeParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    SString text = SString::FromUTF8(bytes);
    if (!text.IsEmpty() && text.ToUTF8() != bytes)
        std::abort(); // strict decoding must round-trip exactly
    if (text.IsEmpty())
        text = SString::FromLatin1(bytes);

    switch (data[0] % 4) {
    case 0: {
        (void)text.GetLongValue();
        (void)text.GetUInt64Value();
        (void)text.GetDoubleValue();
        (void)text.GetCString();
        (void)text.GetMultiByteString();
        // Texts are arguments here, never formats: they come back unchanged.
        if (SString::Formatted(u"%s", text) != text)
            std::abort();
        break;
    }
    case 1: {
        SString out;
        STime time;
        if (STimeParser::GetProperTimeString(text, STime(12.5), &out, &time) && time < STime(0.0))
            std::abort();
        break;
    }
    case 2: {
        for (auto conv : {STimeParser::kFrames25, STimeParser::kSamples44100, STimeParser::kThousandths})
            (void)STimeParser::GetTime(text, conv, true);
        break;
    }
    default: {
        SDateTime date;
        date.SetDBDateTime(text);
        if (date.IsValid()) {
            SDateTime again;
            again.SetDBDateTime(date.GetDBDateTime());
            if (!(again == date))
                std::abort();
        }
        break;
    }
    }
    return 0;
}
