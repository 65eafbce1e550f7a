// The library of the project road tests: the sound-file manager's generated
// library, whose cues 1 to 3 all carry blocks here: cue 1 (8 s, one layer,
// a body block that repeats), cue 2 (22 s, two layers, intro, verses,
// choruses and an ending), cue 3 (8 s, one layer). Beside them a sound file
// of the user's own and a reference video.
#pragma once

#include "JackDevice.h"
#include "KiruTestSupport.h"
#include "SoundFileMgrTestSupport.h"

#include "CDeviceManager.h"
#include "SCueInfo.h"
#include "SJuceSoundEngine.h"
#include "SLibraryMgr.h"
#include "SMediaController.h"
#include "SSoundController.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tf::test {

// Intro, two verse blocks that may repeat, two chorus blocks and an ending:
// 22 s, and 30 s only as Intro 1, Verse 1, 2, 1, 2, Chorus 1, 2, Outro 1.
inline tf::gen::GeneratedCue FourSectionCue()
{
    using kirutest::kBeg;
    using kirutest::kEnd;
    tf::gen::GeneratedCue cue = kirutest::MakeCue(2, "Four sections",
                                                  {{"Intro 1", 2, kBeg, {2}},
                                                   {"Verse 1", 4, 0, {3}},
                                                   {"Verse 2", 4, 0, {2, 4}},
                                                   {"Chorus 1", 4, 0, {5}},
                                                   {"Chorus 2", 4, 0, {6}},
                                                   {"Outro 1", 4, kEnd, {}}});
    cue.beatsPerBlock = 8;
    return cue;
}

// Plays the project of the sound controller on the JACK server's device from
// 0 s until the given time has played (30 s at the most), and stops.
inline void PlayOnJack(SSoundController& sound, double seconds)
{
    SJuceSoundEngine* engine = sound.GetSoundEngine();
    ASSERT_NE(engine, nullptr);
    const juce::String failure = tf::test::UseJackDevice(engine->deviceManager());
    ASSERT_TRUE(failure.isEmpty()) << failure;
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getTypeName(), "JACK");

    ASSERT_TRUE(sound.SetTime(STime(0.0), true));
    ASSERT_TRUE(sound.Play(false));
    const auto until = juce::Time::getMillisecondCounter() + 30000;
    while (sound.GetTime() < STime(seconds) && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_GE(sound.GetTime(), STime(seconds));
    EXPECT_TRUE(sound.Stop());
    EXPECT_FALSE(sound.IsPlaying());
}

class ProjectRoadFixture : public SoundFileMgrFixture {
protected:
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        juce::MessageManager::getInstance();
        using kirutest::kBeg;
        using kirutest::kEnd;
        tf::gen::GeneratedCue loop =
            kirutest::MakeCue(1, "Loop", {{"Intro", 2, kBeg, {1}}, {"Body", 2, 0, {1, 2}}, {"End", 4, kEnd, {}}});
        const tf::gen::GeneratedCue sections = FourSectionCue();
        tf::gen::GeneratedCue plain = kirutest::MakeCue(3, "Plain", {{"Start", 4, kBeg, {1}}, {"Stop", 4, kEnd, {}}});
        WriteText(m_Common / "Encoding" / "lib1.pwx", kirutest::Gen::FileXML({loop, sections, plain}));
        WriteLibraryTone(SoundFiles() / "Cue1.kds", 8.0);
        for (const char* name : {"Cue2.wav", "Cue2_Bass.wav", "Cue2_Drums.wav"})
            WriteTone(SoundFiles() / name, 22.0);
        WriteTone(SoundFiles() / "Cue3.wav", 8.0);
        m_Voice = m_Home.path() / "user" / "Voice.wav";
        WriteTone(m_Voice, 6.0);
        m_Video = m_Home.path() / "user" / "Picture.mov";
        WriteText(m_Video, "a reference video the model only names");
    }
    void TearDown() override
    {
        SMediaMgr::Destroy();
        SoundFileMgrFixture::TearDown();
    }

    static SCueInfo Cue(long id)
    {
        SCueInfo cue;
        EXPECT_TRUE(SLibraryMgr::Get()->GetCueFromID(id, cue)) << id;
        return cue;
    }
    // The user's sound file, opened for a timeline document.
    SSoundFile* Voice()
    {
        SSoundFile* file = nullptr;
        EXPECT_EQ(m_Mgr->OpenFile(nullptr, File(m_Voice), &file, SSoundFileMgr::kLayersOptional,
                                  SSoundFileFlags(SSoundFileFlags::kDocumentUsage), SStretchSettings()),
                  0);
        return file;
    }

    std::filesystem::path m_Voice;
    std::filesystem::path m_Video;
};

} // namespace tf::test
