/*
 * Exercises the background loading of waveform summaries, with real noise files and a real loader
 * thread. Files enter the queue on request or by a scan of the registry. The loader summarises
 * them, and the queue's periodic action turns finished ones into broadcast messages, which a
 * recording listener collects. Holding the queue's lock stalls the loader so that the waiting
 * count can be checked, while ticks made by the test decide when messages are posted and
 * delivered. The last test takes the same path through the sound-file manager, which supplies the
 * files itself.
 */
#include "AudioTestFiles.h"
#include "SoundFileMgrTestSupport.h"

#include "SBroadcast.h"
#include "SMessageListener.h"
#include "SSoundFile.h"
#include "SUserPrefs.h"
#include "SWaveLoadingQueue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <thread>

using namespace tf::test;

namespace {

constexpr int kRate = 44100;

// Records deliveries in order. The file pointers own nothing and may dangle later, so tests may
// compare them but not dereference them.
class Receiver : public SMessageListener {
public:
    std::vector<SSoundFile*> loaded;
    std::vector<uint32_t> states;
    // What the file said about its summary when its message arrived.
    std::vector<SWaveDataSummary::eLoadState> loadStates;

protected:
    bool OnWaveDataLoaded(SSoundFile* file) override
    {
        loaded.push_back(file);
        // Read during delivery, because the file may be released or change state afterwards. This
        // also requires the file to be alive when its message arrives.
        loadStates.push_back(file->GetWaveData().GetLoadState());
        return true;
    }
    bool OnWaveLoadStatusChange(uint32_t busy) override
    {
        states.push_back(busy);
        return true;
    }
};

class WaveLoadingQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_Receiver = std::make_unique<Receiver>();
        m_Queue = SWaveLoadingQueue::Get();
        ASSERT_TRUE(m_Queue->StartThread());
        // The lambda returns by value, so each call gets its own copy of the registry's pointers.
        // It captures the fixture, so the queue must be destroyed before the fixture's members.
        m_Queue->SetFileSource([this] { return m_Registry; });
    }
    void TearDown() override
    {
        // The queue goes first, while the registry, broadcaster and preferences that its thread
        // may reach still exist. The shutdown test has already destroyed it by then, so this call
        // must also cope with a missing instance.
        SWaveLoadingQueue::Destroy();
        m_Receiver.reset();
        SBroadcast::Destroy();
        SUserPrefs::Get()->Purge();
        SUserPrefs::Destroy();
    }

    // An open sound file of noise, registered.
    SSoundFilePtr Open(const std::string& name, double seconds, int channels = 2)
    {
        const auto path = m_Dir / name;
        // The length is given in frames per channel: 3.0 seconds at 44100 Hz make 132300.
        writeAudioFile(path, makeNoise(channels, std::uint64_t(seconds * kRate), kRate, 16, 9), "wav");
        auto file = std::make_shared<SSoundFile>();
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_EQ(file->Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
        m_Registry.push_back(file);
        return file;
    }

    // The program's tick: the broadcaster delivers, then the hand-over.
    void Tick()
    {
        // Delivery precedes the hand-over, so a message posted by OnPeriodicalAction goes out on
        // the following tick. Tests therefore tick twice before they conclude that nothing more
        // arrives.
        SBroadcast::Get()->BroadcastAllWaiting();
        m_Queue->OnPeriodicalAction();
    }

    // Ticks until the condition holds (at most a minute, for a loaded machine).
    template <class F> bool TickUntil(F condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The condition is tested before the first tick, so one that already holds causes no tick.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Waits, without ticks, until the condition holds (at most a minute).
    template <class F> static bool WaitUntil(F condition)
    {
        // Without ticks, finished files stay in the queue's loaded list, where NumLoadedFiles can
        // count them before any message is posted.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // Members are destroyed in reverse order, so the registry lets go of its files before the
    // directory and home objects go.
    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    SSoundFileVector m_Registry;
    std::unique_ptr<Receiver> m_Receiver;
    // Borrowed from the singleton and not owned; it dangles once the queue is destroyed.
    SWaveLoadingQueue* m_Queue = nullptr;
};

TEST_F(WaveLoadingQueueTest, AskingTwiceQueuesOnceAndTheFinishedFileIsAnnounced)
{
    SSoundFilePtr file = Open("cue.wav", 3.0);
    {
        // While the loader waits for the registry's lock, the queue can be seen.
        std::lock_guard<std::recursive_mutex> hold(m_Queue->GetLock());
        EXPECT_EQ(file->GetWaveDataOrQueueFile().GetLoadState(), SWaveDataSummary::kLoadNone);
        file->GetWaveDataOrQueueFile();
        m_Queue->InsertIntoLoadingQueue(file);
        m_Queue->AddSoundFilesToLoadingQueue();
        // Two requests, a direct insertion and a registry scan have named the same file, and still
        // it waits once.
        EXPECT_EQ(m_Queue->NumWaitingFiles(), 1u);
    }
    ASSERT_TRUE(TickUntil([&] { return !m_Receiver->loaded.empty(); }));
    // Comparing whole vectors checks the count as well as the identity: a second announcement
    // would fail here.
    EXPECT_EQ(m_Receiver->loaded, std::vector<SSoundFile*>{file.get()});
    EXPECT_EQ(m_Receiver->loadStates.front(), SWaveDataSummary::kLoaded);
    // A summary has 441 frames per second, one for each 100 samples at 44100 Hz, so three seconds
    // give 1323.
    EXPECT_EQ(file->GetWaveData().GetNumSummaryFrames(), 3 * 441);
    ASSERT_TRUE(TickUntil([&] { return !m_Queue->IsWaveLoadingThreadWorking(); }));
    Tick();
    Tick();

    // Loaded: asking again queues nothing and announces nothing.
    file->GetWaveDataOrQueueFile();
    m_Queue->AddSoundFilesToLoadingQueue();
    EXPECT_EQ(m_Queue->NumWaitingFiles(), 0u);
    Tick();
    Tick();
    EXPECT_EQ(m_Receiver->loaded.size(), 1u);
}

TEST_F(WaveLoadingQueueTest, BusyStateIsAnnouncedWhenItChanges)
{
    // A minute of audio each keeps the loader busy through the two ticks below; with short files
    // the busy state could be over before it was seen.
    for (int i = 0; i < 3; ++i)
        Open("long" + std::to_string(i) + ".wav", 60.0, 1)->SetShouldLoadWaveData(true);
    m_Queue->AddSoundFilesToLoadingQueue();
    ASSERT_TRUE(WaitUntil([&] { return m_Queue->IsWaveLoadingThreadWorking(); }));
    Tick();
    Tick();
    // The first tick posts the change to busy and the second delivers it, without repeating it.
    EXPECT_EQ(m_Receiver->states, std::vector<uint32_t>{1u});
    ASSERT_TRUE(TickUntil([&] { return m_Receiver->loaded.size() == 3; }));
    // At least two rather than exactly two, since the loader may fall idle and start again between
    // files. The loop at the end only demands that neighbouring states differ.
    ASSERT_TRUE(TickUntil([&] { return m_Receiver->states.size() >= 2 && m_Receiver->states.back() == 0; }));
    // Unchanged since the last tick: nothing more.
    const size_t announced = m_Receiver->states.size();
    Tick();
    Tick();
    EXPECT_EQ(m_Receiver->states.size(), announced);
    for (size_t i = 1; i < announced; ++i)
        EXPECT_NE(m_Receiver->states[i], m_Receiver->states[i - 1]);
}

TEST_F(WaveLoadingQueueTest, ParentsBringTheirLayersAndUnwantedFilesStayOut)
{
    SSoundFilePtr parent = Open("parent.wav", 1.0);
    SSoundFilePtr layer = std::make_shared<SSoundFile>();
    // A second object on the same audio file. It is not put in the registry, so the queue can
    // reach it only through its parent.
    ASSERT_EQ(layer->Open(SFileSpec(SString::FromUTF8((m_Dir / "parent.wav").string()))), 0);
    layer->SetLayerNumber(1);
    parent->GetCreateFileVector()->push_back(layer);
    SSoundFilePtr unwanted = Open("unwanted.wav", 1.0); // no summary asked for
    SSoundFilePtr broken = std::make_shared<SSoundFile>();
    // The result is ignored because the file does not exist: the test needs an object that failed
    // to open.
    broken->Open(SFileSpec(SString::FromUTF8((m_Dir / "missing.wav").string())));
    m_Registry.push_back(broken);

    // Held to the end of the test, so the loader cannot take files away between the counts.
    std::lock_guard<std::recursive_mutex> hold(m_Queue->GetLock());
    layer->SetShouldLoadWaveData(true);
    broken->GetWaveDataOrQueueFile(); // not open: never queued
    EXPECT_FALSE(broken->GetShouldLoadWaveData());
    EXPECT_EQ(m_Queue->NumWaitingFiles(), 1u); // the layer
    parent->GetWaveDataOrQueueFile();
    // The parent joins its layer. The unwanted file is registered and open but carries no request,
    // so it does not count.
    EXPECT_EQ(m_Queue->NumWaitingFiles(), 2u);
    EXPECT_EQ(unwanted->GetWaveData().GetLoadState(), SWaveDataSummary::kLoadNone);
}

TEST_F(WaveLoadingQueueTest, WaveformsSwitchedOffQueueNothing)
{
    // Switched off before the file is opened, so that both ways into the queue, the request and
    // the direct insertion, meet the preference.
    SUserPrefs::Get()->SetShowWave(false);
    SSoundFilePtr file = Open("cue.wav", 1.0);
    file->GetWaveDataOrQueueFile();
    m_Queue->InsertIntoLoadingQueue(file);
    EXPECT_EQ(m_Queue->NumWaitingFiles(), 0u);
    Tick();
    EXPECT_FALSE(m_Queue->IsWaveLoadingThreadWorking());
    EXPECT_EQ(file->GetWaveData().GetLoadState(), SWaveDataSummary::kLoadNone);
}

TEST_F(WaveLoadingQueueTest, AClosedFileIsNeitherSummarisedNorAnnounced)
{
    SSoundFilePtr stopped = Open("stopped.wav", 2.0);
    SSoundFilePtr closed = Open("closed.wav", 2.0);
    std::weak_ptr<SSoundFile> closedWeak = closed;
    // Only marks the file. The request for the other file below is expected to bring this one in
    // too, which makes two waiting.
    closed->SetShouldLoadWaveData(true);
    {
        std::lock_guard<std::recursive_mutex> hold(m_Queue->GetLock());
        stopped->GetWaveDataOrQueueFile();
        EXPECT_EQ(m_Queue->NumWaitingFiles(), 2u);
        // The close of a file whose summary is under way: cancelled...
        stopped->GetWaveData().SetUserCancelLoad(true);
        // ... and the close of a queued one: withdrawn, and gone with the registry's pointer.
        m_Queue->WithdrawFile(closed.get());
        // Removes the closed file because it was opened last; opening another file after it would
        // break this.
        m_Registry.pop_back();
        closed.reset();
        // Expiry shows that the queue kept no owning pointer after the withdrawal.
        EXPECT_TRUE(closedWeak.expired());
        EXPECT_EQ(m_Queue->NumWaitingFiles(), 1u);
    }
    ASSERT_TRUE(TickUntil([&] { return stopped->GetWaveData().GetLoadState() == SWaveDataSummary::kLoadStopped; }));
    ASSERT_TRUE(TickUntil([&] { return !m_Queue->IsWaveLoadingThreadWorking(); }));
    Tick();
    Tick();
    EXPECT_TRUE(m_Receiver->loaded.empty());

    // A stopped summary may be asked for again.
    m_Queue->AddSoundFilesToLoadingQueue();
    // Nothing in the test clears the cancel flag set above, yet the new load must run to its end.
    ASSERT_TRUE(TickUntil([&] { return !m_Receiver->loaded.empty(); }));
    EXPECT_EQ(stopped->GetWaveData().GetLoadState(), SWaveDataSummary::kLoaded);
}

TEST_F(WaveLoadingQueueTest, AnAnnouncedFileLivesUntilItsMessageWentOut)
{
    SSoundFilePtr file = Open("cue.wav", 1.0);
    file->GetWaveDataOrQueueFile();
    ASSERT_TRUE(WaitUntil([&] { return m_Queue->NumLoadedFiles() == 1 && !m_Queue->IsWaveLoadingThreadWorking(); }));
    m_Queue->OnPeriodicalAction(); // message 27 queued

    // Closed before the broadcaster's tick, without a withdrawal: the message
    // still finds the file alive.
    std::weak_ptr<SSoundFile> weak = file;
    // Kept only as an address to compare with, since the owning pointers are dropped next.
    SSoundFile* const raw = file.get();
    m_Registry.clear();
    file.reset();
    // The test holds no owning pointer any more, so what keeps the file alive is the queue's own
    // reference.
    EXPECT_FALSE(weak.expired());
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_Receiver->loaded, std::vector<SSoundFile*>{raw});
    EXPECT_EQ(m_Receiver->loadStates.front(), SWaveDataSummary::kLoaded);
    // The queue lets go at the first periodic action after the delivery, not at the delivery
    // itself.
    m_Queue->OnPeriodicalAction();
    EXPECT_TRUE(weak.expired());

    // Withdrawn on close while its message waits: no message at all.
    SSoundFilePtr second = Open("second.wav", 1.0);
    second->GetWaveDataOrQueueFile();
    ASSERT_TRUE(WaitUntil([&] { return m_Queue->NumLoadedFiles() == 1 && !m_Queue->IsWaveLoadingThreadWorking(); }));
    m_Queue->OnPeriodicalAction();
    // Must drop both the queue's reference and the pending message; a message left behind would
    // carry a pointer to a deleted file.
    m_Queue->WithdrawFile(second.get());
    std::weak_ptr<SSoundFile> secondWeak = second;
    m_Registry.clear();
    second.reset();
    EXPECT_TRUE(secondWeak.expired());
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_Receiver->loaded.size(), 1u);
}

TEST_F(WaveLoadingQueueTest, ShutdownIsPromptAndReleasesEveryFile)
{
    std::vector<std::weak_ptr<SSoundFile>> files;
    for (int i = 0; i < 12; ++i) {
        SSoundFilePtr file = Open("long" + std::to_string(i) + ".wav", 30.0, 1);
        file->SetShouldLoadWaveData(true);
        files.push_back(file);
    }
    // Keeps the file furthest back in the queue, whose state shows afterwards whether the thread
    // ever got that far.
    SSoundFilePtr last = m_Registry.back();
    m_Queue->AddSoundFilesToLoadingQueue();
    SSoundFilePtr first = files.front().lock();
    // Waits until the first file is being loaded, so that the shutdown interrupts real work.
    ASSERT_TRUE(WaitUntil([&] { return first->GetWaveData().GetLoadState() != SWaveDataSummary::kLoadNone; }));
    // This pointer and the registry's must go before the shutdown, or the expiry checks below
    // would fail because of the test's own references.
    first.reset();
    m_Registry.clear();

    SWaveLoadingQueue::Destroy();
    // The thread stopped without working through the queue, and no queue
    // keeps a file alive.
    EXPECT_EQ(last->GetWaveData().GetLoadState(), SWaveDataSummary::kLoadNone);
    // The count is reliable here because the loader thread has ended; the one owner left is this
    // variable.
    EXPECT_EQ(last.use_count(), 1);
    last.reset();
    for (const auto& weak : files)
        EXPECT_TRUE(weak.expired());
}

TEST_F(WaveLoadingQueueTest, TheLoaderRunsAtIdlePriority)
{
    SSoundFilePtr file = Open("cue.wav", 1.0);
    file->GetWaveDataOrQueueFile();
    ASSERT_TRUE(TickUntil([&] { return !m_Receiver->loaded.empty(); }));
    // One thread of the process, the loader, runs at the lowest priority.
    int idle = 0;
    // Linux lists each thread of the process as a directory named by its thread id, and
    // getpriority accepts such an id and gives that thread's own nice value.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto tid = id_t(std::stoul(task.path().filename().string()));
        // Cleared first because getpriority can return -1 as a valid value, so only errno tells an
        // error apart.
        errno = 0;
        // 19 is the highest nice value, hence the lowest priority.
        if (getpriority(PRIO_PROCESS, tid) == 19 && errno == 0)
            ++idle;
    }
    EXPECT_EQ(idle, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Through the sound-file manager of this application

class SoundFileMgrWaveTest : public SoundFileMgrFixture {
protected:
    void SetUp() override
    {
        SoundFileMgrFixture::SetUp();
        // The loader runs in this application only: a manager made for it.
        SSoundFileMgr::Destroy();
        // Set before Get creates the new manager, which must find the application type already in
        // place.
        SAppInfo::Get()->SetAppType(kAppTypeTenorfield);
        // The base fixture's pointer referred to the destroyed manager, so it is renewed, and the
        // reporter is set again on the new one.
        m_Mgr = SSoundFileMgr::Get();
        m_Mgr->SetMessageReporter(&m_Messages);
        m_Receiver = std::make_unique<Receiver>();
    }
    void TearDown() override
    {
        m_Receiver.reset();
        SoundFileMgrFixture::TearDown();
    }
    void TickAll()
    {
        Tick();
        m_Mgr->OnPeriodicalAction();
    }
    std::unique_ptr<Receiver> m_Receiver;
};

TEST_F(SoundFileMgrWaveTest, DocumentFilesAreSummarisedAndAClosedOneIsLeftAlone)
{
    ASSERT_TRUE(SWaveLoadingQueue::IsInstance());
    ASSERT_TRUE(SWaveLoadingQueue::Get()->HasThread());
    const SSoundFileFlags doc(SSoundFileFlags::kDocumentUsage);

    SSoundFile* kept = nullptr;
    SSoundFile* closed = nullptr;
    std::weak_ptr<SSoundFile> closedWeak;
    {
        // The loader waits for the manager's lock while both are queued.
        std::lock_guard<std::recursive_mutex> hold(m_Mgr->GetLock());
        ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(SoundFiles() / "Cue3.wav"), &kept, SSoundFileMgr::kLayersOptional, doc,
                                  SStretchSettings()),
                  0);
        ASSERT_EQ(m_Mgr->OpenFile(nullptr, File(SoundFiles() / "Cue2.wav"), &closed, SSoundFileMgr::kLayersOptional,
                                  doc, SStretchSettings()),
                  0);
        // No summary was requested explicitly: opening for document usage alone has queued both
        // files.
        EXPECT_EQ(SWaveLoadingQueue::Get()->NumWaitingFiles(), 2u);
        // OpenFile hands out raw pointers, so the owning pointer is looked up in the manager to
        // watch the file's lifetime.
        for (const SSoundFilePtr& file : m_Mgr->GetSoundFileVector())
            if (file.get() == closed)
                closedWeak = file;
        // From here on the raw pointer to the closed file must not be dereferenced.
        ASSERT_TRUE(m_Mgr->CloseSoundFile(doc, closed, false, true));
        EXPECT_EQ(SWaveLoadingQueue::Get()->NumWaitingFiles(), 1u);
    }
    EXPECT_TRUE(closedWeak.expired());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Running into the deadline only ends the loop; the comparison after it then reports the
    // missing announcement.
    while (m_Receiver->loaded.empty() && std::chrono::steady_clock::now() < deadline) {
        TickAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(m_Receiver->loaded, std::vector<SSoundFile*>{kept});
    EXPECT_EQ(kept->GetWaveData().GetNumSummaryFrames(), long(kCueSeconds * 441));
}

} // namespace
