// Ogg Vorbis decoding throughput of SOggCodec (decode and write a WAV file)
// against vorbisfile alone (decode into memory) on the same generated file, and
// their ratio: how much the codec's conversions and file writing add.
#include "SFileSpec.h"
#include "SOggCodec.h"
#include "SString.h"

#include <benchmark/benchmark.h>
#include <vorbis/codec.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 20;

// A 20-second stereo WAV of two tones and some noise, encoded once per run.
struct Fixture {
    fs::path folder;
    fs::path ogg;
    fs::path wav;

    Fixture()
    {
        std::string pattern = (fs::temp_directory_path() / "ogg_bench.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        const fs::path source = folder / "source.wav";
        ogg = folder / "music.ogg";
        wav = folder / "decoded.wav";

        const uint32_t frames = kRate * kSeconds;
        std::vector<int16_t> samples(size_t(frames) * kChannels);
        const double pi = std::acos(-1.0);
        uint32_t noise = 1;
        for (uint32_t i = 0; i < frames; ++i)
            for (int c = 0; c < kChannels; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double v = 0.4 * std::sin(2 * pi * (220.0 * (c + 1)) * i / kRate) +
                                 0.05 * (double(noise >> 16) / 32768.0 - 1.0);
                samples[size_t(i) * kChannels + size_t(c)] = int16_t(v * 32767.0);
            }
        auto le = [](std::ofstream& out, uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b)
                out.put(char((v >> (8 * b)) & 0xFF));
        };
        const uint32_t dataBytes = uint32_t(samples.size() * 2);
        std::ofstream out(source, std::ios::binary);
        out << "RIFF";
        le(out, 36 + dataBytes, 4);
        out << "WAVEfmt ";
        le(out, 16, 4);
        le(out, 1, 2);
        le(out, kChannels, 2);
        le(out, kRate, 4);
        le(out, kRate * kChannels * 2, 4);
        le(out, kChannels * 2, 2);
        le(out, 16, 2);
        out << "data";
        le(out, dataBytes, 4);
        for (int16_t s : samples)
            le(out, uint16_t(s), 2);
        out.close();

        SOggCodec codec;
        if (codec.EncodeFile(SOggCodec::kOutputQualitySource, SFileSpec(SString::FromUTF8(source.string())),
                             SFileSpec(SString::FromUTF8(ogg.string())), nullptr) != 0)
            std::abort();
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void DecodeWithCodec()
{
    SOggCodec codec;
    const short result =
        codec.DecodeFile(SOggCodec::kOutputQualitySource, SFileSpec(SString::FromUTF8(TheFixture().ogg.string())),
                         SFileSpec(SString::FromUTF8(TheFixture().wav.string())), nullptr);
    if (result != 0)
        std::abort();
}

// vorbisfile alone: the same reads of 8192 bytes, into memory.
void DecodeWithVorbisfile()
{
    std::FILE* f = std::fopen(TheFixture().ogg.c_str(), "rb");
    OggVorbis_File vf;
    if (!f || ov_open(f, &vf, nullptr, 0) != 0)
        std::abort();
    char buffer[8192];
    int link = 0;
    long got = 0;
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link)) > 0)
        benchmark::DoNotOptimize(buffer);
    ov_clear(&vf);
}

void BM_SOggCodecDecode(benchmark::State& state)
{
    TheFixture();
    for (auto _ : state)
        DecodeWithCodec();
    state.counters["frames/s"] =
        benchmark::Counter(double(kRate) * kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VorbisfileDecode(benchmark::State& state)
{
    TheFixture();
    for (auto _ : state)
        DecodeWithVorbisfile();
    state.counters["frames/s"] =
        benchmark::Counter(double(kRate) * kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Both in each iteration; reports codec time / vorbisfile time.
void BM_DecodeRatio(benchmark::State& state)
{
    TheFixture();
    double codecSeconds = 0, vorbisfileSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        DecodeWithCodec();
        const auto t1 = Clock::now();
        DecodeWithVorbisfile();
        const auto t2 = Clock::now();
        codecSeconds += std::chrono::duration<double>(t1 - t0).count();
        vorbisfileSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["codec/vorbisfile"] = vorbisfileSeconds > 0 ? codecSeconds / vorbisfileSeconds : 0.0;
}

} // namespace

BENCHMARK(BM_SOggCodecDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisfileDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRatio)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
