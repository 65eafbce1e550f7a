// Videos for tests, generated with the ffmpeg command: a moving test picture
// and, optionally, a sine tone on chosen channels.
#pragma once

#include "FixtureCache.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tf::test {

// Runs a program with arguments (no shell); true when it exits with 0.
inline bool RunProgram(const std::vector<std::string>& args)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TestVideo {
    double seconds = 2.0;
    int sampleRate = 44100; // 0: no sound track
    // An ffmpeg pan filter for the sound ("" keeps the sine's mono), e.g.
    // "pan=5.1|FC=c0" for a 5.1 track with the tone in the centre.
    std::string pan;
    std::string audioCodec = "pcm_s16le";
    std::string videoCodec = "mpeg4";
    std::string size = "160x120";
    double frequency = 440.0;
};

// Writes the video to path (the container follows the extension): a copy of
// the one ffmpeg made for these settings earlier in this build, if any.
inline bool MakeTestVideo(const std::string& path, const TestVideo& v)
{
    const std::string duration = std::to_string(v.seconds);
    std::vector<std::string> args{"ffmpeg",   "-v", "error",
                                  "-nostdin", "-y", "-f",
                                  "lavfi",    "-i", "testsrc=size=" + v.size + ":rate=25:duration=" + duration};
    if (v.sampleRate > 0) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(v.frequency) +
                                     ":sample_rate=" + std::to_string(v.sampleRate) + ":duration=" + duration});
        if (!v.pan.empty())
            args.insert(args.end(), {"-af", v.pan});
        args.insert(args.end(), {"-c:a", v.audioCodec});
    }
    args.insert(args.end(), {"-c:v", v.videoCodec, "-pix_fmt", "yuv420p", path});
    return SharedCommandOutput(args, args.size() - 1, RunProgram);
}

} // namespace tf::test
