// Sound files for tests and benchmarks that need real ones: a WAV file of
// noise named by its file spec, and a waveform summary loaded on the calling
// thread as the wave-loading thread would load it.
#pragma once

#include "AudioTestFiles.h"

#include "SFileSpec.h"
#include "SRangeTime.h"
#include "SSoundDataLoaderJuce.h"
#include "SString.h"
#include "SWaveDataSummary.h"

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace tf::test {

// Writes frames of mono 16-bit noise at 44.1 kHz to the path; the file's spec.
inline SFileSpec WriteNoiseWav(const std::filesystem::path& path, std::uint64_t frames, std::uint32_t seed)
{
    writeAudioFile(path, makeNoise(1, frames, 44100, 16, seed), "wav");
    return SFileSpec(SString::FromUTF8(path.string()));
}

// Loads the summary of the file (of the range, or all of it) here; false when it did not load.
inline bool LoadWaveSummary(SWaveDataSummary& summary, const SFileSpec& spec, const SRangeTime& range = SRangeTime())
{
    SSoundDataLoaderJuce loader(spec, 0);
    const std::atomic<bool> keepRunning{true};
    return summary.LoadDataSummary(&loader, range, keepRunning);
}

} // namespace tf::test
