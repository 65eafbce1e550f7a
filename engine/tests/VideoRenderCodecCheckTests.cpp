// A render of a video's sound checks FFmpeg's codecs and containers first,
// also when the video's own sound is not mixed in, before the muxing. The check runs once per
// process, so this suite has a process of its own (CTest runs each suite
// alone).
#include "CEngineErrors.h"
#include "CRenderThread.h"
#include "CVideoExportOptions.h"
#include "CVideoRenderMux.h"
#include "MixerTestRig.h"

#include <gtest/gtest.h>

using namespace tf::test;

TEST(VideoRenderCodecCheck, EveryVideoRenderChecksTheCodecsFirst)
{
    if (CodecsChecked())
        GTEST_SKIP() << "another test of this process checked the codecs first: run this suite alone, as CTest does";
    RecordingSpec any{"Recorder"};
    any.bufferSize = 256;
    ThreeTracks s;
    MixerRig rig({any});
    ASSERT_NE(rig.open("Recorder"), nullptr);
    int error = 0;
    ASSERT_TRUE(rig.mixer->setSession(&s.session, error)) << error;

    // The muxing (the export library's, not linked here) stands in: it notes
    // whether the codecs had been checked by then, and makes no movie.
    bool checkedBeforeMux = false;
    CVideoRenderMux::setMuxer([&checkedBeforeMux](const std::wstring&, const CAudioRenderInfo&, int& code) {
        checkedBeforeMux = CodecsChecked();
        code = CEngineError::kMuxFailed;
        return false;
    });

    // The picture's source is no video: only the stand-in muxing would read it.
    ScopedTempDir out;
    const auto source = out / "source.mov";
    WriteFileBytes(source, "not a movie");
    CAudioRenderInfo info;
    info.setDestination(jpath(out / "film.mov"));
    info.setRenderType(kRenderVideoAudio);
    info.setRenderFileType(kRenderWav);
    info.setBitDepth(16, false);
    info.setSampleRate(48000);
    info.setStartPosition(0);
    info.setStopPosition(ThreeTracks::kFrames);
    info.setVideoSource(jpath(source));
    info.setMixAudioFromVideoFile(false);
    ASSERT_TRUE(rig.mixer->renderAudio(info, error)) << error;
    ASSERT_TRUE(pumpUntil([&] { return !rig.mixer->isRendering(); }));
    CVideoRenderMux::setMuxer({});
    EXPECT_TRUE(checkedBeforeMux);
    EXPECT_TRUE(CodecsChecked());
    EXPECT_FALSE(rig.mixer->renderResult(error));
    EXPECT_EQ(error, CEngineError::kMuxFailed);
}
