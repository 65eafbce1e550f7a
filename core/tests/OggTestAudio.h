// Generated audio for the Ogg codec tests: PCM WAV files of test tones, and a
// reader of the WAV files the decoder writes.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tf::test {

struct PcmAudio {
    int rate = 0;
    int channels = 0;
    int bits = 16;
    std::vector<int16_t> samples; // interleaved

    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    int16_t At(size_t frame, int channel) const { return samples[frame * size_t(channels) + size_t(channel)]; }

    // Root mean square of one channel over [first, end), full scale 1.0.
    double Rms(int channel, size_t first = 0, size_t end = SIZE_MAX) const
    {
        end = std::min(end, Frames());
        double sum = 0;
        for (size_t i = first; i < end; ++i) {
            const double s = At(i, channel) / 32768.0;
            sum += s * s;
        }
        return end > first ? std::sqrt(sum / double(end - first)) : 0.0;
    }
};

// A sine tone per channel: channel c at frequency (440 + 220 c) Hz, amplitude
// `amplitude` / (c + 1), so channels can be told apart by level.
inline PcmAudio MakeTone(int rate, int channels, size_t frames, double amplitude = 0.5)
{
    PcmAudio audio;
    audio.rate = rate;
    audio.channels = channels;
    audio.samples.resize(frames * size_t(channels));
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double v = amplitude / (c + 1) * std::sin(2 * pi * (440.0 + 220.0 * c) * double(i) / rate);
            audio.samples[i * size_t(channels) + size_t(c)] = int16_t(std::lround(v * 32767.0));
        }
    return audio;
}

inline void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A canonical 44-byte-header WAV of the samples, 16-bit (or 8-bit when
// audio.bits is 8, samples then taken from their high byte).
inline std::string WavBytes(const PcmAudio& audio, uint16_t formatCode = 1)
{
    const int bytesPerSample = audio.bits / 8;
    std::string data;
    for (int16_t s : audio.samples) {
        if (bytesPerSample == 1)
            data += char(uint8_t((s >> 8) + 128));
        else
            PutLE(data, uint16_t(s), 2);
    }
    std::string out = "RIFF";
    PutLE(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, formatCode, 2);
    PutLE(out, uint32_t(audio.channels), 2);
    PutLE(out, uint32_t(audio.rate), 4);
    PutLE(out, uint32_t(audio.rate * audio.channels * bytesPerSample), 4);
    PutLE(out, uint32_t(audio.channels * bytesPerSample), 2);
    PutLE(out, uint32_t(audio.bits), 2);
    out += "data";
    PutLE(out, uint32_t(data.size()), 4);
    return out + data;
}

inline void WriteWav(const std::filesystem::path& path, const PcmAudio& audio)
{
    std::ofstream(path, std::ios::binary) << WavBytes(audio);
}

inline uint32_t GetLE(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    return v;
}

// Reads a WAV file as the decoder writes it (44-byte header, 16-bit PCM); an
// empty result (rate 0) when the header is not that.
inline PcmAudio ReadDecodedWav(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PcmAudio audio;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0 || GetLE(b, 20, 2) != 1 || GetLE(b, 34, 2) != 16)
        return audio;
    const uint32_t dataBytes = GetLE(b, 40, 4);
    if (GetLE(b, 4, 4) != dataBytes + 36 || b.size() != 44 + size_t(dataBytes))
        return audio;
    audio.channels = int(GetLE(b, 22, 2));
    audio.rate = int(GetLE(b, 24, 4));
    if (GetLE(b, 28, 4) != uint32_t(audio.rate * audio.channels * 2) || GetLE(b, 32, 2) != uint32_t(audio.channels * 2))
        return PcmAudio{};
    audio.samples.resize(dataBytes / 2);
    for (size_t i = 0; i < audio.samples.size(); ++i)
        audio.samples[i] = int16_t(GetLE(b, 44 + 2 * i, 2));
    return audio;
}

} // namespace tf::test
