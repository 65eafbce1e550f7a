// make_click_sounds: writes the two click sounds of the click track into the program's folder.
//
//   make_click_sounds OUTPUT_FOLDER
//
// "ClickDownbeat.wav" (1.5 kHz) and "ClickBeat.wav" (1 kHz, softer) are 30 ms sine bursts with a 1 ms rise and an
// exponential decay that reaches silence at their end, 48 kHz stereo 16-bit. Each file is written beside its final
// name and renamed over it (the safe writer), so that a stopped build never leaves half a click.
//
// Exit code 0 on success, 2 for bad arguments, 1 when something could not be written.
#include "SSafeFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;
constexpr double kSeconds = 0.030;
constexpr double kRise = 0.001;
constexpr double kDecay = 0.006; // time constant of the fall

struct Click {
    const char* name;
    double frequency;
    double level;
};

std::vector<float> Synthesize(const Click& click)
{
    const size_t count = static_cast<size_t>(std::lround(kSeconds * kRate));
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double rise = std::min(1.0, t / kRise);
        // The decay, pulled down linearly over the last 2 ms so that the last sample is silent.
        const double tail = std::min(1.0, static_cast<double>(count - 1 - i) / (0.002 * kRate));
        const double envelope = rise * std::exp(-t / kDecay) * tail;
        out[i] = static_cast<float>(click.level * envelope * std::sin(2 * kPi * click.frequency * t));
    }
    return out;
}

bool WriteClick(const fs::path& folder, const Click& click)
{
    const std::vector<float> samples = Synthesize(click);
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), kRate, 2, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        const float* channels[] = {samples.data(), samples.data()};
        if (!writer->writeFromFloatArrays(channels, 2, static_cast<int>(samples.size())))
            return false;
    }
    return SSafeFileWriter::WriteWhole((folder / click.name).string(), bytes.getData(), bytes.getSize(),
                                       SSafeFileWriter::Options()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_click_sounds OUTPUT_FOLDER\n";
        return 2;
    }
    const fs::path out(argv[1]);
    std::error_code error;
    fs::create_directories(out, error);
    if (error) {
        std::cerr << "make_click_sounds: cannot make " << out << "\n";
        return 1;
    }
    static const Click kClicks[] = {{"ClickDownbeat.wav", 1500.0, 0.8}, {"ClickBeat.wav", 1000.0, 0.55}};
    for (const Click& click : kClicks) {
        if (!WriteClick(out, click)) {
            std::cerr << "make_click_sounds: cannot write " << (out / click.name) << "\n";
            return 1;
        }
    }
    return 0;
}
