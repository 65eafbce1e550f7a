// Movies made at test time: a WAV file of known samples written here, turned
// into MOV and MP4 files by the ffmpeg command.
#pragma once

#include "FixtureCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace movietest {

// Runs a program found on PATH with the arguments (no shell); true when it
// exits with 0. Its output goes to the file `output` when given.
inline bool Run(std::vector<std::string> args, const std::string& output = "/dev/null")
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Left sample of frame i; the right one is its negation.
inline int16_t Ramp(long i)
{
    return int16_t((i % 20000) - 10000);
}

// A 16-bit WAV file whose frames follow Ramp.
inline void WriteRampWav(const std::filesystem::path& path, long frames, int channels, int rate)
{
    std::vector<int16_t> samples;
    for (long i = 0; i < frames; ++i) {
        samples.push_back(Ramp(i));
        if (channels == 2)
            samples.push_back(int16_t(-Ramp(i)));
    }
    const auto dataBytes = uint32_t(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * channels * 2));
    put16(uint16_t(channels * 2));
    put16(16);
    out.write("data", 4);
    put32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
}

// Runs ffmpeg quietly, overwriting the output, with the arguments.
inline bool Ffmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-y", "-v", "error"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return Run(args);
}

// Runs ffmpeg as Ffmpeg does, where the last argument is the file it writes,
// for a fixture: the file is made once per build for the same arguments and
// inputs, and copied to the place named from then on.
inline bool FfmpegOnce(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-y", "-v", "error"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return tf::test::SharedCommandOutput(args, args.size() - 1,
                                         [](const std::vector<std::string>& line) { return Run(line); });
}

// Converts a sound file with ffmpeg, the extra arguments placed before the output.
inline bool Convert(const std::filesystem::path& in, const std::filesystem::path& out,
                    const std::vector<std::string>& options)
{
    std::vector<std::string> args{"-i", in.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(out.string());
    return FfmpegOnce(args);
}

// A movie of a sine tone made by ffmpeg's own generator.
inline bool MakeTone(const std::filesystem::path& out, double frequency, double seconds,
                     const std::vector<std::string>& options)
{
    std::vector<std::string> args{"-f", "lavfi", "-i",
                                  "sine=frequency=" + std::to_string(frequency) +
                                      ":sample_rate=44100:duration=" + std::to_string(seconds)};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(out.string());
    return FfmpegOnce(args);
}

// What ffprobe says of one stream of a file.
struct ProbedStream {
    std::string type;  // audio, video
    std::string codec; // FFmpeg's codec name
    long sampleRate = 0;
    long channels = 0;
    double duration = -1;
};

// The streams of a file as ffprobe reads them; empty when it fails.
inline std::vector<ProbedStream> Probe(const std::filesystem::path& file, const std::filesystem::path& scratch)
{
    std::vector<ProbedStream> streams;
    if (!Run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,codec_type,sample_rate,channels,duration",
              "-of", "default=nw=1", file.string()},
             scratch.string()))
        return streams;
    std::ifstream in(scratch);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name")
            streams.emplace_back();
        if (streams.empty() || value == "N/A")
            continue;
        ProbedStream& s = streams.back();
        if (key == "codec_name")
            s.codec = value;
        else if (key == "codec_type")
            s.type = value;
        else if (key == "sample_rate")
            s.sampleRate = std::stol(value);
        else if (key == "channels")
            s.channels = std::stol(value);
        else if (key == "duration")
            s.duration = std::stod(value);
    }
    return streams;
}

// Movies of coloured pictures: each colour (an ffmpeg colour name) fills one
// second at 25 pictures a second (64 by 48, MPEG-4), beside a 1 kHz tone at
// 1/8 of full scale (16-bit PCM, mono, 44,100 Hz) as long as the pictures.
inline bool MakeColourMovie(const std::filesystem::path& out, const std::vector<std::string>& colours)
{
    std::vector<std::string> args;
    std::string chain;
    for (size_t i = 0; i < colours.size(); ++i) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "color=" + colours[i] + ":s=64x48:r=25:d=1"});
        chain += "[" + std::to_string(i) + ":v]";
    }
    args.insert(args.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=1000:sample_rate=44100:duration=" + std::to_string(colours.size())});
    chain += "concat=n=" + std::to_string(colours.size()) + ":v=1:a=0,format=yuv420p[v]";
    args.insert(args.end(), {"-filter_complex", chain, "-map", "[v]", "-map", std::to_string(colours.size()) + ":a",
                             "-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le", "-f", "mov", out.string()});
    return FfmpegOnce(args);
}

// The colours a movie's pictures show, as ffmpeg's own colour names, and
// their mean Y, U and V (BT.601, limited range).
struct Colour {
    const char* name;
    int y, u, v;
};
inline const std::vector<Colour>& Palette()
{
    static const std::vector<Colour> palette = {
        {"red", 81, 90, 240},     {"green", 81, 91, 81},      {"blue", 41, 240, 110},  {"white", 235, 128, 128},
        {"yellow", 210, 16, 146}, {"magenta", 106, 202, 222}, {"black", 16, 128, 128},
    };
    return palette;
}
inline std::string NearestColour(int y, int u, int v)
{
    const Colour* best = nullptr;
    long bestDistance = 0;
    for (const Colour& c : Palette()) {
        const long d = long(c.y - y) * (c.y - y) + long(c.u - u) * (c.u - u) + long(c.v - v) * (c.v - v);
        if (!best || d < bestDistance) {
            best = &c;
            bestDistance = d;
        }
    }
    return best->name;
}

// A run of pictures of one colour: its colour, the time of its first
// picture and the time after its last (one picture later).
struct ColourRun {
    std::string colour;
    double start = 0.0;
    double end = 0.0;
};

// The runs of colour of a movie's pictures as ffprobe reads them (its
// signalstats filter gives each picture's mean Y, U and V); empty when it fails.
inline std::vector<ColourRun> ProbeColourRuns(const std::filesystem::path& file, const std::filesystem::path& scratch,
                                              double frameTime = 0.04)
{
    std::vector<ColourRun> runs;
    if (!Run({"ffprobe", "-v", "error", "-f", "lavfi", "-i", "movie=" + file.string() + ",signalstats", "-show_entries",
              "frame=pts_time:frame_tags=lavfi.signalstats.YAVG,lavfi.signalstats.UAVG,"
              "lavfi.signalstats.VAVG",
              "-of", "csv=p=0"},
             scratch.string()))
        return runs;
    std::ifstream in(scratch);
    std::string line;
    while (std::getline(in, line)) {
        double t = 0, y = 0, u = 0, v = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &t, &y, &u, &v) != 4)
            continue;
        const std::string colour = NearestColour(int(y), int(u), int(v));
        // A gap in the pictures (empty time) ends a run too.
        if (!runs.empty() && runs.back().colour == colour && t - runs.back().end < frameTime / 2)
            runs.back().end = t + frameTime;
        else
            runs.push_back({colour, t, t + frameTime});
    }
    return runs;
}

} // namespace movietest
