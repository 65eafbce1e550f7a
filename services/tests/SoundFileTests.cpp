/*
 * Checks SSoundFile and its flag word: which usage bits are kept, what Open reports for good and
 * bad files, how a blocking supplies name and layers, and how tempo and pitch changes show up in
 * the display name. The tests that open files write them into a temporary folder first and compare
 * the results with the numbers used to make them. Where a blocking is needed, cue XML is loaded,
 * the cue is fetched by its UID, and a raw pointer to it is handed to the file while a local smart
 * pointer stays in scope.
 */
#include "AudioTestFiles.h"
#include "BlockingTestSupport.h"
#include "SSoundFile.h"
#include "SText.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

SFileSpec SoundSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

} // namespace

TEST(SoundFileFlagsTest, QueriesAndTheStoredBits)
{
    SSoundFileFlags flags;
    EXPECT_FALSE(flags.IsFileUsed());
    // SetUsageFlag returns whether the stored bits changed, so repeating a set gives false, and so
    // does a bit that cannot be stored.
    EXPECT_TRUE(flags.SetUsageFlag(SSoundFileFlags::kDocumentUsage, true));
    EXPECT_FALSE(flags.SetUsageFlag(SSoundFileFlags::kDocumentUsage, true)); // unchanged
    EXPECT_TRUE(flags.IsDisplayInBinWindow());
    EXPECT_TRUE(flags.IsFileUsed());
    flags.SetUsageFlag(SSoundFileFlags::kHitFile, true);
    EXPECT_FALSE(flags.IsDisplayInBinWindow()); // a hit file never shows in the bin
    EXPECT_TRUE(flags.IsHitFile());
    // The request bit lies above the low 16 bits and is never stored.
    EXPECT_FALSE(flags.SetUsageFlag(SSoundFileFlags::kPreviewMayStandIn, true));
    EXPECT_FALSE(flags.IsUsageFlagSet(SSoundFileFlags::kPreviewMayStandIn));
    flags.SetUsageFlag(SSoundFileFlags::kDocumentUsage, false);
    EXPECT_FALSE(flags.IsFileUsed()); // the hit-file bit is no usage
    flags.SetUsageFlag(SSoundFileFlags::kExclusiveUsage, true);
    EXPECT_TRUE(flags.IsExclusiveFileUsageFlag());
}

class SoundFileTest : public BlockFileTest {
protected:
    // Drops the SText singleton after each test, so strings opened by one test do not carry over
    // into the next.
    void TearDown() override { SText::Destroy(); }
    ScopedTempDir m_Dir;
};

TEST_F(SoundFileTest, OpenProbesRateAndLengthThroughTheEngine)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        std::uint64_t frames;
        const char* format;
    };
    // The 7 extra frames give 132307 / 44100 = 3.000158... s, which a length rounded to
    // milliseconds would miss at the 1e-9 tolerance. The other two cases both last exactly 0.5 s.
    const Case cases[] = {
        {"mono.wav", 44100, 1, 44100 * 3 + 7, "wav"},
        {"stereo.aiff", 48000, 2, 24000, "aiff"},
        {"library.kds", 44100, 2, 22050, "kds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = m_Dir / c.name;
        const AudioData data = makeNoise(c.channels, c.frames, c.rate, 16, 3);
        // The format is a C string, so it is wrapped in std::string to compare its characters and
        // not the pointers.
        if (std::string(c.format) == "kds")
            writeLibraryFile(path, data);
        else
            writeAudioFile(path, data, c.format);
        SSoundFile file;
        EXPECT_EQ(file.Open(SoundSpec(path)), 0);
        EXPECT_TRUE(file.IsFileOpen());
        EXPECT_EQ(file.GetSampleRate(), uint32_t(c.rate));
        EXPECT_EQ(file.GetNumFrames(), int64_t(c.frames));
        EXPECT_EQ(file.GetNumChannels(), uint32_t(c.channels));
        EXPECT_NEAR(file.GetFileLength().GetDoubleValue(), double(c.frames) / c.rate, 1e-9);
        EXPECT_EQ(N(file.GetDisplayName()), c.name); // named after the file
    }
}

TEST_F(SoundFileTest, FailedProbesLeaveTheFileClosed)
{
    const auto text = m_Dir / "notes.wav";
    writeBytes(text, "this is not audio at all");
    const auto empty = m_Dir / "empty.wav";
    // A WAV file with zero frames: an intact container without sound must be refused just like the
    // text file.
    writeAudioFile(empty, makeNoise(2, 0, 44100, 16, 1), "wav");
    struct Case {
        SFileSpec file;
        int16_t code;
    };
    std::filesystem::create_directory(m_Dir / "folder.wav");
    // Open answers 2 for a default-constructed spec and 1 for a path that yields no audio, whether
    // it is text, empty, missing or a folder. The .wav names show that the extension alone is not
    // enough.
    const Case cases[] = {{SFileSpec(), 2},
                          {SoundSpec(text), 1},
                          {SoundSpec(empty), 1},
                          {SoundSpec(m_Dir / "missing.wav"), 1},
                          {SoundSpec(m_Dir / "folder.wav"), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(N(c.file.GetPath()));
        SSoundFile file;
        EXPECT_EQ(file.Open(c.file), c.code);
        EXPECT_FALSE(file.IsFileOpen());
        EXPECT_DOUBLE_EQ(file.GetFileLength().GetDoubleValue(), 0.0);
        file.SetShouldLoadWaveData(true);
        EXPECT_FALSE(file.GetShouldLoadWaveData()); // never for a file that is not open
    }
}

TEST_F(SoundFileTest, LengthsBeyondThirtyTwoBitFramesStayExact)
{
    // A WAV header that claims 2^31 + 10 frames of 8-bit mono: the probe must
    // keep the frame count whole instead of wrapping it negative.
    const int64_t frames = (int64_t(1) << 31) + 10;
    const auto path = m_Dir / "long.wav";
    {
        // The block ends the writer's life, and with it finishes the header on disk, before the
        // data size is patched below.
        auto out = juce::File(jpath(path)).createOutputStream();
        ASSERT_NE(out, nullptr);
        // On success the writer takes over the stream, on failure it does not. That is why out
        // gives up ownership only after the null check.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out.get(), 8000, 1, 8, {}, 0));
        ASSERT_NE(writer, nullptr);
        out.release(); // the writer owns the stream now
        std::vector<int> zeros(1024, 0);
        // JUCE expects the list of channel pointers to end with a null pointer.
        const int* channels[] = {zeros.data(), nullptr};
        ASSERT_TRUE(writer->write(channels, 1024));
    }
    // Patch the data size and extend the file sparsely to the claimed length.
    {
        std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
        // Reading through the stream buffer leaves the stream's own end-of-file state unset, so
        // the seek and write that follow still work.
        std::string bytes((std::istreambuf_iterator<char>(io)), {});
        const auto at = bytes.find("data");
        ASSERT_NE(at, std::string::npos);
        // At 8-bit mono one frame is one byte, so the data size equals the frame count. 2147483658
        // fits an unsigned 32-bit field but would read as -2147483638 if taken as signed.
        const uint32_t size = uint32_t(frames);
        // The size field follows the four characters of the chunk name. It is written in host byte
        // order, which matches WAV on a little-endian machine.
        io.seekp(std::streamoff(at + 4));
        io.write(reinterpret_cast<const char*>(&size), 4);
    }
    // The current size already covers the header and 1024 samples, so the file ends up longer than
    // the header claims and the probe has no reason to shorten the count.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + uint64_t(frames));
    SSoundFile file;
    ASSERT_EQ(file.Open(SoundSpec(path)), 0);
    EXPECT_EQ(file.GetNumFrames(), frames);
    EXPECT_NEAR(file.GetFileLength().GetDoubleValue(), double(frames) / 8000.0, 1e-6);
}

TEST_F(SoundFileTest, LayersAndBlocksOfALibraryCue)
{
    // A two-layer cue: the block file lists its layer audio next to itself.
    const AudioData full = makeNoise(2, 44100 * 4, 44100, 16, 7);
    writeLibraryFile(m_Dir / "hero.kds", full);
    writeLibraryFile(m_Dir / "hero_drums.kds", makeNoise(2, 44100 * 4, 44100, 16, 8));
    writeLibraryFile(m_Dir / "hero_strings.kds", makeNoise(2, 44100 * 4, 44100, 16, 9));
    const std::string xml = R"(<Libraries><Library name="Lib">
  <Cue UID="42" name="Hero Rising"><Blocking v="2" bpm="120.0000000000">
    <B n="Intro" SD="0.0000000000" LD="2.0000000000" F="1"/><B n="End" SD="2.0000000000" LD="2.0000000000" F="2"/>
  </Blocking><AudioFiles>
    <AudioFile relative="Yes" Name="Drums" Layer="0">hero_drums.kds</AudioFile>
    <AudioFile relative="Yes" Name="Strings" Layer="1">hero_strings.kds</AudioFile>
  </AudioFiles></Cue></Library></Libraries>)";
    writeBytes(m_Dir / "lib.pwx", xml);
    OpenFile((m_Dir / "lib.pwx").string());
    auto blocking = Cue("42");
    ASSERT_NE(blocking, nullptr);

    SSoundFile cue;
    ASSERT_EQ(cue.Open(SoundSpec(m_Dir / "hero.kds")), 0);
    cue.SetCueID(42);
    cue.SetBlocking(blocking.get());
    // The link is set in both directions by hand: the file points to its blocking and the blocking
    // back to the file.
    blocking->SetSoundFile(&cue);
    EXPECT_EQ(blocking->GetSoundFile(), &cue);
    EXPECT_TRUE(cue.HasBlocking());
    EXPECT_EQ(N(cue.GetDisplayName()), "Hero Rising"); // the blocking names the file

    std::vector<SCueAudioFileInfo> layers;
    // Listing the layer files only fills the vector passed in. The cue becomes a parent once
    // children are added to its own vector.
    ASSERT_EQ(blocking->GetSoundFiles(layers), 2);
    EXPECT_FALSE(cue.IsMultiLayerParentFile());
    // The returned pointer refers to the cue's own vector, so the push_back calls below change
    // what the cue reports about its layers.
    SSoundFileVector* children = cue.GetCreateFileVector();
    EXPECT_FALSE(cue.IsMultiLayerParentFile()); // an empty vector is no parent yet
    for (const SCueAudioFileInfo& info : layers) {
        auto layer = std::make_shared<SSoundFile>();
        layer->SetDisplayName(info.m_Name);
        ASSERT_EQ(layer->Open(info.m_File), 0);
        // Taken before push_back, so Drums gets 1 and Strings 2, although the XML counts its
        // layers from 0. GetLayerName uses the same 1-based numbers, hence the empty names for 0
        // and 3.
        layer->SetLayerNumber(uint32_t(children->size() + 1));
        children->push_back(layer);
    }
    EXPECT_TRUE(cue.IsMultiLayerParentFile());
    EXPECT_FALSE(cue.IsLayerFile());
    EXPECT_TRUE((*children)[1]->IsLayerFile());
    EXPECT_EQ(cue.NumberOfChildLayers(), 2u);
    EXPECT_EQ(N(cue.GetLayerName(1)), "Drums");
    EXPECT_EQ(N(cue.GetLayerName(2)), "Strings");
    EXPECT_TRUE(cue.GetLayerName(0).IsEmpty());
    EXPECT_TRUE(cue.GetLayerName(3).IsEmpty());
    EXPECT_NEAR((*children)[0]->GetFileLength().GetDoubleValue(), 4.0, 1e-9);

    // A blocking without blocks: the file holds no blocks.
    writeBytes(m_Dir / "bare.pwx", R"(<Libraries><Library><Cue UID="7" name="Bare"/></Library></Libraries>)");
    OpenFile((m_Dir / "bare.pwx").string());
    auto bare = Cue("7");
    SSoundFile plain;
    plain.SetBlocking(bare.get());
    EXPECT_FALSE(plain.HasBlocking());
    plain.SetBlocking(nullptr);
    EXPECT_FALSE(plain.HasBlocking());
    // cue is declared after blocking and is therefore destroyed first. Unlinking here keeps the
    // blocking from pointing to a dead file.
    blocking->SetSoundFile(nullptr);
}

TEST_F(SoundFileTest, DisplayNameDescribesAStretch)
{
    ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
    Parse(R"(<Libraries><Library><Cue UID="5" name="Chase"><Blocking bpm="120.0000000000">
      <B n="A" SD="0.0000000000" LD="1.0000000000"/></Blocking></Cue></Library></Libraries>)");
    auto blocking = Cue("5");
    SSoundFile file;
    file.SetBlocking(blocking.get());
    EXPECT_EQ(N(file.GetDisplayName()), "Chase");
    file.SetTempoChange(1.05f);
    // The description gets the cue's tempo as it was recorded.
    EXPECT_EQ(file.GetDisplayName(), SString(u"Chase ") + file.GetDescriptionGivenTempo(120.0f));
    // The number shown is the blocking's own 120, not 120 * 1.05 = 126.
    EXPECT_EQ(N(file.GetDisplayName()), "Chase BPM 120");

    SSoundFile loose; // no blocking: tempo 0 describes the ratio
    // The file is never opened here, so the path need not exist; the name comes from its last
    // component.
    loose.SetFile(SFileSpec(SString(u"/music/take.wav")));
    loose.SetTempoChange(1.1f);
    loose.SetPitchChange(2);
    EXPECT_EQ(N(loose.GetDisplayName()), "take.wav Tempo x 1.100 Pitch +2");
    loose.SetFile(SFileSpec(SString(u"/music/other.wav")));
    // GetName returns the bare name, without the tempo and pitch text that GetDisplayName appends.
    EXPECT_EQ(N(loose.GetName()), "take.wav"); // a name once given stays
}
