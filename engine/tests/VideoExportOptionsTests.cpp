// The FFmpeg option lists of a video render, the text utilities of the video
// export, and the check of what FFmpeg offers it.
#include "CAudioRenderInfo.h"
#include "CVideoExportOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Options = std::vector<std::string>;

CAudioRenderInfo renderInfo(int container, int codec, int dataRate, int audioFormat, int bitRate, int rate)
{
    CAudioRenderInfo info;
    EXPECT_TRUE(info.setVideoRenderFileType(container));
    EXPECT_TRUE(info.setVideoCodec(codec));
    EXPECT_TRUE(info.setVideoDataRate(dataRate));
    EXPECT_TRUE(info.setAudioFormat(audioFormat));
    EXPECT_TRUE(info.setAudioBitRate(bitRate));
    EXPECT_TRUE(info.setSampleRate(rate));
    return info;
}

TEST(VideoExportOptionsTest, RenderDescriptionsBecomeFfmpegOptionLists)
{
    struct Case {
        int container, codec, dataRate, audioFormat, bitRate, rate;
        Options video, audio;
    };
    const Case cases[] = {
        // DV carries no data rate; PCM no bit rate.
        {0, 0, 3, 0, 2, 48000, {"-f", "avi", "-vcodec", "dvvideo"}, {"-acodec", "pcm_s16le", "-ar", "48000"}},
        {3,
         4,
         5,
         2,
         1,
         44100,
         {"-f", "mp4", "-vcodec", "h264", "-vb", "768k"},
         {"-acodec", "aac", "-ar", "44100", "-ab", "128k"}},
        {2, 5, 0, 1, 5, 96000, {"-f", "mov", "-vcodec", "copy", "-vb", "128k"}, {"-acodec", "ac3", "-ab", "640k"}},
        {4,
         1,
         2,
         3,
         0,
         48000,
         {"-f", "mpeg", "-vcodec", "mpeg1video", "-vb", "256k"},
         {"-acodec", "mp2", "-ar", "48000", "-ab", "64k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.video.front() + " " + c.video[1]);
        const auto info = renderInfo(c.container, c.codec, c.dataRate, c.audioFormat, c.bitRate, c.rate);
        EXPECT_EQ(GetVideoRenderOptions(info), c.video);
        EXPECT_EQ(GetAudioRenderOptions(info), c.audio);
    }
}

TEST(VideoExportOptionsTest, TextUtilities)
{
    // UTF-8 both ways, whatever the locale.
    const std::wstring wide = L"Caf\u00e9 \u266b \U0001F3B5";
    const std::string narrow = "Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5";
    EXPECT_EQ(WideToNarrow(wide), narrow);
    EXPECT_EQ(NarrowToWide(narrow), wide);
    // A caller's buffer: cut at a whole character, always terminated.
    char buffer[8];
    EXPECT_EQ(WideToNarrow(wide, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "Caf\xc3\xa9 ");
    EXPECT_EQ(WideToNarrow(wide, buffer, 0), -1);
    // Upper case is ASCII's alone.
    EXPECT_EQ(WideToUpper(L"mp4 caf\u00e9"), L"MP4 CAF\u00e9");
    EXPECT_EQ(WideToUpperNarrow(L"h264"), "H264");

    using Fields = std::vector<std::wstring>;
    EXPECT_EQ(SplitAtDelimiters(L"  -f avi,-vb\t128k ", L" ,\t"), (Fields{L"-f", L"avi", L"-vb", L"128k"}));
    EXPECT_EQ(SplitAtDelimiters(L"", L" "), Fields{});
    EXPECT_EQ(SplitAtSeparator(L"a, \"b, c\", d", L", "), (Fields{L"a", L"b, c", L"d"}));
    EXPECT_EQ(SplitAtSeparator(L"\"open ended", L","), (Fields{L"open ended"}));
    EXPECT_EQ(SplitAtSeparator(L"a,,b,", L","), (Fields{L"a", L"", L"b", L""}));
    EXPECT_EQ(SplitAtSeparator(L"whole", L""), (Fields{L"whole"}));

    const std::pair<int, std::string> types[] = {{-1, "Unknown"}, {0, "Video"},      {1, "Audio"}, {2, "Data"},
                                                 {3, "Subtitle"}, {4, "Attachment"}, {5, "NB"},    {6, ""}};
    for (const auto& [type, name] : types)
        EXPECT_EQ(MediaTypeName(type), name) << type;
}

TEST(VideoExportOptionsTest, FfmpegHasWhatTheVideoExportNeeds)
{
    std::vector<std::string> missing{"not asked yet"};
    EXPECT_TRUE(RegisterAllCodecs(&missing));
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_TRUE(RegisterAllCodecs());
}

} // namespace
