#include "CAudioRenderInfo.h"
#include "CEngineXml.h"
#include "SessionReference.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tf::test;

namespace {

TEST(SessionXmlTest, NamesAndPathsWithMarkupAndNonAsciiCharactersRoundTrip)
{
    SessionFixture f;
    const std::string folder = "Cues & <Takes> \xC3\xA9t\xC3\xA9 \xE6\x97\xA5";
    std::filesystem::create_directory(f.dir / folder);
    const auto file = f.add(folder + "/r\xC3\xB8"
                                     "d & <bl\xC3\xA5>.wav",
                            makeNoise(2, 6000, 48000, 16, 3), "wav");

    const juce::String sessionName = juce::String::fromUTF8("Score & <Sons> \xE2\x99\xAB");
    const juce::String trackName = juce::String::fromUTF8("Strings \"&\" <a> 'b' \xC3\xBC");
    juce::String text;
    {
        CAudioSession session;
        int error = 0;
        session.setSampleRate(48000, error);
        session.setName(sessionName);
        RefTrack t;
        t.regions = {{file, (std::uint64_t(1) << 33) + 5, 100, 4000, 10, 20}};
        auto* group = session.createGroupTrack(nullptr);
        group->setName(trackName + " group");
        auto* layer = group->createTrack(nullptr);
        f.build(*layer, t);
        layer->setName(trackName);
        layer->solo(true);
        auto* plain = session.createTrack(nullptr);
        f.build(*plain, t);
        plain->setName(trackName);
        plain->mute(true);
        ASSERT_TRUE(session.saveXml(text, error));
    }
    EXPECT_TRUE(text.startsWith("<AudioSession><Name>"));
    EXPECT_FALSE(text.containsChar('\n'));

    CAudioSession loaded;
    loaded.setDefaultXFadeLen(0);
    int error = -1;
    juce::StringArray missing;
    ASSERT_TRUE(loaded.loadXml(text, error, missing)) << text;
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(loaded.name(), sessionName);
    EXPECT_EQ(loaded.sampleRate(), 48000);
    ASSERT_EQ(loaded.tracks().size(), 2);
    auto* group = dynamic_cast<CAudioGroupTrack*>(loaded.tracks()[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name(), trackName + " group");
    ASSERT_EQ(group->tracks().size(), 1);
    EXPECT_TRUE(group->tracks()[0]->solo());
    auto* plain = loaded.tracks()[1];
    EXPECT_EQ(plain->name(), trackName);
    EXPECT_TRUE(plain->mute());
    EXPECT_FALSE(plain->solo());
    ASSERT_EQ(plain->regions().size(), 1);
    const auto* region = plain->regions()[0];
    EXPECT_EQ(region->filepath(), jpath(f.dir / file));
    EXPECT_EQ(region->trackStart(), (std::uint64_t(1) << 33) + 5);
    EXPECT_EQ(region->fileStart(), 100u);
    EXPECT_EQ(region->storedLength(), 4000u);
    EXPECT_EQ(region->fadeInLen(), 10u);
    EXPECT_EQ(region->fadeOutLen(), 20u);
    EXPECT_EQ(loaded.readerPool().numReaders(), 1);
}

TEST(SessionXmlTest, TextsThatCannotBeLoadedSayWhy)
{
    struct Case {
        const char* text;
        int error;
    };
    for (const Case& c :
         {Case{"not xml at all", 3}, Case{"<AudioSession><Name>x</Name><AudioTrack/></AudioSession>", 4},
          Case{"<AudioSession><SampleRate>22050</SampleRate><AudioTrack/></AudioSession>", 4}}) {
        CAudioSession session;
        session.createTrack(nullptr);
        int error = 0;
        juce::StringArray missing;
        EXPECT_FALSE(session.loadXml(c.text, error, missing)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(session.tracks().isEmpty()) << c.text;
    }
}

TEST(SessionXmlTest, PointsBooleansAndTrackOrderFollowTheEncoding)
{
    const juce::String text = "<AudioSession><SampleRate>44100</SampleRate>"
                              "<AudioTrack><Name>plain</Name><Mute>TRUE</Mute><Solo>on</Solo>"
                              "<VolumePoint><Position>100</Position><Volume>0.5</Volume></VolumePoint>"
                              "<VolumePoint><Position>8589934597</Position><Volume>2.5</Volume></VolumePoint>"
                              "</AudioTrack>"
                              "<AudioGroupTrack><Name>group</Name><Mute>2</Mute><Solo>Yes</Solo></AudioGroupTrack>"
                              "<VolumePoint><Volume>0.5</Volume></VolumePoint>"
                              "<VolumePoint><Position>10</Position><Volume>0.25</Volume></VolumePoint>"
                              "<RenderInfo><RenderType>9</RenderType><StopPosition>8589934597</StopPosition>"
                              "</RenderInfo></AudioSession>";
    CAudioSession session;
    int error = 0;
    juce::StringArray missing;
    EXPECT_FALSE(session.loadXml(text, error, missing)); // a master point without a position
    ASSERT_EQ(session.tracks().size(), 2);
    EXPECT_EQ(session.tracks()[0]->name(), "group");
    EXPECT_FALSE(session.tracks()[0]->mute());
    EXPECT_TRUE(session.tracks()[0]->solo());
    auto* plain = session.tracks()[1];
    EXPECT_TRUE(plain->mute());
    EXPECT_FALSE(plain->solo());
    ASSERT_EQ(plain->volumeCurve().size(), 2);
    EXPECT_EQ(plain->volumeCurve()[0]->volume(), 0.5f);
    EXPECT_EQ(plain->volumeCurve()[1]->samplePosition(), 8589934597u);
    EXPECT_EQ(plain->volumeCurve()[1]->volume(), 1.0f);
    ASSERT_EQ(session.masterCurve().size(), 1);
    EXPECT_EQ(session.masterCurve()[0]->volume(), 0.25f);
    ASSERT_EQ(session.renderInfos().size(), 1);
    EXPECT_EQ(int(session.renderInfos()[0]->renderType()), 9);
    EXPECT_EQ(session.renderInfos()[0]->stopPosition(), 8589934597u);

    for (const char* yes : {"yes", "YES", "True", "tRuE", "1"})
        EXPECT_TRUE(CEngineXml::parseBool(yes)) << yes;
    for (const char* no : {"on", "2", "0", "no", ""})
        EXPECT_FALSE(CEngineXml::parseBool(no)) << no;
}

// A track keeps the regions whose files open; the others are listed and left
// out, and the rest of the session loads and plays.
TEST(SessionXmlTest, AMissingFileIsListedAndSkipped)
{
    SessionFixture f;
    const auto a = f.add("a.wav", makeNoise(2, 3000, 44100, 16, 1), "wav");
    const auto b = f.add("b.aiff", makeNoise(2, 3000, 44100, 16, 2), "aiff");
    const std::string gone = (f.dir / "gone.wav").string();
    auto region = [](const std::string& file, int trackStart) {
        return "<AudioRegion><File>" + file + "</File><TrackStart>" + std::to_string(trackStart) +
               "</TrackStart></AudioRegion>";
    };
    const std::string text = "<AudioSession><SampleRate>44100</SampleRate><AssetDirectory>" + f.dir.path().string() +
                             "</AssetDirectory>"
                             "<AudioTrack><Name>one</Name>" +
                             region(a, 0) + region(gone, 1000) + region(b, 2000) +
                             "</AudioTrack><AudioTrack><Name>two</Name>" + region(b, 500) +
                             "</AudioTrack></AudioSession>";
    CAudioSession session;
    session.setDefaultXFadeLen(0);
    int error = 0;
    juce::StringArray missing;
    EXPECT_FALSE(session.loadXml(juce::String::fromUTF8(text.c_str()), error, missing));
    EXPECT_EQ(error, 1);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0], jpath(gone));
    ASSERT_EQ(session.tracks().size(), 2);
    EXPECT_EQ(session.tracks()[0]->regions().size(), 2);

    RefTrack one;
    one.regions = {{a, 0, 0, 3000}, {b, 2000, 0, 3000}};
    RefTrack two;
    two.regions = {{b, 500, 0, 3000}};
    ASSERT_EQ(session.numSamples(), 5000u);
    const auto out = readSession(session, 1024);
    for (std::uint64_t x = 0; x < 5000; ++x)
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(out[size_t(c)][x], float(f.trackSample(one, c, x))) << x;
            ASSERT_EQ(out[size_t(2 + c)][x], float(f.trackSample(two, c, x))) << x;
        }
}

TEST(CAudioRenderInfoTest, SettersRefuseValuesOutOfRange)
{
    CAudioRenderInfo info;
    struct Case {
        const char* name;
        std::function<bool(CAudioRenderInfo&, int)> set;
        std::function<int(const CAudioRenderInfo&)> get;
        int highest;
    };
    const std::vector<Case> cases = {
        {"renderType", [](auto& i, int v) { return i.setRenderType(v); }, [](auto& i) { return int(i.renderType()); },
         4},
        {"renderFileType", [](auto& i, int v) { return i.setRenderFileType(v); },
         [](auto& i) { return int(i.renderFileType()); }, 1},
        {"container", [](auto& i, int v) { return i.setVideoRenderFileType(v); },
         [](auto& i) { return i.videoRenderFileType(); }, 5},
        {"codec", [](auto& i, int v) { return i.setVideoCodec(v); }, [](auto& i) { return i.codec(); }, 6},
        {"dataRate", [](auto& i, int v) { return i.setVideoDataRate(v); }, [](auto& i) { return i.dataRate(); }, 5},
        {"audioFormat", [](auto& i, int v) { return i.setAudioFormat(v); }, [](auto& i) { return i.audioFormat(); }, 4},
        {"audioBitRate", [](auto& i, int v) { return i.setAudioBitRate(v); }, [](auto& i) { return i.audioBitRate(); },
         5},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.set(info, c.highest)) << c.name;
        EXPECT_FALSE(c.set(info, c.highest + 1)) << c.name;
        EXPECT_FALSE(c.set(info, -1)) << c.name;
        EXPECT_EQ(c.get(info), c.highest) << c.name;
    }
    EXPECT_TRUE(info.setBitDepth(32, true));
    EXPECT_TRUE(info.setBitDepth(16, false));
    EXPECT_EQ(info.bitDepth(), 16);
    EXPECT_TRUE(info.isFloat());
    EXPECT_FALSE(info.setBitDepth(20, false));
    EXPECT_EQ(info.bitDepth(), 16);
    EXPECT_FALSE(info.setStopPosition(0));
    EXPECT_TRUE(info.setStartPosition(0));
    EXPECT_TRUE(info.setStopPosition(std::uint64_t(1) << 40));

    info.setDestination(juce::String::fromUTF8("/tmp/a & <b> \xC3\xA9.wav"));
    info.setVideoSource("/tmp/video.mov");
    juce::String text;
    int error = 0;
    ASSERT_TRUE(info.saveXml(text, error));
    CAudioRenderInfo loaded;
    loaded.setVideoCodec(3);
    ASSERT_TRUE(loaded.loadXml(text, error));
    EXPECT_EQ(loaded.destination(), info.destination());
    EXPECT_EQ(loaded.stopPosition(), std::uint64_t(1) << 40);
    EXPECT_EQ(loaded.renderType(), info.renderType());
    EXPECT_EQ(loaded.bitDepth(), 16);
    EXPECT_TRUE(loaded.isFloat());
    EXPECT_EQ(loaded.codec(), 3); // video choices are not in the text
    EXPECT_EQ(loaded.videoSource(), "");
    EXPECT_FALSE(loaded.loadXml("<RenderInfo>", error));
    EXPECT_EQ(error, 3);
}

} // namespace
