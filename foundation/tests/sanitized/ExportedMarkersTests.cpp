// Markers and XMP written into real WAV and AIFF files, read back by JUCE's
// audio readers and by exempi's file handlers.
#include "SChunkFile.h"
#include "SMarkerChunk.h"
#include "SXMPTrack.h"

#include "FileTestSupport.h"

#include <exempi/xmp.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// The tests write markers in frames at this rate, and SXMPTrack gets the same rate, so seconds
// passed to it can turn back into these frame numbers.
constexpr int kRate = 44100;
// 44100 / 2 = 22050 frames, so the last frame has index 22049, which is where the End marker sits.
// A shorter clip would leave that marker past the end of the audio.
constexpr int kLength = kRate / 2;

// Half a second of a quiet stereo tone in the given format.
void WriteAudio(juce::AudioFormat& format, const fs::path& path)
{
    juce::AudioBuffer<float> buffer(2, kLength);
    for (int i = 0; i < kLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample(ch, i, 0.25f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * i / kRate));
    // A failing ASSERT in this helper returns from the helper only; the calling test goes on and
    // fails again at its own checks.
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(path.string()));
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), kRate, 2, 16, juce::StringPairArray(), 0));
    // This check must come before release(): createWriterFor takes over the stream only when it
    // succeeds, so on failure the unique_ptr still has to delete it.
    ASSERT_NE(writer, nullptr);
    stream.release(); // the writer owns it now
    // The writer is destroyed on return, which completes the header and closes the file.
    // AddMarkers can then reopen it by path.
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, kLength));
}

// One marker with its name spelled twice, as UTF-16 for the chunks and as UTF-8 for the XMP. Both
// spellings must stay the same text, or the expected values below stop matching.
struct Marker {
    uint32_t sample;
    const char16_t* name;
    const char* utf8;
};
// The positions cover the first frame, a quarter of a second (11025 / 44100) and the last frame.
// The middle name has a non-ASCII letter and angle brackets, which XML text must escape.
const Marker kMarkers[] = {
    {0, u"Start", "Start"}, {11025, u"Caf\u00E9 <hit>", "Caf\xC3\xA9 <hit>"}, {22049, u"End", "End"}};

// Appends the marker chunks and the XMP packet as the export does.
void AddMarkers(const fs::path& path, SDataBlock& cueData, SDataBlock& labelData)
{
    SMarkerChunk chunk;
    SXMPTrack track(kRate);
    for (const Marker& m : kMarkers) {
        chunk.AddMarker(m.sample, m.name);
        // The chunk takes frames but the track takes seconds. 22049 / 44100 is no exact binary
        // fraction, so this marker also shows whether the way back to frames rounds correctly.
        track.AddMarker(double(m.sample) / kRate, m.utf8);
    }
    std::string packet;
    ASSERT_TRUE(track.GenerateXMP(packet));

    SChunkFile file;
    ASSERT_TRUE(file.Open(kWritePermission, FileSpecOf(path)));
    // Handed back to the caller, which compares these blocks with the bytes it reads from the
    // finished file.
    cueData = chunk.GetFinalMarkerData();
    labelData = chunk.GetFinalLabelData();
    ASSERT_TRUE(file.WriteChunk(chunk.GetMarkerChunkId(), cueData));
    ASSERT_TRUE(file.WriteChunk(chunk.GetLabelChunkId(), labelData));
    ASSERT_TRUE(file.WriteXMPChunk(SDataBlock(packet.data(), uint32_t(packet.size()), 0)));
    ASSERT_TRUE(file.Close());
    // RIFF and AIFF containers start with a four-byte id and a four-byte size that does not count
    // those eight bytes, hence the subtraction. The file is read after Close so that the bytes on
    // disk are complete.
    EXPECT_EQ(ReadFileBytes(path).size() - 8, file.GetContainerSize());
}

std::unique_ptr<juce::AudioFormatReader> OpenReader(juce::AudioFormat& format, const fs::path& path)
{
    // No leak on failure: the true passed to createReaderFor deletes the stream when no reader can
    // be made, and otherwise the reader owns it.
    auto* stream = new juce::FileInputStream(juce::File(path.string()));
    return std::unique_ptr<juce::AudioFormatReader>(format.createReaderFor(stream, true));
}

// The marker names and start times that exempi's file handler finds in the file.
std::vector<std::pair<std::string, std::string>> XmpMarkersOf(const fs::path& path)
{
    // ASSERT macros need a void function, so failures here are recorded with EXPECT_TRUE or
    // ADD_FAILURE and the list is returned as it stands.
    std::vector<std::pair<std::string, std::string>> markers;
    EXPECT_TRUE(xmp_init());
    std::unique_ptr<_XmpFile, bool (*)(XmpFilePtr)> file(xmp_files_open_new(path.c_str(), XMP_OPEN_READ),
                                                         xmp_files_free);
    if (!file) {
        ADD_FAILURE() << "exempi cannot open " << path;
        return markers;
    }
    std::unique_ptr<_Xmp, bool (*)(XmpPtr)> xmp(xmp_files_get_new_xmp(file.get()), xmp_free);
    if (!xmp) {
        ADD_FAILURE() << "exempi finds no XMP in " << path;
        return markers;
    }
    std::unique_ptr<_XmpString, void (*)(XmpStringPtr)> name(xmp_string_new(), xmp_string_free),
        start(xmp_string_new(), xmp_string_free);
    // XMP arrays count from 1. The first item without a name or a start time ends the loop, so an
    // incomplete marker shows up as a list shorter than kExpectedXmp.
    for (int n = 1;; ++n) {
        const std::string item = "Tracks[1]/xmpDM:markers[" + std::to_string(n) + "]/xmpDM:";
        if (!xmp_get_property(xmp.get(), SXMPTrack::kDynamicMediaNS, (item + "name").c_str(), name.get(), nullptr) ||
            !xmp_get_property(xmp.get(), SXMPTrack::kDynamicMediaNS, (item + "startTime").c_str(), start.get(),
                              nullptr))
            break;
        // The two XmpString objects are refilled on the next pass, so their text is copied into
        // std::string here.
        markers.emplace_back(xmp_string_cstr(name.get()), xmp_string_cstr(start.get()));
    }
    xmp_files_close(file.get(), XMP_CLOSE_NOOPTION);
    return markers;
}

const std::vector<std::pair<std::string, std::string>> kExpectedXmp = {
    {"Start", "0"}, {"Caf\xC3\xA9 <hit>", "11025"}, {"End", "22049"}};

} // namespace

TEST(ExportedMarkers, WavMarkersReadBackByJuceAndExempi)
{
    ScopedTempDir dir;
    const fs::path path = dir / "export.wav";
    juce::WavAudioFormat wav;
    WriteAudio(wav, path);
    SDataBlock cue, labels;
    AddMarkers(path, cue, labels);

    auto reader = OpenReader(wav, path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, kLength); // the audio is untouched
    const juce::StringPairArray& meta = reader->metadataValues;
    EXPECT_EQ(meta["NumCuePoints"], "3");
    EXPECT_EQ(meta["NumCueLabels"], "3");
    // The keys count from 0 but the identifiers from 1: Cue1Identifier is 2 and Cue1Offset is
    // 11025.
    for (int i = 0; i < 3; ++i) {
        const juce::String n(i);
        EXPECT_EQ(meta["Cue" + n + "Identifier"].getIntValue(), i + 1);
        EXPECT_EQ(meta["Cue" + n + "Offset"].getIntValue(), int(kMarkers[i].sample));
        EXPECT_EQ(meta["CueLabel" + n + "Identifier"].getIntValue(), i + 1);
    }
    // The text of label 1, the accented one, is not compared here; the LIST bytes and the XMP
    // below cover it.
    EXPECT_EQ(meta["CueLabel0Text"], "Start");
    EXPECT_EQ(meta["CueLabel2Text"], "End");
    // Closes JUCE's handle before SChunkFile opens the file. It also ends the life of meta, which
    // refers into the reader.
    reader.reset();

    SChunkFile file;
    ASSERT_TRUE(file.Open(kReadPermission, FileSpecOf(path)));
    SDataBlock back;
    ASSERT_TRUE(file.ReadChunk(u"cue ", back));
    // The four-iterator form of std::equal compares lengths too, so a cut-off chunk or an extra
    // byte fails.
    EXPECT_TRUE(std::equal(back.GetPtr(), back.GetPtr() + back.GetSize(), cue.GetPtr(), cue.GetPtr() + cue.GetSize()));
    ASSERT_TRUE(file.ReadChunk(u"LIST", back));
    EXPECT_TRUE(
        std::equal(back.GetPtr(), back.GetPtr() + back.GetSize(), labels.GetPtr(), labels.GetPtr() + labels.GetSize()));
    file.Close();

    EXPECT_EQ(XmpMarkersOf(path), kExpectedXmp);
}

TEST(ExportedMarkers, AiffMarkersReadBackByTheChunkReaderAndExempi)
{
    ScopedTempDir dir;
    const fs::path path = dir / "export.aif";
    juce::AiffAudioFormat aiff;
    WriteAudio(aiff, path);
    SDataBlock cue, labels;
    AddMarkers(path, cue, labels);

    auto reader = OpenReader(aiff, path);
    ASSERT_NE(reader, nullptr);
    // For AIFF, JUCE only confirms that the audio still opens at full length; the labels are
    // checked through SChunkFile.
    EXPECT_EQ(reader->lengthInSamples, kLength);
    reader.reset();

    SChunkFile file;
    ASSERT_TRUE(file.Open(kReadPermission, FileSpecOf(path)));
    SDataBlock back;
    ASSERT_TRUE(file.ReadChunk(u"LIST", back));
    EXPECT_TRUE(
        std::equal(back.GetPtr(), back.GetPtr() + back.GetSize(), labels.GetPtr(), labels.GetPtr() + labels.GetSize()));
    // In AIFF the XMP packet sits in an APPL chunk whose first four bytes are the signature "XMP
    // ", ahead of the packet itself.
    ASSERT_TRUE(file.ReadChunk(u"APPL", back));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.GetPtr()), 4), "XMP ");
    file.Close();

    EXPECT_EQ(XmpMarkersOf(path), kExpectedXmp);
}
