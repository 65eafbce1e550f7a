// Helpers of the block file, authoring and block file manager tests: tones
// written as audio files, small text files, and reading files back.
#pragma once

#include "SFileSpec.h"
#include "SString.h"

#include "../../core/tests/OggTestAudio.h"
#include "FileSpecSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace tf::test {

// A mono 16-bit tone of the given length at 44.1 kHz, as WAV, or as AIFF
// when the file's extension says so; the length in seconds.
inline double WriteTone(const std::filesystem::path& file, double seconds)
{
    constexpr int kRate = 44100;
    std::filesystem::create_directories(file.parent_path());
    const PcmAudio tone = MakeTone(kRate, 1, static_cast<size_t>(std::lround(seconds * kRate)));
    if (file.extension() == ".wav") {
        WriteWav(file, tone);
    } else {
        // Big-endian chunks; the rate as an 80-bit extended number.
        auto be = [](std::string& out, uint32_t value, int bytes) {
            for (int i = bytes - 1; i >= 0; --i)
                out += char((value >> (8 * i)) & 0xFF);
        };
        std::string data;
        for (int16_t sample : tone.samples)
            be(data, uint16_t(sample), 2);
        std::string comm;
        be(comm, 1, 2);
        be(comm, uint32_t(tone.Frames()), 4);
        be(comm, 16, 2);
        int exponent = 0;
        while ((uint64_t(kRate) >> exponent) > 1)
            ++exponent;
        be(comm, uint32_t(16383 + exponent), 2);
        be(comm, uint32_t(uint64_t(kRate) << (31 - exponent)), 4);
        be(comm, 0, 4);
        std::string body = "AIFFCOMM";
        be(body, uint32_t(comm.size()), 4);
        body += comm + "SSND";
        be(body, uint32_t(8 + data.size()), 4);
        be(body, 0, 4);
        be(body, 0, 4);
        body += data;
        std::string out = "FORM";
        be(out, uint32_t(body.size()), 4);
        WriteFileBytes(file, out + body);
    }
    return static_cast<double>(tone.Frames()) / kRate;
}

inline void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    WriteFileBytes(file, text);
}

inline std::string U8(const SString& s)
{
    return s.ToUTF8();
}

} // namespace tf::test
