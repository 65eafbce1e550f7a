// The video component's two sources of pictures, without a screen: the pool
// that hands libVLC's pictures to the message thread, and the reader of the
// exact still picture at a time.
#include "CVideoFramePool.h"
#include "CVideoStillReader.h"
#include "TestSupport.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using tf::test::ScopedTempDir;

// Fills a picture that libVLC would write (width x height BGRA pixels, rows
// of pitch bytes) with one colour, alpha as given.
void FillPicture(void* plane, unsigned pitch, int width, int height, uint8_t value, uint8_t alpha)
{
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(plane) + size_t(y) * pitch;
        for (int x = 0; x < width; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = value;
            row[x * 4 + 3] = alpha;
        }
    }
}

// Whether every pixel of the picture is the grey value, opaque.
bool PictureIs(const juce::Image& picture, uint8_t value)
{
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const juce::Colour c = pixels.getPixelColour(x, y);
            if (c.getRed() != value || c.getGreen() != value || c.getBlue() != value || c.getAlpha() != 255)
                return false;
        }
    return true;
}

TEST(VideoFramePool, HandsTheNewestPictureOverAndNeverABufferInUse)
{
    CVideoFramePool pool;
    void* plane = nullptr;
    EXPECT_EQ(pool.acquire(&plane), nullptr); // no format yet
    unsigned pitch = 0, lines = 0;
    pool.configure(10, 6, pitch, lines);
    EXPECT_EQ(pitch, 64u); // rows rounded up to 32 bytes, row counts to 32
    EXPECT_EQ(lines, 32u);
    EXPECT_EQ(pool.width(), 10);
    EXPECT_EQ(pool.height(), 6);

    // Written with the fourth byte 0 (as some of libVLC's converters leave
    // it), shown and taken: the picture's size, opaque.
    void* first = pool.acquire(&plane);
    ASSERT_NE(first, nullptr);
    FillPicture(plane, pitch, 10, 6, 10, 0);
    EXPECT_TRUE(pool.present(first, true));
    juce::Image picture;
    uint64_t number = 0;
    ASSERT_TRUE(pool.take(picture, number));
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(0, 0, 10, 6));
    EXPECT_TRUE(PictureIs(picture, 10));
    // Without an alpha channel: the picture is painted as a copy, never blended.
    EXPECT_FALSE(picture.hasAlphaChannel());
    juce::Image painted(juce::Image::ARGB, 10, 6, true);
    {
        juce::Graphics g(painted);
        g.fillAll(juce::Colours::red);
        g.drawImageAt(picture, 0, 0);
    }
    EXPECT_TRUE(PictureIs(painted, 10));
    EXPECT_FALSE(pool.take(picture, number)); // once

    // While it is held, libVLC never writes into it, however many it asks for.
    std::vector<void*> planes;
    for (int i = 0; i < CVideoFramePool::kBuffers + 3; ++i) {
        void* id = pool.acquire(&plane);
        planes.push_back(plane);
        FillPicture(plane, pitch, 10, 6, uint8_t(100 + i), 255);
        EXPECT_FALSE(pool.present(id, false)); // a picture not shown frees its buffer
    }
    EXPECT_TRUE(PictureIs(picture, 10));

    // Two shown before a take: the newer one is taken, the older dropped.
    void* second = pool.acquire(&plane);
    FillPicture(plane, pitch, 10, 6, 20, 255);
    void* third = pool.acquire(&plane);
    FillPicture(plane, pitch, 10, 6, 30, 255);
    EXPECT_TRUE(pool.present(second, true));
    EXPECT_TRUE(pool.present(third, true));
    EXPECT_EQ(pool.dropped(), 1u);
    ASSERT_TRUE(pool.take(picture, number));
    EXPECT_EQ(number, 3u);
    EXPECT_TRUE(PictureIs(picture, 30));

    // A picture of a format that is gone is refused; the new format's size holds.
    void* stale = pool.acquire(&plane);
    pool.configure(20, 8, pitch, lines);
    EXPECT_FALSE(pool.present(stale, true));
    EXPECT_FALSE(pool.take(picture, number));
    void* fresh = pool.acquire(&plane);
    FillPicture(plane, pitch, 20, 8, 40, 255);
    EXPECT_TRUE(pool.present(fresh, true));
    ASSERT_TRUE(pool.take(picture, number));
    EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(0, 0, 20, 8));
    EXPECT_TRUE(PictureIs(picture, 40));
    pool.clear();
    EXPECT_EQ(pool.acquire(&plane), nullptr);
}

// libVLC's thread writes pictures of one grey each as fast as it can while the
// message thread takes and reads them slowly: no picture is ever torn.
TEST(VideoFramePool, APictureHeldIsNeverWrittenMeanwhile)
{
    CVideoFramePool pool;
    unsigned pitch = 0, lines = 0;
    pool.configure(64, 36, pitch, lines);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            void* plane = nullptr;
            void* id = pool.acquire(&plane);
            FillPicture(plane, pitch, 64, 36, uint8_t(i % 200 + 1), 255);
            pool.present(id, true);
        }
    });
    int taken = 0, torn = 0;
    juce::Image picture;
    uint64_t number = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken < 300 && std::chrono::steady_clock::now() < end) {
        if (!pool.take(picture, number)) {
            std::this_thread::yield();
            continue;
        }
        ++taken;
        const uint8_t first = pool.width() > 0 ? picture.getPixelAt(0, 0).getRed() : 0;
        for (int pass = 0; pass < 3; ++pass) // read it a while, as painting does
            torn += PictureIs(picture, first) ? 0 : 1;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(taken, 300);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(pool.dropped(), 0u);
}

// Numbered test videos in formats where libVLC's own paused seek lands off
// the frame: each question is answered with exactly the frame at the time.
class VideoStillReaderTest : public ::testing::Test {
protected:
    // Waits for the answer to question (the reader notifies).
    juce::Image Answer(CVideoStillReader& reader, uint64_t question)
    {
        std::unique_lock<std::mutex> hold(m_Lock);
        juce::Image picture;
        uint64_t answered = 0;
        m_Notified.wait_for(hold, std::chrono::seconds(60), [&] {
            while (reader.take(picture, answered))
                if (answered == question)
                    return true;
            return false;
        });
        return answered == question ? picture : juce::Image();
    }
    std::function<void()> Notify()
    {
        return [this] {
            const std::lock_guard<std::mutex> hold(m_Lock);
            m_Notified.notify_all();
        };
    }
    static int Number(const juce::Image& picture)
    {
        if (!picture.isValid())
            return -2;
        return tf::test::FrameNumberOf([&](int x, int y) { return picture.getPixelAt(x, y).getARGB() & 0xFFFFFFu; },
                                       picture.getWidth(), picture.getHeight());
    }

    ScopedTempDir m_Dir;
    std::mutex m_Lock;
    std::condition_variable m_Notified;
};

TEST_F(VideoStillReaderTest, AnswersTheExactFrameAtEachTime)
{
    struct Format {
        const char* name;
        const char* codec;
        std::vector<std::string> options;
    };
    const std::vector<Format> formats{
        {"b-frames.mp4", "libx264", {"-bf", "3", "-g", "50"}},
        {"frames.avi", "mpeg4", {}},
        {"long-gop.mov", "mpeg4", {"-g", "250"}},
    };
    for (const Format& format : formats) {
        const std::string path = (m_Dir.path() / format.name).string();
        tf::test::TestVideo video;
        video.seconds = 12.0;
        video.sampleRate = 0;
        video.size = "192x108";
        video.numbered = true;
        video.videoCodec = format.codec;
        video.videoOptions = format.options;
        ASSERT_TRUE(tf::test::MakeTestVideo(path, video)) << format.name;

        CVideoStillReader reader(Notify());
        reader.open(path);
        CVideoStillReader::Facts facts;
        ASSERT_TRUE(reader.facts(facts, 30000)) << format.name;
        EXPECT_EQ(facts.width, 192);
        EXPECT_EQ(facts.height, 108);
        EXPECT_NEAR(facts.aspect, 192.0 / 108.0, 1e-6);
        EXPECT_DOUBLE_EQ(facts.frameRate, 25.0);

        // Frame starts, the middle and the last moment of a frame, far
        // forward, back, the start and past the end (the last frame).
        const double frame = 1.0 / 25.0;
        for (const double seconds : {7.0, 7.02, 8.0 - 1e-4, 11.0, 2.48, 0.0, 5.0 * frame, 30.0}) {
            const juce::Image picture = Answer(reader, reader.ask(seconds, 384, 300));
            const int expected = std::min(299, int(std::floor(seconds / frame + 1e-6)));
            EXPECT_EQ(Number(picture), expected) << format.name << " at " << seconds;
            // Fitted into the box: its width, the video's shape.
            EXPECT_EQ(picture.getBounds(), juce::Rectangle<int>(0, 0, 384, 216)) << format.name;
        }
        // A frame step forward decodes one picture; it does not seek and
        // decode from the key frame again.
        (void)Answer(reader, reader.ask(100 * frame, 192, 108));
        for (int step = 101; step <= 104; ++step) {
            const uint64_t before = reader.picturesDecoded();
            EXPECT_EQ(Number(Answer(reader, reader.ask(step * frame, 192, 108))), step) << format.name;
            EXPECT_EQ(reader.picturesDecoded() - before, 1u) << format.name << " step " << step;
        }
    }
}

TEST_F(VideoStillReaderTest, AFileWithoutAVideoHasNoFactsAndNoPicture)
{
    const std::string junk = (m_Dir.path() / "junk.mp4").string();
    tf::test::WriteFileBytes(junk, std::string(4096, 'j'));
    CVideoStillReader reader(Notify());
    reader.open(junk);
    CVideoStillReader::Facts facts;
    EXPECT_FALSE(reader.facts(facts, 30000));
    EXPECT_FALSE(Answer(reader, reader.ask(1.0, 100, 100)).isValid());
    reader.open({});
    EXPECT_FALSE(reader.facts(facts, 0));
}

TEST(VideoStillReaderFit, APictureFillsTheBoxAsFarAsItsShapeAllows)
{
    struct Case {
        double aspect;
        int width, height;
        juce::Rectangle<int> expected;
    };
    for (const Case& c : {Case{16.0 / 9.0, 640, 360, {0, 0, 640, 360}}, Case{16.0 / 9.0, 680, 640, {0, 129, 680, 382}},
                          Case{4.0 / 3.0, 800, 300, {200, 0, 400, 300}}, Case{2.0, 1, 240, {0, 119, 1, 1}},
                          Case{1.0, 0, 100, {}}, Case{0.0, 100, 100, {}}})
        EXPECT_EQ(CVideoStillReader::fitPicture(c.aspect, c.width, c.height), c.expected)
            << c.aspect << " in " << c.width << "x" << c.height;
}

} // namespace
