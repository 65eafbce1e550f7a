// Helpers of the block file, authoring and block file manager tests: tones
// written as audio files, small text files, and reading files back.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace tf::test {

// A mono 16-bit sine tone of the given length, as WAV or AIFF by the file's extension.
inline void WriteTone(const std::filesystem::path& file, double seconds, double sampleRate = 44100.0)
{
    std::filesystem::create_directories(file.parent_path());
    const juce::File target(file.string());
    std::unique_ptr<juce::AudioFormat> format;
    if (file.extension() == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::AiffAudioFormat>();
    std::unique_ptr<juce::OutputStream> stream = target.createOutputStream();
    ASSERT_TRUE(stream) << file;
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(stream.get(), sampleRate, 1, 16, {}, 0));
    ASSERT_TRUE(writer) << file;
    stream.release(); // the writer owns it now
    const int frames = static_cast<int>(std::lround(seconds * sampleRate));
    juce::AudioBuffer<float> buffer(1, frames);
    for (int i = 0; i < frames; ++i)
        buffer.setSample(0, i, 0.25f * std::sin(2.0 * M_PI * 440.0 * i / sampleRate));
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, frames));
}

// The length of an audio file in seconds, as the sound files measure it.
inline double AudioLength(const SFileSpec& file)
{
    juce::AudioFormatManager formats;
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(file.GetPath().ToUTF8())));
    if (!reader)
        return -1.0;
    return static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
}

inline void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline SFileSpec Spec(const std::filesystem::path& path, bool folder = false)
{
    std::string text = path.string();
    if (folder && (text.empty() || text.back() != '/'))
        text += '/';
    return SFileSpec(SString::FromUTF8(text), folder);
}

inline std::string U8(const SString& s)
{
    return s.ToUTF8();
}

} // namespace tf::test
