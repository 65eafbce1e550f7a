#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "CAudioGroupTrack.h"
#include "CAudioRegion.h"
#include "CAudioRenderInfo.h"
#include "CAudioSession.h"
#include "CAudioTrack.h"
#include "CDeviceManager.h"
#include "CEngineErrors.h"
#include "ElementTestSupport.h"
#include "GeneratedCueSupport.h"
#include "JackCapture.h"
#include "JackDevice.h"
#include "SJuceSoundEngine.h"
#include "SParamTrack.h"
#include "SSeqElementBlock.h"
#include "SSeqTrack.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

// Three blocks of 4 s with three layers.
tf::gen::GeneratedCue ThreeBlockCue()
{
    using Gen = tf::gen::BlockFileGenerator;
    tf::gen::GeneratedCue cue;
    cue.uid = 11;
    cue.name = "Three";
    cue.bpm = 120.0;
    cue.layers = 3;
    const uint32_t flags[] = {Gen::kBeginning, 0, Gen::kEnding};
    const std::vector<int32_t> next[] = {{2}, {2, 3}, {}};
    for (int i = 0; i < 3; ++i) {
        tf::gen::GeneratedBlock block;
        block.name = "B" + std::to_string(i + 1);
        block.start = 4.0 * i;
        block.length = 4.0;
        block.flags = flags[i];
        block.successors = next[i];
        cue.blocks.push_back(block);
    }
    return cue;
}

// A project tree: a cue's group track with its layer tracks and a plain audio
// track over a 44.1 kHz file, under a root track.
class SoundEngineAdapterTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        juce::MessageManager::getInstance();
        m_pCue = std::make_unique<GeneratedCueFiles>(ThreeBlockCue(), 1.0);
        ASSERT_TRUE(m_pCue->IsReady());
        m_pGroup.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, m_pCue->File()));
        m_pGroup->CreateLayerTracks();
        m_Root.AddChildTrack(m_pGroup);
        for (const SSeqTrackBasePtr& child : m_pGroup->GetChildTracks())
            if (auto* layer = dynamic_cast<SSeqTrack*>(child.get()); layer && layer->IsLayerTrack())
                m_Layers.push_back(layer);
        ASSERT_EQ(m_Layers.size(), 3u);
        m_pAudio.reset(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
        m_Root.AddChildTrack(m_pAudio);

        const auto path = m_Dir.path() / "tone.wav";
        writeAudioFile(path, makeNoise(1, 44100 * 20, 44100, 16, 9), "wav");
        ASSERT_EQ(m_File.Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
    }
    void TearDown() override
    {
        m_pEngine.reset();
        SMediaMgr::Destroy();
        m_Layers.clear();
        m_pGroup.reset();
        m_pAudio.reset();
        m_Root.ClearChildTracks();
        m_pCue.reset();
        BroadcastTest::TearDown();
    }
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }
    SSeqElementBlockPtr Block(int32_t number)
    {
        return SSeqElementBlock::MakeFromCueBlocking(*m_pCue->Blocking(), number, false);
    }
    // The cue's first two blocks, 8 s, at the start of its track.
    void AddTwoBlocks()
    {
        m_pGroup->AddElement(Block(1), STime(0.0));
        m_pGroup->AddElement(Block(2), STime(4.0));
        Tick();
    }
    boost::shared_ptr<TestElement> AddFile(SSeqTrack& track, double start, double duration, uint32_t clips,
                                           double sourceStart)
    {
        auto element = TestElement::Make(0, duration);
        element->SetSourceFile(&m_File);
        element->SetClips(clips, sourceStart);
        track.AddElement(element, STime(start));
        return element;
    }
    // The engine in the media group, playing on the JACK server's device, its document open, 8 s long.
    static void OpenOnJack(SJuceSoundEngine& engine)
    {
        SMediaMgr::Get()->AddSubController(&engine);
        CDevice* jack = tf::test::ListedJackDevice(engine.deviceManager());
        ASSERT_NE(jack, nullptr) << "the JACK server is not listed";
        int error = 0;
        juce::String text;
        engine.deviceManager().setCurrentDevice(jack, error, text);
        ASSERT_TRUE(text.isEmpty()) << text;
        engine.OnDocumentOpened(false);
        engine.SetProjectLength(STime(8.0));
    }
    SJuceSoundEngine& Engine(SJuceSoundEngine::eEngineUse use = SJuceSoundEngine::kPlaybackEngine)
    {
        if (!m_pEngine)
            m_pEngine = std::make_unique<SJuceSoundEngine>(&m_Root, use);
        return *m_pEngine;
    }
    // Runs the message loop until done says so (up to 60 s); what it says then.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (!done() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done();
    }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    std::unique_ptr<GeneratedCueFiles> m_pCue;
    SSeqTrack m_Root{SSeqTrackBase::kUsageGroup, nullptr};
    boost::shared_ptr<SSeqTrack> m_pGroup;
    boost::shared_ptr<SSeqTrack> m_pAudio;
    std::vector<SSeqTrack*> m_Layers;
    SSoundFile m_File;
    std::unique_ptr<SJuceSoundEngine> m_pEngine;
};

TEST_F(SoundEngineAdapterTest, ACueBecomesAGroupTrackWithASubTrackPerLayer)
{
    // Intro at 0, ending at 4: the second block jumps in the source.
    m_pGroup->AddElement(Block(1), STime(0.0));
    m_pGroup->AddElement(Block(3), STime(4.0));
    AddFile(*m_pAudio, 1.0, 2.0, 1, 0.0);
    Tick();

    SJuceSoundEngine& engine = Engine();
    engine.OnDocumentOpened(false);
    CAudioSession* session = engine.session();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->sampleRate(), 48000);
    ASSERT_EQ(session->tracks().size(), 2);
    auto* group = dynamic_cast<CAudioGroupTrack*>(session->tracks()[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->tnrTrack(), m_pGroup.get());
    EXPECT_EQ(session->tracks()[1]->tnrTrack(), m_pAudio.get());
    EXPECT_EQ(dynamic_cast<CAudioGroupTrack*>(session->tracks()[1]), nullptr);

    ASSERT_EQ(group->tracks().size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CAudioTrack* sub = group->tracks()[i];
        EXPECT_EQ(sub->tnrTrack(), m_Layers[size_t(i)]);
        EXPECT_EQ(engine.trackFromTnrTrack(m_Layers[size_t(i)]), sub);
        // One region per clip of the layer track.
        const SSoundClipVector& clips = m_Layers[size_t(i)]->GetSoundClipVector();
        ASSERT_EQ(sub->regions().size(), int(clips.size()));
        ASSERT_EQ(clips.size(), 2u);
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            const SSoundClip& clip = clips[size_t(r)];
            const CAudioRegion* region = sub->regions()[r];
            EXPECT_EQ(region->filepath(), m_pCue->Layer(uint32_t(i + 1))->GetFile().GetPath().GetJuceString());
            EXPECT_EQ(region->trackStart(), uint64_t(clip.GetStart().GetNearestSample(48000)));
            EXPECT_EQ(region->fileStart(), uint64_t(clip.GetSourceRange().GetStart().GetNearestSample(44100)));
            const auto sessionLength =
                uint64_t(clip.GetStop().GetNearestSample(48000) - clip.GetStart().GetNearestSample(48000));
            EXPECT_EQ(region->storedLength(), uint64_t(double(sessionLength) * 44100.0 / 48000.0 + 0.05));
        }
        // The jump between the blocks gets edit fades on both sides; a fade
        // the clip already has stays.
        EXPECT_GE(sub->regions()[0]->fadeOutLen(), 48u);
        EXPECT_GE(sub->regions()[1]->fadeInLen(), 48u);
        EXPECT_GE(sub->regions()[1]->fadeOutLen(), 48u);
    }
    // The group track plays the cue's main track's own clips.
    EXPECT_EQ(group->regions().size(), int(m_pGroup->GetSoundClipVector().size()));

    // A later document-opened rebuilds the same structure in a new session.
    engine.OnDocumentOpened(false);
    ASSERT_NE(engine.session(), nullptr);
    EXPECT_EQ(engine.session()->tracks().size(), 2);
}

TEST_F(SoundEngineAdapterTest, EditSmoothingFadesOnlyRealEdits)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> elements; // start, source start; 2 s each
        uint32_t clipsPerElement;
        std::vector<std::pair<uint64_t, uint64_t>> fades; // in, out per region
    };
    const Case cases[] = {
        {"single region", {{0.0, 0.0}}, 1, {{0, 48}}},
        {"seamless clips", {{0.0, 0.0}}, 2, {{48, 0}, {0, 48}}},
        {"jump in the source", {{0.0, 0.0}, {2.0, 5.0}}, 1, {{48, 48}, {48, 48}}},
        {"gap on the track", {{0.0, 0.0}, {3.0, 3.0}}, 1, {{48, 48}, {48, 48}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pAudio->ClearElements();
        for (const auto& [start, source] : c.elements)
            AddFile(*m_pAudio, start, 2.0, c.clipsPerElement, source);
        Tick();
        SJuceSoundEngine& engine = Engine();
        engine.OnDocumentOpened(false);
        CAudioTrack* track = engine.trackFromTnrTrack(m_pAudio.get());
        ASSERT_NE(track, nullptr);
        ASSERT_EQ(track->regions().size(), int(c.fades.size()));
        for (size_t i = 0; i < c.fades.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(track->regions()[int(i)]->fadeInLen(), c.fades[i].first);
            EXPECT_EQ(track->regions()[int(i)]->fadeOutLen(), c.fades[i].second);
        }
    }
    // Without smoothing no region gets a fade.
    SJuceSoundEngine::EnableEditSmoothing(false);
    Engine().OnTrackElementsChanged(m_pAudio.get(), true);
    SJuceSoundEngine::EnableEditSmoothing(true);
    CAudioTrack* track = Engine().trackFromTnrTrack(m_pAudio.get());
    EXPECT_EQ(track->regions()[0]->fadeInLen(), 0u);
    EXPECT_EQ(track->regions()[0]->fadeOutLen(), 0u);
    EXPECT_TRUE(Engine().IsEngineCleared());
    Engine().ReinitSoundEngine();
    EXPECT_FALSE(Engine().IsEngineCleared());
}

TEST_F(SoundEngineAdapterTest, EnvelopesAndVolumePointsBecomeCurves)
{
    auto faded = AddFile(*m_pAudio, 10.0, 2.0, 1, 0.0);
    faded->SetLeftFadeLength(STime(1.0));
    faded->SetBlockVolume(0.5f);
    SParamTrack* volume = m_pAudio->GetVolumeTrack();
    ASSERT_NE(volume, nullptr);
    volume->CreateParam(STime(1.0), 0.25f, false);
    volume->CreateParam(STime(2.0), 0.75f, false);
    Tick();
    SJuceSoundEngine& engine = Engine();
    engine.OnDocumentOpened(false);
    CAudioTrack* track = engine.trackFromTnrTrack(m_pAudio.get());
    ASSERT_NE(track, nullptr);

    const SEnvelope& envelope = m_pAudio->GetSoundClipVector().at(0).GetEnvelope();
    ASSERT_TRUE(envelope.IsActive());
    ASSERT_FALSE(envelope.IsCrossfade());
    ASSERT_EQ(track->fadeCurve().size(), 2); // a fade-in, no fade-out
    EXPECT_EQ(track->fadeCurve()[0]->samplePosition(), 480000u);
    EXPECT_FLOAT_EQ(track->fadeCurve()[0]->volume(), envelope.GetStartGain());
    EXPECT_EQ(track->fadeCurve()[1]->samplePosition(), 480000u + 48000u);
    EXPECT_FLOAT_EQ(track->fadeCurve()[1]->volume(), envelope.GetSustainStartGain());

    // The volume curve follows the volume track's points, in order.
    ASSERT_EQ(track->volumeCurve().size(), int(volume->GetNumParams()));
    for (uint32_t i = 0; i < volume->GetNumParams(); ++i) {
        auto param = boost::dynamic_pointer_cast<SParam>(volume->GetParam(i));
        EXPECT_EQ(track->volumeCurve()[int(i)]->samplePosition(), uint64_t(param->GetStart().GetNearestSample(48000)));
        EXPECT_FLOAT_EQ(track->volumeCurve()[int(i)]->volume(), param->GetValue());
    }
    // Solo mode: a track that is not soloed gets no volume curve.
    engine.OnTrackPropChanged(m_pAudio.get(), true);
    engine.OnVolumeChanged(m_pAudio.get());
    EXPECT_EQ(track->volumeCurve().size(), 0);
    // A disabled track is muted.
    m_pAudio->SetEnabled(false);
    engine.OnTrackPropChanged(m_pAudio.get(), false);
    EXPECT_TRUE(track->mute());

    // Removing the track removes its engine track.
    engine.OnTrackDeleted(m_pAudio.get());
    EXPECT_EQ(engine.trackFromTnrTrack(m_pAudio.get()), nullptr);
}

TEST_F(SoundEngineAdapterTest, CanReadAudioFile)
{
    uint32_t rate = 0;
    uint64_t length = 0;
    uint16_t channels = 0, unused = 7;
    int32_t error = -1;
    EXPECT_FALSE(SJuceSoundEngine::canReadAudioFile(SFileSpec(), rate, length, channels, unused, error));
    EXPECT_EQ(error, 2);
    EXPECT_FALSE(SJuceSoundEngine::canReadAudioFile(SFileSpec(SString::FromUTF8((m_Dir.path() / "none.wav").string())),
                                                    rate, length, channels, unused, error));
    EXPECT_EQ(error, 1);

    // A library file ("KDSS" in place of "RIFF") is read as it is and never written to.
    const auto path = m_Dir.path() / "library.kds";
    writeAudioFile(path, makeNoise(2, 1000, 44100, 16, 3), "wav");
    {
        juce::File file(juce::String(path.string()));
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        std::memcpy(data.getData(), "KDSS", 4);
        ASSERT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
    }
    const std::string before = readBytes(path);
    const auto modified = std::filesystem::last_write_time(path);
    EXPECT_TRUE(SJuceSoundEngine::canReadAudioFile(SFileSpec(SString::FromUTF8(path.string())), rate, length, channels,
                                                   unused, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(unused, 7u);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(std::filesystem::last_write_time(path), modified);
}

// Plays on JACK's dummy back end, the server scripts/test.sh starts.
TEST_F(SoundEngineAdapterTest, TwoDocumentsPlayOneAtATimeOnJack)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();

    AddTwoBlocks();
    SJuceSoundEngine& first = Engine();
    SMediaMgr::Get()->AddSubController(&first);
    CDevice* jack = tf::test::ListedJackDevice(first.deviceManager());
    ASSERT_NE(jack, nullptr) << "the JACK server is not listed";
    int error = 0;
    juce::String text;
    // Its answer is the mixer's re-initialisation, which an empty session
    // refuses; the device itself must be open.
    first.deviceManager().setCurrentDevice(jack, error, text);
    EXPECT_TRUE(text.isEmpty()) << text;
    first.OnDocumentOpened(false);
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getTypeName(), "JACK");
    first.SetProjectLength(STime(8.0));

    std::vector<std::string> log;
    RecordingListener listener("", log);
    first.SetTime(STime(0.5), true);
    EXPECT_TRUE(first.Play());
    EXPECT_TRUE(first.IsPlaying());
    first.OnPeriodicalAction();
    Tick();
    const auto messages = [&log](const std::string& m) { return std::count(log.begin(), log.end(), m); };
    EXPECT_EQ(messages("18"), 1);
    EXPECT_EQ(messages("20"), 1);

    // The time advances while it plays, and each tick that sees it move says so.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (first.GetTime() < STime(1.0) && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_GE(first.GetTime(), STime(1.0));
    const auto before = messages("19");
    first.OnPeriodicalAction();
    EXPECT_EQ(messages("19"), before + 1);

    // A second document (here over the same tracks) starting stops the first.
    SJuceSoundEngine second(&m_Root);
    SMediaMgr::Get()->AddSubController(&second);
    second.OnDocumentOpened(false);
    second.SetProjectLength(STime(8.0));
    EXPECT_TRUE(second.Play());
    EXPECT_FALSE(first.IsPlaying());
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_TRUE(second.Stop());
    EXPECT_FALSE(second.IsPlaying());
    first.OnPeriodicalAction();
    Tick();
    EXPECT_EQ(messages("18"), 2);
}

// At the program's start the device is made ready on a worker, at once or,
// after a start that opens no document, when the first document's engine is
// made (File > New): no driver is touched before, and that engine does not
// wait for the device either. A document's engine made meanwhile has no
// device, a play asked for then does not fail, counts as playing and starts
// once the device is open; a stop in between forgets it.
TEST_F(SoundEngineAdapterTest, APlayAskedWhileTheDeviceIsMadeReadyStartsOnceItIsOpen)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    AddTwoBlocks();
    struct Row {
        const char* name;
        bool atStart, stopMeanwhile;
    };
    for (const Row& row : {Row{"at the start, stopped meanwhile", true, true}, Row{"at the start", true, false},
                           Row{"with the first document", false, false}}) {
        SCOPED_TRACE(row.name);
        const bool stopMeanwhile = row.stopMeanwhile;
        m_pEngine.reset();
        SMediaMgr::Destroy();
        CDeviceManager::Destroy();
        SJuceSoundEngine::PrepareDevice(row.atStart);
        EXPECT_EQ(CDeviceManager::IsDevicePending(), row.atStart);
        SJuceSoundEngine& engine = Engine();
        ASSERT_TRUE(CDeviceManager::IsDevicePending()) << "the engine waited for the device";
        SMediaMgr::Get()->AddSubController(&engine);
        engine.OnDocumentOpened(false);
        engine.SetProjectLength(STime(8.0));
        EXPECT_TRUE(engine.deviceManager().waitingForDevice());
        EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);

        engine.SetTime(STime(0.0), true);
        engine.Play();
        EXPECT_EQ(engine.GetPlayError(), 0);
        // Asked for: it counts as playing while it waits.
        EXPECT_TRUE(engine.IsPlaying());
        if (stopMeanwhile) {
            EXPECT_TRUE(engine.Stop());
            EXPECT_FALSE(engine.IsPlaying());
        }
        ASSERT_TRUE(PumpUntil([&] { return !engine.deviceManager().waitingForDevice(); }));
        EXPECT_NE(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);
        if (stopMeanwhile) {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
            EXPECT_FALSE(engine.IsPlaying());
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return engine.IsPlaying(); }));
        EXPECT_TRUE(PumpUntil([&] { return engine.GetTime() >= STime(0.5); }));
        EXPECT_TRUE(engine.Stop());
    }
}

// The store preview's engine probes no driver until it first plays, and its
// first play does not open the device on the message thread either: the
// device is made ready on a worker, as a document's is, and the play starts
// once it is open.
TEST_F(SoundEngineAdapterTest, TheStorePreviewsFirstPlayMakesTheDeviceReadyOnAWorker)
{
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();
    AddTwoBlocks();
    SJuceSoundEngine& engine = Engine(SJuceSoundEngine::kAuditionEngine);
    SMediaMgr::Get()->AddSubController(&engine);
    engine.OnDocumentOpened(false);
    engine.SetProjectLength(STime(8.0));
    EXPECT_FALSE(CDeviceManager::IsDevicePending());
    EXPECT_TRUE(engine.deviceManager().devices().empty()) << "no driver is probed before the first play";

    engine.SetTime(STime(0.0), true);
    EXPECT_TRUE(engine.Play());
    EXPECT_TRUE(CDeviceManager::IsDevicePending()) << "the device is made ready on a worker";
    EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE(engine.deviceManager().waitingForDevice());
    EXPECT_TRUE(engine.IsPlaying());
    EXPECT_EQ(engine.GetPlayError(), 0);

    ASSERT_TRUE(PumpUntil([&] { return !engine.deviceManager().waitingForDevice(); }));
    EXPECT_NE(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return engine.GetTime() >= STime(0.5); }));
    EXPECT_TRUE(engine.IsPlaying());
    EXPECT_TRUE(engine.Stop());
    m_pEngine.reset();
    SMediaMgr::Destroy();
    CDeviceManager::Destroy();
}

// A play asked for while the device is made ready, for a document's engine
// or by the store preview's first play, on a machine where no device opens:
// once the device is given up the play is told as failed without waiting for
// a tick to notice (message 18), it no longer counts as playing, and the
// engine says why, as for a play that failed when it was asked for.
TEST_F(SoundEngineAdapterTest, APlayThatWaitedForADeviceThatDoesNotOpenIsToldAsFailed)
{
    const ScopedNoAudioDrivers noDrivers;
    m_pGroup->AddElement(Block(1), STime(0.0));
    Tick();
    struct Row {
        const char* name;
        SJuceSoundEngine::eEngineUse use;
    };
    for (const Row& row : {Row{"a document's engine", SJuceSoundEngine::kPlaybackEngine},
                           Row{"the store preview's first play", SJuceSoundEngine::kAuditionEngine}}) {
        SCOPED_TRACE(row.name);
        m_pEngine.reset();
        SMediaMgr::Destroy();
        CDeviceManager::Destroy();
        if (row.use == SJuceSoundEngine::kPlaybackEngine)
            SJuceSoundEngine::PrepareDevice();
        SJuceSoundEngine& engine = Engine(row.use);
        SMediaMgr::Get()->AddSubController(&engine);
        engine.OnDocumentOpened(false);
        engine.SetProjectLength(STime(8.0));
        std::vector<std::string> log;
        RecordingListener listener("", log);
        const auto told = [&log] { return std::count(log.begin(), log.end(), std::string("18")); };

        EXPECT_TRUE(engine.Play());
        ASSERT_TRUE(engine.deviceManager().waitingForDevice());
        EXPECT_TRUE(engine.IsPlaying());
        engine.OnPeriodicalAction(); // a tick sees it playing
        Tick();
        ASSERT_EQ(told(), 1);

        ASSERT_TRUE(PumpUntil([&] { return !engine.deviceManager().waitingForDevice(); }));
        EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_FALSE(engine.IsPlaying());
        EXPECT_EQ(engine.GetPlayError(), CEngineError::kNoOutputDevice);
        Tick();
        EXPECT_EQ(told(), 2) << "the failed play is told";
        // Told once: the next tick has nothing new to tell.
        engine.OnPeriodicalAction();
        Tick();
        EXPECT_EQ(told(), 2);
    }
    m_pEngine.reset();
    SMediaMgr::Destroy();
}

// A recorder connected to the program's JACK output ports stays connected,
// and hears it, through three plays and a new session (a document opened
// again): the program keeps one JACK client and its ports; a second
// document's engine opens no JACK client either. On a server at another rate
// than the sessions' the client stays too: JACK runs at the server's rate,
// which a client cannot change, and the engine resamples to it.
class SoundEngineOnOneJackClient : public SoundEngineAdapterTest, public ::testing::WithParamInterface<int> {};

TEST_P(SoundEngineOnOneJackClient, ConnectionsSurvivePlaysASessionAndASecondDocumentsEngine)
{
    TF_REQUIRE_JACK();
    const int serverRate = GetParam();
    // On a server of its own: the recorder connects to whatever feeds the playback ports.
    const OwnJackServer own(serverRate);
    ASSERT_TRUE(own.Running()) << "jackd did not start a dummy server: " << own.Report();
    CDeviceManager::Destroy();

    AddFile(*m_pAudio, 0.0, 8.0, 1, 0.0);
    Tick();
    SJuceSoundEngine& engine = Engine();
    OpenOnJack(engine);
    ASSERT_FALSE(HasFatalFailure());
    juce::AudioIODevice* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(engine.mixer().deviceSampleRate(), serverRate) << "the rate the device runs at";

    JackCapture capture(size_t(serverRate) * 60);
    ASSERT_TRUE(capture.IsOpen());
    ASSERT_GE(capture.ConnectToPlayedOutput(), 2) << "the engine's outputs feed no playback port";
    const int connections = capture.Connections();
    ASSERT_GE(connections, 2);

    const auto playASecond = [&](SJuceSoundEngine& player, const char* when) {
        const size_t heard = capture.Recorded();
        capture.Record(true);
        player.SetTime(STime(0.0), true);
        ASSERT_TRUE(player.Play()) << when;
        const auto until = juce::Time::getMillisecondCounter() + 30000;
        while (player.GetTime() < STime(1.0) && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        player.Stop();
        capture.Record(false);
        EXPECT_GE(player.GetTime(), STime(1.0)) << when;
        EXPECT_EQ(capture.Connections(), connections) << when;
        EXPECT_EQ(CDeviceManager::audioDeviceManager().getCurrentAudioDevice(), device) << when;
        EXPECT_LT(FirstSound(capture.Channel(0), capture.Channel(1), capture.Recorded()), capture.Recorded())
            << "the recorder heard nothing " << when;
        EXPECT_GT(capture.Recorded(), heard) << when;
    };
    playASecond(engine, "on the first play");
    playASecond(engine, "on the second play");
    playASecond(engine, "on the third play");

    // The document opened again: a new session on the open device.
    engine.OnDocumentOpened(false);
    engine.SetProjectLength(STime(8.0));
    EXPECT_EQ(capture.Connections(), connections) << "after a new session";
    EXPECT_EQ(engine.mixer().deviceSampleRate(), serverRate);
    playASecond(engine, "on a play of the new session");

    // A second document's engine takes the open device over: no JACK client
    // comes or goes (neither the program's own nor a probe of the devices).
    const int clients = capture.ClientsComeOrGone();
    SJuceSoundEngine second(&m_Root);
    EXPECT_NE(tf::test::FindJackDevice(second.deviceManager()), nullptr)
        << "the second engine lists the JACK device too";
    // A client that went would have been told by now.
    capture.Record(true);
    const size_t recorded = capture.Recorded();
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    while (capture.Recorded() < recorded + size_t(serverRate) / 4 && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    capture.Record(false);
    EXPECT_EQ(capture.ClientsComeOrGone(), clients);
}

// The server at the sessions' rate, and at another one.
INSTANTIATE_TEST_SUITE_P(ServerRates, SoundEngineOnOneJackClient, ::testing::Values(48000, 44100));

// The project played on JACK's dummy device and recorded from the device's
// ports is the project's offline mix of the same range.
TEST_F(SoundEngineAdapterTest, ThePlayedOutputIsTheOfflineMixOnJack)
{
    TF_REQUIRE_JACK();
    // The capture hears every client that feeds the playback ports, so it
    // records on a server of its own: a client that another test process left
    // behind on the shared server would add its sound.
    const OwnJackServer own;
    ASSERT_TRUE(own.Running()) << "jackd did not start a dummy server: " << own.Report();
    CDeviceManager::Destroy();

    // A cue with an edit (a jump in its blocks, with the edit fades), three layers and an audio track that
    // enters at 1 s and leaves at 2.5 s, all over files at 44.1 kHz on the 48 kHz session.
    m_pGroup->AddElement(Block(1), STime(0.0));
    m_pGroup->AddElement(Block(3), STime(4.0));
    AddFile(*m_pAudio, 1.0, 1.5, 1, 3.0);
    Tick();
    SJuceSoundEngine& engine = Engine();
    OpenOnJack(engine);
    ASSERT_FALSE(HasFatalFailure());
    int error = 0;
    ASSERT_EQ(engine.mixer().deviceSampleRate(), 48000);

    const size_t played = 48000 * 5; // 0 s to 5 s: the cue's edit at 4 s and the file's entry and exit
    JackCapture capture(played + 48000 * 30);
    ASSERT_TRUE(capture.IsOpen());
    ASSERT_GE(capture.ConnectToPlayedOutput(), 2) << "the engine's outputs feed no playback port";
    const auto take = [&] {
        capture.Restart();
        capture.Record(true);
        engine.SetTime(STime(0.0), true);
        ASSERT_TRUE(engine.Play());
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (engine.GetTime() < STime(5.5) && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        engine.Stop();
        capture.Record(false);
        ASSERT_GE(engine.GetTime(), STime(5.5)) << "the device stopped calling back";
        EXPECT_EQ(engine.mixer().underrunCount(), 0) << "the played output has gaps";
    };
    take();
    ASSERT_FALSE(HasFatalFailure());

    // The offline mix of the same range, as 32-bit float samples.
    const auto path = m_Dir.path() / "mix.wav";
    CAudioRenderInfo info;
    info.setDestination(SString::FromUTF8(path.string()).GetJuceString());
    info.setRenderType(kRenderMix);
    info.setRenderFileType(kRenderWav);
    info.setBitDepth(32, true);
    info.setSampleRate(48000);
    info.setStartPosition(0);
    info.setStopPosition(played);
    ASSERT_TRUE(engine.mixer().renderAudio(info, error)) << error;
    const auto renderEnd = juce::Time::getMillisecondCounter() + 60000;
    while (engine.mixer().isRendering() && juce::Time::getMillisecondCounter() < renderEnd)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ASSERT_TRUE(engine.mixer().renderResult(error)) << error;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(path.string())), true));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, juce::int64(played));
    ASSERT_EQ(reader->numChannels, 2u);
    juce::AudioBuffer<float> mix(2, int(played));
    ASSERT_TRUE(reader->read(&mix, 0, int(played), 0, true, true));

    // The recording starts with the server's cycles before the start: the first sound of each aligns them.
    const std::vector<float> mixLeft(mix.getReadPointer(0), mix.getReadPointer(0) + played);
    const std::vector<float> mixRight(mix.getReadPointer(1), mix.getReadPointer(1) + played);
    const size_t mixStart = FirstSound(mixLeft, mixRight, played);
    ASSERT_LT(mixStart, size_t(48000)) << "the mix is silent";

    // The same code makes both (the session's readers and rate converters, the mixer's gains), so each
    // cycle the device played is the mix to the bit. A take during which the server ran a cycle late may
    // have recorded it half written: it is played again, up to three takes.
    const CycleMatch match = MatchCleanTake(
        capture,
        [&] {
            take();
            return !HasFatalFailure();
        },
        mixLeft, mixRight, played);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(FirstSound(capture.Channel(0), capture.Channel(1), capture.Recorded()), capture.Recorded())
        << "nothing was heard";
    const auto [exact, slips, strays] = match;
    RecordProperty("played_cycles_exact", int(exact));
    RecordProperty("played_cycles_slipped", int(slips));
    EXPECT_EQ(strays, 0u) << "cycles that are no part of the mix; the server ran " << capture.Xruns()
                          << " cycles late in the last take";
    // Nearly the whole range was heard and matched.
    EXPECT_GE(exact * capture.CycleFrames(), (played - mixStart) * 9 / 10)
        << exact << " exact cycles, " << slips << " after a slip";
}

} // namespace
