// Pieces the benchmark programs share: a temporary folder that goes with its
// contents, WAV files of noise, percentiles, and the processor time spent.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace bench {

// The value at the share p (0 to 1) of the sorted values; 0 for none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

// Wall-clock milliseconds since begin.
inline double MillisecondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_Path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// A stereo 16-bit WAV file of noise (a quarter of full scale on each side).
inline void WriteNoiseWav(const std::filesystem::path& path, int rate, int seconds, std::uint32_t seed)
{
    juce::WavAudioFormat wav;
    auto stream = juce::File(path.string()).createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.release(), rate, 2, 16, {}, 0));
    if (!writer)
        std::abort();
    std::uint32_t state = seed;
    std::vector<int> left(static_cast<size_t>(rate)), right(static_cast<size_t>(rate));
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < rate; ++i) {
            state = state * 1664525u + 1013904223u;
            left[size_t(i)] = int(state & 0x0FFF0000u) - 0x08000000;
            right[size_t(i)] = int((state << 8) & 0x0FFF0000u) - 0x08000000;
        }
        const int* channels[] = {left.data(), right.data(), nullptr};
        if (!writer->write(channels, rate))
            std::abort();
    }
}

// The calling thread's processor time in milliseconds: other work on a
// shared machine does not count.
inline double ThreadMillis()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The thread's processor time that f takes, in milliseconds.
template <typename F> double ThreadMillisOf(F&& f)
{
    const double t0 = ThreadMillis();
    f();
    return ThreadMillis() - t0;
}

// User plus system seconds of this process (RUSAGE_SELF), or of its
// waited-for children (RUSAGE_CHILDREN).
inline double ProcessorSeconds(int who)
{
    struct rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace bench
