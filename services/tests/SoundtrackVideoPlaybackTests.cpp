// The soundtrack-with-video export end to end: a library cue inserted into a
// project whose reference video is a generated 2-minute movie, the project
// exported with the video, and the movie played by libVLC, whose decoders
// hand over the picture and the sound through its memory outputs.
#include "ExportTestSupport.h"
#include "MovieTestSupport.h"
#include "SCommandController.h"
#include "SExportControllerBase.h"
#include "SExportSettings.h"
#include "SMediaController.h"
#include "SProjectController.h"
#include "SProjectData.h"
#include "VantrelCueFixture.h"
#include "VideoFixtures.h"

#include <juce_events/juce_events.h>
#include <vlc/vlc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace tf::test;

namespace {

constexpr double kVideoSeconds = 120.0;
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A movie played by libVLC into memory: decoded pictures and sound frames
// are counted (and the loudest sample kept) as its decoders deliver them.
class MemoryPlayer {
public:
    explicit MemoryPlayer(const std::string& path)
    {
        const char* options[] = {"--no-xlib", "--no-lua",          "--no-video-title-show", "--no-osd",
                                 "--quiet",   "--no-mouse-events", "--no-input-fast-seek"};
        m_Instance = libvlc_new(int(std::size(options)), options);
        if (!m_Instance)
            return;
        m_Media = libvlc_media_new_path(m_Instance, path.c_str());
        if (!m_Media)
            return;
        m_Player = libvlc_media_player_new_from_media(m_Media);
        if (!m_Player)
            return;
        m_Picture.resize(size_t(kWidth) * kHeight * 4);
        libvlc_video_set_callbacks(m_Player, &MemoryPlayer::Lock, nullptr, &MemoryPlayer::Display, this);
        libvlc_video_set_format(m_Player, "RV32", kWidth, kHeight, kWidth * 4);
        libvlc_audio_set_callbacks(m_Player, &MemoryPlayer::Play, nullptr, nullptr, nullptr, nullptr, this);
        libvlc_audio_set_format(m_Player, "S16N", 44100, 2);
    }
    ~MemoryPlayer()
    {
        if (m_Player) {
            libvlc_media_player_stop(m_Player);
            libvlc_media_player_release(m_Player);
        }
        if (m_Media)
            libvlc_media_release(m_Media);
        if (m_Instance)
            libvlc_release(m_Instance);
    }
    MemoryPlayer(const MemoryPlayer&) = delete;
    MemoryPlayer& operator=(const MemoryPlayer&) = delete;

    bool IsValid() const { return m_Player != nullptr; }
    bool Start() { return libvlc_media_player_play(m_Player) == 0; }
    // Waits until the playing time reaches ms (or the movie fails or ends,
    // or 60 s pass); the time reached.
    libvlc_time_t PlayUntil(libvlc_time_t ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            const libvlc_state_t state = libvlc_media_player_get_state(m_Player);
            if (state == libvlc_Error || state == libvlc_Ended)
                break;
            if (libvlc_media_player_get_time(m_Player) >= ms)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return libvlc_media_player_get_time(m_Player);
    }
    libvlc_state_t State() const { return libvlc_media_player_get_state(m_Player); }
    libvlc_time_t Length() const { return libvlc_media_player_get_length(m_Player); }
    // The elementary streams of the media by type, as the demuxer found them.
    int Tracks(libvlc_track_type_t type) const
    {
        libvlc_media_track_t** tracks = nullptr;
        const unsigned count = libvlc_media_tracks_get(m_Media, &tracks);
        int found = 0;
        for (unsigned i = 0; i < count; ++i)
            found += tracks[i]->i_type == type ? 1 : 0;
        if (tracks)
            libvlc_media_tracks_release(tracks, count);
        return found;
    }

    std::atomic<long> pictures{0};
    std::atomic<long> soundFrames{0};
    std::atomic<int> loudest{0};

private:
    static void* Lock(void* opaque, void** planes)
    {
        auto* self = static_cast<MemoryPlayer*>(opaque);
        planes[0] = self->m_Picture.data();
        return nullptr;
    }
    static void Display(void* opaque, void*) { ++static_cast<MemoryPlayer*>(opaque)->pictures; }
    static void Play(void* opaque, const void* samples, unsigned count, int64_t)
    {
        auto* self = static_cast<MemoryPlayer*>(opaque);
        const auto* s = static_cast<const int16_t*>(samples);
        int peak = self->loudest.load();
        for (unsigned i = 0; i < count * 2; ++i)
            peak = std::max(peak, std::abs(int(s[i])));
        self->loudest = peak;
        self->soundFrames += long(count);
    }

    libvlc_instance_t* m_Instance = nullptr;
    libvlc_media_t* m_Media = nullptr;
    libvlc_media_player_t* m_Player = nullptr;
    std::vector<uint8_t> m_Picture;
};

class SoundtrackVideoOnScreen : public VantrelCueFixture {
protected:
    void SetUp() override
    {
        VantrelCueFixture::SetUp();
        juce::MessageManager::getInstance();
    }
    void TearDown() override
    {
        SMediaMgr::Destroy();
        VantrelCueFixture::TearDown();
    }
};

TEST_F(SoundtrackVideoOnScreen, ATwoMinuteVideoWithItsSoundtrackPlaysInVlc)
{
    // The reference video: 2 minutes of ffmpeg's test picture, no sound.
    ScopedTempDir dir;
    TestVideo picture;
    picture.seconds = kVideoSeconds;
    picture.sampleRate = 0;
    picture.size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::filesystem::path video = dir / "reference.mp4";
    ASSERT_TRUE(MakeTestVideo(video.string(), picture));

    // A project with the video and a library cue at its start.
    SProjectData project;
    SProjectController controller(&project);
    controller.Initialize();
    project.SetRefVideo(File(video));
    project.SetRefVideoRange(SRangeTime(STime(0.0), STime(kVideoSeconds)));
    project.SetExportSpec(File(dir / "Film.wav"));
    SCueInfo cue;
    ASSERT_TRUE(SLibraryMgr::Get()->GetCueFromID(2, cue));
    SCommandController* commands = controller.GetCommandController();
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(commands->InsertCue(cue, SStretchSettings(), true, nullptr, STime(0.0), STime(60.0), true, nullptr,
                                    SSoundFileFlags()));
    Tick();
    ASSERT_GT(project.GetLatestElementEnd(), STime(10.0));

    // Exported with the video at the lowest quality, under the suggested name.
    KeepingExportController exporter(&project);
    exporter.SetMessageReporter(&m_Messages);
    SExportSettings settings;
    settings.SetSkipDialog(true);
    settings.SetExportType(kExportTypeSoundtrackAndVideo);
    settings.SetQuality(kExportQuality22k);
    settings.SetUseSuggestedNames(true);
    exporter.Export(settings, false);
    EXPECT_TRUE(m_Messages.keys.empty());
    // The suggested name (the cue's) with "x", in the video's type, beside
    // the export spec.
    ASSERT_EQ(exporter.exported.size(), 1u);
    const std::filesystem::path movie = exporter.exported.front().GetPath().ToUTF8();
    EXPECT_EQ(movie.parent_path(), dir.path());
    EXPECT_EQ(movie.extension(), ".mp4");
    EXPECT_EQ(movie.stem().string().back(), 'x');
    ASSERT_TRUE(std::filesystem::exists(movie));

    // Played by libVLC: both streams found and decoded, the cue heard, and
    // the movie as long as the video.
    MemoryPlayer player(movie.string());
    ASSERT_TRUE(player.IsValid());
    ASSERT_TRUE(player.Start());
    EXPECT_GE(player.PlayUntil(3000), 3000);
    EXPECT_EQ(player.State(), libvlc_Playing);
    EXPECT_EQ(player.Tracks(libvlc_track_video), 1);
    EXPECT_EQ(player.Tracks(libvlc_track_audio), 1);
    EXPECT_GT(player.pictures.load(), 25);
    EXPECT_GT(player.soundFrames.load(), 44100);
    EXPECT_GT(player.loudest.load(), 1000);
    EXPECT_NEAR(double(player.Length()) / 1000.0, kVideoSeconds, 0.5);
}

} // namespace
