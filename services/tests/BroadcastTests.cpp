#include "BroadcastTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// What one case works with: two documents, a file, two listeners registered
// in the order A, B, and room for objects made during a case.
struct BroadcastCase {
    std::vector<std::string> log;
    TestMessageId doc1{"d1"};
    TestMessageId doc2{"d2"};
    int file = 0;
    RecordingListener a{"A", log};
    RecordingListener b{"B", log};
    std::unique_ptr<RecordingListener> late;
    SBroadcast* broadcast = SBroadcast::Get();
};

struct EdgeCase {
    const char* name;
    std::function<void(BroadcastCase&)> run;
    std::vector<std::string> expected;
};

const std::vector<EdgeCase> kEdgeCases = {
    {"two deferred posts of one message deliver it once",
     [](BroadcastCase& c) {
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 1u);
         EXPECT_TRUE(c.broadcast->BroadcastAllWaiting());
         EXPECT_FALSE(c.broadcast->BroadcastAllWaiting());
     },
     {"A18", "B18"}},
    {"deferred messages go out by number, equal numbers in order of arrival",
     [](BroadcastCase& c) {
         TestChanges track(kMsgTrackChanged);
         c.broadcast->BroadcastGlobal(kMsgWaveLoadStatusChange, nullptr, nullptr);
         c.broadcast->BroadcastSChanges(kMsgTrackChanged, &c.doc1, &track);
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
         c.broadcast->Broadcast(kMsgDocumentOpened, &c.doc2, nullptr, nullptr);
         c.broadcast->Broadcast(kMsgDocumentOpened, &c.doc1, nullptr, nullptr);
         c.b.StopListening();
         c.broadcast->BroadcastAllWaiting();
     },
     {"A2@d2", "A2@d1", "A5@d1", "A18", "A30"}},
    {"an immediate post removes its queued twin and is delivered once",
     [](BroadcastCase& c) {
         c.b.StopListening();
         c.broadcast->BroadcastGlobal(kMsgWaveDataLoaded, &c.file, nullptr);
         c.broadcast->BroadcastGlobal(kMsgWaveDataLoaded, false, &c.file, nullptr);
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 0u);
         EXPECT_FALSE(c.broadcast->BroadcastAllWaiting());
     },
     {"A27"}},
    {"closing a document removes its queued open and switch messages only",
     [](BroadcastCase& c) {
         c.b.StopListening();
         c.broadcast->Broadcast(kMsgDocumentOpened, &c.doc1, nullptr, nullptr);
         c.broadcast->Broadcast(kMsgDocumentSwitchCurrent, &c.doc1, nullptr, nullptr);
         c.broadcast->Broadcast(kMsgDocumentSwitchCurrent, &c.doc2, nullptr, nullptr);
         c.broadcast->Broadcast(kMsgDocumentClosed, &c.doc1, nullptr, nullptr);
         c.broadcast->BroadcastAllWaiting();
     },
     {"A4@d1", "A3@d2"}},
    {"a listener returning false hides the message from later listeners",
     [](BroadcastCase& c) {
         c.a.onMessage = [](int32_t m) { return m != kMsgPlayStateChanged; };
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, false, nullptr, nullptr);
         c.broadcast->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
     },
     {"A18", "A34", "B34"}},
    {"a listener removing itself ends that delivery and receives no more",
     [](BroadcastCase& c) {
         c.a.onMessage = [&c](int32_t) {
             c.broadcast->RemoveListener(&c.a);
             return true;
         };
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, false, nullptr, nullptr);
         c.broadcast->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
     },
     {"A18", "B34"}},
    {"a listener removing a later one skips it; one added during a delivery receives it",
     [](BroadcastCase& c) {
         c.a.onMessage = [&c](int32_t m) {
             if (m == kMsgPlayStateChanged) {
                 c.broadcast->RemoveListener(&c.b);
                 c.late = std::make_unique<RecordingListener>("C", c.log);
             }
             return true;
         };
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, false, nullptr, nullptr);
     },
     {"A18", "C18"}},
    {"a second registration is ignored",
     [](BroadcastCase& c) {
         c.broadcast->AddListener(&c.a);
         EXPECT_EQ(c.broadcast->NumListeners(), 2u);
         c.broadcast->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
     },
     {"A34", "B34"}},
    {"a listener that is not listening is skipped until it listens again",
     [](BroadcastCase& c) {
         c.a.StopListening();
         c.broadcast->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
         c.a.StartListening();
         c.broadcast->BroadcastGlobal(kMsgLoginChanged, false, nullptr, nullptr);
     },
     {"B34", "A35", "B35"}},
    {"held deliveries stay queued and go out after the hold",
     [](BroadcastCase& c) {
         c.b.StopListening();
         c.broadcast->HoldDeferredMessaages(true);
         c.broadcast->BroadcastGlobal(kMsgPlayStateChanged, nullptr, nullptr);
         EXPECT_FALSE(c.broadcast->BroadcastAllWaiting());
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 1u);
         c.broadcast->HoldDeferredMessaages(false);
         EXPECT_TRUE(c.broadcast->BroadcastAllWaiting());
     },
     {"A18"}},
    {"ignored messages are lost; a deferred Changed still records its flags",
     [](BroadcastCase& c) {
         c.b.StopListening();
         TestChanges object(kMsgTrackChanged);
         c.broadcast->IgnoreNewMessages(true);
         c.broadcast->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
         object.Changed(0x4, true);
         EXPECT_TRUE(object.IsChanged());
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 0u);
         c.broadcast->IgnoreNewMessages(false);
         // The flags go out with the next change message.
         object.Changed(0x8, true);
         c.broadcast->BroadcastAllWaiting();
         EXPECT_FALSE(object.IsChanged());
     },
     {"A5=8000000c"}},
    {"suspenders: changes record nothing, broadcasting does not nest",
     [](BroadcastCase& c) {
         c.b.StopListening();
         TestChanges object(kMsgTrackChanged);
         {
             SChangesSuspender outer;
             SChangesSuspender inner;
             object.Changed(0x4, true);
         }
         EXPECT_FALSE(object.IsChanged());
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 0u);
         {
             SBroadcastSuspender outer;
             {
                 SBroadcastSuspender inner;
             }
             // The inner suspender's end let messages through again.
             c.broadcast->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
         }
     },
     {"A34"}},
    {"a non-deferred Changed delivers its change message before returning",
     [](BroadcastCase& c) {
         c.b.StopListening();
         TestChanges object(kMsgTrackChanged);
         object.SetMessageID(&c.doc1);
         object.Changed(0x4000, false);
         EXPECT_EQ(c.log, (std::vector<std::string>{"A5@d1=80004000"}));
         EXPECT_FALSE(object.IsChanged());
         EXPECT_EQ(object.m_ChangeEvents, 1);
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 0u);
     },
     {"A5@d1=80004000"}},
    {"changes before a tick make one change event and one message with all flags",
     [](BroadcastCase& c) {
         c.b.StopListening();
         TestChanges object(kMsgDocumentChanged);
         object.Changed(0x1, true);
         object.Changed(0x2, true);
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 1u);
         c.broadcast->BroadcastAllWaiting();
         EXPECT_EQ(object.m_ChangeEvents, 1);
         EXPECT_FALSE(object.IsChanged());
     },
     {"A6=80000003"}},
    {"an object without a change message is clean after its change event",
     [](BroadcastCase& c) {
         TestChanges object(kMsgNone);
         object.Changed(0x1, true);
         c.broadcast->BroadcastAllWaiting();
         EXPECT_EQ(object.m_ChangeEvents, 1);
         EXPECT_FALSE(object.IsChanged());
     },
     {}},
    {"a change record without an object reaches the listeners; a change message without one nobody",
     [](BroadcastCase& c) {
         c.b.StopListening();
         c.broadcast->Broadcast(kMsgSChanges, false, nullptr, nullptr, nullptr);
         c.broadcast->Broadcast(kMsgTrackChanged, false, &c.doc1, nullptr, nullptr);
     },
     {"A1"}},
    {"posting with the active id: nothing without one",
     [](BroadcastCase& c) {
         c.b.StopListening();
         c.broadcast->BroadcastWithCurId(kMsgSequencePlaybackAction, nullptr, nullptr);
         c.broadcast->SetActiveMessageId(&c.doc2);
         c.broadcast->BroadcastWithCurId(kMsgSequencePlaybackAction, nullptr, nullptr);
         c.broadcast->ResetActiveMessageId();
         c.broadcast->BroadcastWithCurId(kMsgSequencePlaybackAction, nullptr, nullptr);
     },
     {"A23@d2"}},
    {"deletions: by value, global (not while ignoring), by object and number, by param1",
     [](BroadcastCase& c) {
         c.b.StopListening();
         TestChanges object(kMsgTrackChanged);
         int other = 0;
         c.broadcast->BroadcastGlobal(kMsgWaveDataLoaded, &c.file, nullptr);
         c.broadcast->BroadcastGlobal(kMsgFileImported, &c.file, nullptr);
         c.broadcast->BroadcastGlobal(kMsgFileImported, &other, nullptr);
         c.broadcast->BroadcastSChanges(kMsgTrackChanged, &c.doc1, &object);
         c.broadcast->BroadcastSChanges(kMsgTrackChanged, &c.doc2, &object);
         c.broadcast->BroadcastSChanges(kMsgDocumentChanged, &c.doc2, &object);
         c.broadcast->IgnoreNewMessages(true);
         c.broadcast->DeleteGlobal(kMsgFileImported, &other, nullptr);
         c.broadcast->IgnoreNewMessages(false);
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 6u);
         c.broadcast->DeleteGlobal(kMsgFileImported, &other, nullptr);
         c.broadcast->DeleteSChanges(kMsgTrackChanged, nullptr, &object);
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 3u);
         c.broadcast->DeleteMsgsHavingParam1(&c.file);
         c.broadcast->BroadcastAllWaiting();
     },
     {"A6@d2"}},
    {"an object that dies takes its queued messages with it",
     [](BroadcastCase& c) {
         c.b.StopListening();
         auto object = std::make_unique<TestChanges>(kMsgTrackChanged);
         object->Changed(0x1, true);
         c.broadcast->BroadcastSChanges(kMsgTrackChanged, &c.doc1, object.get());
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 2u);
         object.reset();
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 0u);
         c.broadcast->BroadcastGlobal(kMsgCartChanged, nullptr, nullptr);
         c.broadcast->BroadcastAllWaiting();
     },
     {"A34"}},
    {"a listener may destroy the object whose change message it receives",
     [](BroadcastCase& c) {
         auto* object = new TestChanges(kMsgTrackChanged);
         c.a.onMessage = [&object](int32_t m) {
             if (m == kMsgTrackChanged) {
                 delete object;
                 object = nullptr;
             }
             return true;
         };
         object->Changed(0x1, true);
         c.broadcast->BroadcastAllWaiting();
         EXPECT_EQ(object, nullptr);
     },
     {"A5=80000001", "B5=80000001"}},
    {"a change made during a tick goes out in the same tick",
     [](BroadcastCase& c) {
         c.b.StopListening();
         TestChanges second(kMsgDocumentChanged);
         TestChanges first(kMsgTrackChanged);
         first.onHandleChange = [&second] { second.Changed(0x10, true); };
         first.Changed(0x1, true);
         EXPECT_TRUE(c.broadcast->BroadcastAllWaiting());
         EXPECT_EQ(c.broadcast->NumStoredMessages(), 0u);
     },
     {"A5=80000001", "A6=80000010"}},
};

class BroadcastEdgeCaseTest : public BroadcastTest {};

TEST_F(BroadcastEdgeCaseTest, EveryCase)
{
    for (const EdgeCase& edge : kEdgeCases) {
        SCOPED_TRACE(edge.name);
        {
            BroadcastCase c;
            edge.run(c);
            EXPECT_EQ(c.log, edge.expected);
        }
        SBroadcast::Destroy();
    }
}

TEST(BroadcastMessageTest, DeferrableMessagesFollowTheTable)
{
    const std::vector<int32_t> immediate{4, 9, 10, 11, 19, 20, 21, 22, 23, 24, 25, 29, 32, 38, 39, 40};
    for (int32_t m = -1; m <= 60; ++m) {
        const bool expected = std::find(immediate.begin(), immediate.end(), m) == immediate.end();
        EXPECT_EQ(SBroadcast::DeferrableMessage(m), expected) << m;
    }
}

TEST_F(BroadcastTest, ChangeRecordsAreOrderedByTheirObjectsFlags)
{
    std::vector<std::string> log;
    RecordingListener listener("A", log);
    TestChanges high(kMsgNone), low(kMsgNone);
    std::vector<int> events;
    high.onHandleChange = [&events] { events.push_back(2); };
    low.onHandleChange = [&events] { events.push_back(1); };
    high.Changed(0x40, true);
    low.Changed(0x01, true);
    B()->BroadcastGlobal(kMsgDocumentOpened, nullptr, nullptr);
    B()->BroadcastAllWaiting();
    EXPECT_EQ(events, (std::vector<int>{1, 2}));
    // Change records with an object never reach listeners.
    EXPECT_EQ(log, (std::vector<std::string>{"A2"}));
}

TEST_F(BroadcastTest, HandleChangeNowRunsTheQueuedChangeAtOnce)
{
    std::vector<std::string> log;
    RecordingListener listener("A", log);
    TestChanges object(kMsgTrackChanged);
    object.Changed(0x2, true);
    object.HandleChangeNow();
    // The change record is gone; the change message itself is queued.
    EXPECT_EQ(object.m_ChangeEvents, 1);
    EXPECT_EQ(B()->NumStoredMessages(), 1u);
    B()->BroadcastAllWaiting();
    EXPECT_EQ(object.m_ChangeEvents, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A5=80000002"}));
}

TEST_F(BroadcastTest, ObjectsWithChangesDisabledNeverRecordOrBroadcast)
{
    TestChanges object(kMsgTrackChanged, true);
    object.Changed(0x1, false);
    object.Changed(0x1, true);
    EXPECT_FALSE(object.IsChanged());
    EXPECT_EQ(B()->NumStoredMessages(), 0u);
    EXPECT_FALSE(object.CacheOriginalRangeOnce(SRangeTime(STime(1.0), STime(2.0))));
}

TEST_F(BroadcastTest, PriorRangeIsKeptUntilTheChangeMessageAndWidened)
{
    TestChanges object(kMsgTrackChanged);
    const SRangeTime* seen = nullptr;
    SRangeTime seenRange;
    std::vector<std::string> log;
    RecordingListener listener("A", log);
    listener.onMessage = [&](int32_t) {
        seen = object.GetOriginalRange();
        if (seen)
            seenRange = *seen;
        return true;
    };
    EXPECT_TRUE(object.CacheOriginalRangeOnce(SRangeTime(STime(2.0), STime(3.0))));
    EXPECT_FALSE(object.CacheOriginalRangeOnce(SRangeTime(STime(0.0), STime(9.0))));
    object.CacheRange(SRangeTime(STime(1.0), STime(2.5)));
    object.CacheRange(SRangeTime(STime(2.5), STime(4.0)));
    object.Changed(0x1, true);
    B()->BroadcastAllWaiting();
    // The listeners saw the widened range; afterwards it is gone.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seenRange.GetStart(), STime(1.0));
    EXPECT_EQ(seenRange.GetEnd(), STime(4.0));
    EXPECT_FALSE(object.HasOriginalRange());
}

TEST_F(BroadcastTest, DestroyDropsTheQueueAndAListenerOutlivingItIsHarmless)
{
    std::vector<std::string> log;
    auto listener = std::make_unique<RecordingListener>("A", log);
    B()->BroadcastGlobal(kMsgCartChanged, nullptr, nullptr);
    SBroadcast::Destroy();
    EXPECT_FALSE(SBroadcast::IsInstance());
    listener.reset(); // unregisters from a new, empty broadcaster
    EXPECT_EQ(B()->NumStoredMessages(), 0u);
    EXPECT_EQ(B()->NumListeners(), 0u);
    EXPECT_TRUE(log.empty());
}

} // namespace
