#include "WavInFile.h"

#include "OggTestAudio.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::string ErrorText(const std::string& path)
{
    try {
        WavInFile reader(path.c_str());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(WavInFile, WidensEightBitSamples)
{
    tf::test::ScopedTempDir dir;
    std::string bytes = tf::test::WavBytes([] {
        tf::test::PcmAudio a;
        a.rate = 8000;
        a.channels = 1;
        a.bits = 8;
        a.samples.assign(3, 0);
        return a;
    }());
    bytes.replace(bytes.size() - 3, 3, std::string{char(128), char(255), char(0)});
    tf::test::WriteFileBytes(dir / "eight.wav", bytes);

    WavInFile reader((dir / "eight.wav").c_str());
    short samples[8] = {};
    ASSERT_EQ(3, reader.read(samples, 8));
    EXPECT_EQ(0, samples[0]);
    EXPECT_EQ(32512, samples[1]);
    EXPECT_EQ(-32768, samples[2]);
    EXPECT_EQ(0, reader.read(samples, 8));
}

TEST(WavInFile, ReadsSixteenBitDataOnlyWithinTheDataBlock)
{
    tf::test::ScopedTempDir dir;
    tf::test::PcmAudio audio = tf::test::MakeTone(8000, 2, 5);
    // A trailing block after the data must not be read as samples; an odd-sized
    // block before the data is skipped with its pad byte.
    std::string bytes = tf::test::WavBytes(audio);
    std::string extra = "LIST";
    tf::test::PutLE(extra, 3, 4);
    extra += std::string("abc\0", 4);
    bytes.insert(36, extra);
    bytes += "junk";
    tf::test::PutLE(bytes, 4, 4);
    bytes += "XXXX";
    tf::test::WriteFileBytes(dir / "in.wav", bytes);

    WavInFile reader((dir / "in.wav").c_str());
    EXPECT_EQ(2, reader.GetNumChannels());
    EXPECT_EQ(8000u, reader.GetSampleRate());
    std::vector<short> samples(64);
    ASSERT_EQ(10, reader.read(samples.data(), 64));
    samples.resize(10);
    EXPECT_EQ(std::vector<short>(audio.samples.begin(), audio.samples.end()), samples);
    char byte = 0;
    EXPECT_THROW(reader.read(&byte, 1), std::runtime_error);
}

TEST(WavInFile, NamesTheFileInItsErrors)
{
    tf::test::ScopedTempDir dir;
    const std::string missing = (dir / "missing.wav").string();
    EXPECT_EQ("Error : Unable to open file \"" + missing + "\" for reading.", ErrorText(missing));

    const std::string corrupt = (dir / "corrupt.wav").string();
    tf::test::WriteFileBytes(corrupt, "RIFF1234WAVEdata");
    EXPECT_EQ("File \"" + corrupt + "\" is corrupt or not a WAV file", ErrorText(corrupt));

    const std::string floating = (dir / "float.wav").string();
    tf::test::WriteFileBytes(floating, tf::test::WavBytes(tf::test::MakeTone(8000, 1, 4), 3));
    EXPECT_EQ("File \"" + floating + "\" uses unsupported encoding.", ErrorText(floating));
}

} // namespace
