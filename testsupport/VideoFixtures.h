// Videos for tests, generated with the ffmpeg command: a moving test picture
// and, optionally, a sine tone on chosen channels.
#pragma once

#include "FixtureCache.h"

#include <cstdint>
#include <functional>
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
    // Frames that carry their number (FrameNumberOf reads it): a band across
    // the top quarter of bits, least significant at the left.
    bool numbered = false;
    // More options of the video encoder, e.g. {"-bf", "3"} for B-frames.
    std::vector<std::string> videoOptions;
};

// The number of bits in the band of a numbered frame (frames 0 to 4095).
constexpr int kFrameNumberBits = 12;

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
    if (v.numbered) {
        const std::string band = "lt(Y,H/4)";
        const std::string bit = "255*mod(floor(N/pow(2,floor(X*" + std::to_string(kFrameNumberBits) + "/W))),2)";
        args.insert(args.end(), {"-vf", "geq=lum='if(" + band + "," + bit + ",lum(X,Y))':cb='if(" + band +
                                            ",128,cb(X,Y))':cr='if(" + band + ",128,cr(X,Y))'"});
    }
    args.insert(args.end(), {"-c:v", v.videoCodec});
    args.insert(args.end(), v.videoOptions.begin(), v.videoOptions.end());
    args.insert(args.end(), {"-pix_fmt", "yuv420p", path});
    return SharedCommandOutput(args, args.size() - 1, RunProgram);
}

// The number a numbered frame carries, read from a picture of it: pixel(x, y)
// gives 0xRRGGBB at (x, y) of a picture width x height pixels (the frame,
// scaled as it may be). -1 when the band does not read as a number: a cell
// neither dark nor bright (no numbered frame there, or a picture blended from two).
inline int FrameNumberOf(const std::function<uint32_t(int, int)>& pixel, int width, int height)
{
    if (width < kFrameNumberBits * 3 || height < 8)
        return -1;
    int number = 0;
    const int y = height / 8;
    for (int b = 0; b < kFrameNumberBits; ++b) {
        const int x = int((b + 0.5) * width / kFrameNumberBits);
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint32_t c = pixel(x + dx, y + dy);
                sum += int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
            }
        const int level = sum / 27;
        if (level > 64 && level < 192)
            return -1;
        if (level >= 192)
            number |= 1 << b;
    }
    return number;
}

} // namespace tf::test
