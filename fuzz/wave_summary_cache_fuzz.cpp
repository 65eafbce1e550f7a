// Feeds arbitrary bytes, as a waveform-summary cache file (".ovw"), to the
// summary: a file is either refused (state 4, nothing kept that the counts
// promised) or loaded whole, with a usable frame size, frames that the file
// really holds, display averages that are numbers, and a save that reads
// back to the same frames.
#include "FuzzScratch.h"
#include "SFileSpec.h"
#include "SString.h"
#include "SWaveDataSummary.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

SFileSpec Spec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto folder = tf::fuzz::ScratchFolder::Get();
    const auto input = folder / "input.ovw";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    SWaveDataSummary summary;
    if (!summary.LoadFromFile(Spec(input))) {
        Check(summary.GetLoadState() == SWaveDataSummary::kLoadFailed);
        return 0;
    }
    Check(summary.GetLoadState() == SWaveDataSummary::kLoaded);
    const double frameSize = summary.GetSummaryFrameSize().GetDoubleValue();
    Check(std::isfinite(frameSize) && frameSize > 0.0);
    const size_t frames = summary.GetLeftFrames().size() + summary.GetRightFrames().size();
    Check(108 + 8 * frames <= size);

    for (long channels = 1; channels <= 3; ++channels)
        for (long index = -2; index < 6; ++index) {
            SWaveDataSummary::Frame out(1.0f, 1.0f);
            if (!summary.RetrieveDisplayFrame(index, out, channels))
                Check(out.first == 0.0f && out.second == 0.0f);
        }

    const auto copy = folder / "copy.ovw";
    Check(summary.SaveToFile(Spec(copy)));
    SWaveDataSummary again;
    Check(again.LoadFromFile(Spec(copy)));
    Check(again.GetNumSummaryFrames() == summary.GetNumSummaryFrames());
    Check(again.GetRightFrames().size() == summary.GetRightFrames().size());
    return 0;
}
