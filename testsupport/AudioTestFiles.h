// Audio files made by the engine tests, and a reference of what the engine
// must read from them: every sample is known as an integer, so the expected
// float is exact.
#pragma once

#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tf::test {

// The samples of one generated file, as integers at its bit depth.
struct AudioData {
    int rate = 48000;
    int bits = 16;
    std::vector<std::vector<int>> channels; // channels[c][frame]

    int numChannels() const { return int(channels.size()); }
    std::uint64_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    // The float the engine reads for a sample; 0 past the end.
    double sample(int channel, std::uint64_t frame) const
    {
        const auto& ch = channels[size_t(std::min(channel, numChannels() - 1))];
        return frame < ch.size() ? double(ch[frame]) / double(1 << (bits - 1)) : 0.0;
    }
};

// Samples that change on every frame and differ between channels and files.
inline AudioData makeNoise(int channels, std::uint64_t frames, int rate, int bits, std::uint32_t seed)
{
    AudioData data;
    data.rate = rate;
    data.bits = bits;
    const int full = (1 << (bits - 1)) - 1;
    std::uint32_t state = seed * 2654435761u + 1;
    for (int c = 0; c < channels; ++c) {
        std::vector<int> ch(frames);
        for (auto& s : ch) {
            state = state * 1664525u + 1013904223u;
            s = int((state >> 8) % std::uint32_t(full)) - full / 2; // within half of full scale
        }
        data.channels.push_back(std::move(ch));
    }
    return data;
}

inline AudioData makeConstant(int channels, std::uint64_t frames, int rate, int bits, double value)
{
    AudioData data;
    data.rate = rate;
    data.bits = bits;
    const int s = int(std::lround(value * double(1 << (bits - 1))));
    data.channels.assign(size_t(channels), std::vector<int>(frames, s));
    return data;
}

inline AudioData makeSine(std::uint64_t frames, int rate, double frequency, double amplitude)
{
    AudioData data;
    data.rate = rate;
    data.bits = 24;
    std::vector<int> ch(frames);
    const double pi = std::acos(-1.0);
    for (std::uint64_t i = 0; i < frames; ++i)
        ch[i] = int(std::lround(amplitude * std::sin(2 * pi * frequency * double(i) / rate) * (1 << 23)));
    data.channels.push_back(std::move(ch));
    return data;
}

// Writes data as "wav" or "aiff" through JUCE's writers, integer for integer.
inline void writeAudioFile(const std::filesystem::path& path, const AudioData& data, const std::string& format)
{
    std::unique_ptr<juce::AudioFormat> fmt;
    if (format == "wav")
        fmt = std::make_unique<juce::WavAudioFormat>();
    else
        fmt = std::make_unique<juce::AiffAudioFormat>();
    const juce::File file(juce::String::fromUTF8(path.string().c_str()));
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (!stream)
        throw std::runtime_error("cannot write " + path.string());
    std::unique_ptr<juce::AudioFormatWriter> writer(
        fmt->createWriterFor(stream.get(), data.rate, unsigned(data.numChannels()), data.bits, {}, 0));
    if (!writer)
        throw std::runtime_error("no writer for " + path.string());
    stream.release();
    std::vector<std::vector<int>> aligned(data.channels);
    std::vector<const int*> pointers;
    for (auto& ch : aligned) {
        for (auto& s : ch)
            s = int(std::uint32_t(s) << (32 - data.bits));
        pointers.push_back(ch.data());
    }
    pointers.push_back(nullptr);
    if (!writer->write(pointers.data(), int(data.frames())))
        throw std::runtime_error("cannot write samples to " + path.string());
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A library audio file: a WAV file whose first four bytes say "KDSS".
inline void writeLibraryFile(const std::filesystem::path& path, const AudioData& data)
{
    const auto wav = std::filesystem::path(path.string() + ".tmp.wav");
    writeAudioFile(wav, data, "wav");
    std::string bytes = readBytes(wav);
    bytes.replace(0, 4, "KDSS");
    writeBytes(path, bytes);
    std::filesystem::remove(wav);
}

inline juce::String jpath(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.string().c_str());
}

} // namespace tf::test
