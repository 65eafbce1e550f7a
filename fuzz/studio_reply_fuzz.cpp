// Feeds arbitrary bytes through the Studio plug-in's reader of the program's
// replies and its parsers of the reply texts (result, render status, codes).
// Besides not crashing: a reply is read only when its text lies inside the
// bytes and its byte count is even; a parsed result has its fields inside the
// text; the samples are the seconds' integer part at 48 kHz.
#include "ExtMusicGenWire.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
void StudioReplyFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

void StudioReplyFuzzText(const std::u16string& text)
{
    const SExtMusicGenResult result = SExtMusicGenWire::ParseResult(text);
    if (result.kind == SExtMusicGenResult::kResult) {
        StudioReplyFuzzCheck(result.resultText.size() + result.projectName.size() + result.projectData.size() <
                             text.size());
        StudioReplyFuzzCheck(result.cancelled == (result.projectData == u"-Cancel"));
        StudioReplyFuzzCheck(result.samples == SExtMusicGenWire::SecondsToSamples(result.seconds));
    }
    const SExtMusicGenRenderStatus status = SExtMusicGenWire::ParseRenderStatus(text);
    StudioReplyFuzzCheck(std::isfinite(status.percent));
    StudioReplyFuzzCheck(!status.success || status.errorCode == 0);
    (void)SExtMusicGenWire::LeadingInteger(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (SExtMusicGenWire::DecodeReply(data, size, text)) {
        const uint32_t textBytes = SExtMusicGenWire::GetU32(data);
        StudioReplyFuzzCheck(textBytes % 2 == 0 && 4 + uint64_t(textBytes) <= size);
        StudioReplyFuzzCheck(text.size() * 2 == textBytes);
        StudioReplyFuzzText(text);
    }
    // The bytes as a text of their own, so that the parsers see every shape.
    StudioReplyFuzzText(SExtMusicGenWire::GetText(data, size & ~size_t(1)));
    return 0;
}
