// The program's extraction of a video's sound checks FFmpeg's codecs and
// containers first, as every video work of the export does. The check runs
// once per process, so this suite has a process of its own (CTest runs each
// suite alone).
#include "CVideoExportOptions.h"
#include "SFileSpec.h"
#include "SJuceSoundEngine.h"
#include "SString.h"
#include "TestSupport.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tf::test;

TEST(VideoCodecCheck, TheExtractionOfAVideosSoundChecksTheCodecsFirst)
{
    if (CodecsChecked())
        GTEST_SKIP() << "another test of this process checked the codecs first: run this suite alone, as CTest does";
    ScopedTempDir dir;
    const std::filesystem::path video = dir / "take.mov";
    ASSERT_TRUE(MakeTestVideo(video.string(), TestVideo())) << "the ffmpeg command could not make the video";
    const std::filesystem::path sound = dir / "take.wav";
    EXPECT_TRUE(SJuceSoundEngine::ExtractAudioFromVideo(SFileSpec(SString::FromUTF8(video.string())),
                                                        SFileSpec(SString::FromUTF8(sound.string())), nullptr));
    EXPECT_TRUE(std::filesystem::exists(sound));
    EXPECT_TRUE(CodecsChecked());
    EXPECT_TRUE(RegisterAllCodecs()) << "this FFmpeg has what the video export needs";
}
