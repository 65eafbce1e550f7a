/*
 * Checks how a broadcast message with untyped parameters becomes a call of a typed handler, and
 * how the handler's return value controls the rest of the delivery. `TypedListener` turns the
 * calls it handles into lines of text, and a counting listener created after it shows whether the
 * message went on. The main test sends a table of messages and compares the text for each row. A
 * message without a typed handler must add no text and still reach the second listener.
 */
#include "BroadcastTestSupport.h"
#include "SRangeTime.h"
#include "SString.h"
#include "STempestoShowStruct.h"

#include <gtest/gtest.h>

namespace {

// Records which typed handler each message reached, with its arguments.
class TypedListener : public SProjectMessageListener {
public:
    std::vector<std::string> calls;

protected:
    bool OnLibrariesChanged(const SBitFlags& flags) override
    {
        return Add("Libraries " + std::to_string(flags.GetFlags()));
    }
    bool OnPlayStateChanged() override { return Add("PlayState"); }
    bool OnStatusMessage(const SString& text) override { return Add("Status " + text.ToUTF8()); }
    bool OnInsertCue(SCueInfo*, const SRangeTime& range) override
    {
        return Add("InsertCue " + std::to_string(range.GetEnd().GetDoubleValue()));
    }
    bool OnShowInTempesto(const STempestoShowStruct& show) override
    {
        return Add("Show " + std::to_string(show.m_Kind) + " " + std::to_string(show.m_CueID));
    }
    bool OnDisplayingModelessBox(uint32_t shown) override { return Add("Modeless " + std::to_string(shown)); }
    bool OnPlayheadPosChanged(SProjectController* c, const STime& t) override
    {
        return Add("PlayheadPos " + Who(c) + " " + std::to_string(t.GetDoubleValue()));
    }
    bool OnDocumentChanged(SProjectController* c, const SBitFlags& flags) override
    {
        return Add("DocChanged " + Who(c) + " " + std::to_string(flags.GetFlags()));
    }
    bool OnTrackChanged(SProjectController* c, SSeqTrackBase* track, SBitFlags& flags) override
    {
        return Add("TrackChanged " + Who(c) + " " + (track ? track->GetName().ToUTF8() : "null") + " " +
                   std::to_string(flags.GetFlags()));
    }
    bool OnSequencePlaybackAction(SProjectController* c, eSequencePlaybackAction action, const STime& t) override
    {
        return Add("Playback " + Who(c) + " " + std::to_string(action) + " " + std::to_string(t.GetDoubleValue()));
    }
    bool OnSoundtrackVolumeChanged(SProjectController*, const float volume) override
    {
        return Add("Volume " + std::to_string(volume));
    }
    // Sets its bit in the caller's variable instead of replacing the value: 0x1 from the test
    // becomes 0x5.
    bool OnIsSoundFileUsed(SProjectController* c, SSoundFile*, uint32_t* usage) override
    {
        *usage |= 0x4;
        return Add("IsUsed " + Who(c));
    }
    bool OnReinitSoundEngine(SProjectController* c) override { return Add("Reinit " + Who(c)); }
    bool OnShowWaveData() override { return Add("ShowWave"); }
    // The one handler here that returns false, and it logs nothing; the end of the main test uses
    // it to cut a delivery short.
    bool OnCartChanged() override { return false; }

private:
    // Returns true so that a handler can log and let the delivery go on in one statement.
    bool Add(const std::string& call)
    {
        calls.push_back(call);
        return true;
    }
    // The tests pass a `TestMessageId` where a project controller is expected, so the pointer must
    // not be used as a controller. The dynamic cast gets back to the name, or gives "?" for an id
    // of another type.
    static std::string Who(SProjectController* c)
    {
        if (c == nullptr)
            return "none";
        // The controller is the message id (its first base).
        auto* id = dynamic_cast<TestMessageId*>(reinterpret_cast<SMessageId*>(c));
        return id ? id->Name() : "?";
    }
};

// A second listener after the first, to see whether a delivery went on.
class CountingListener : public SMessageListener {
public:
    int count = 0;

protected:
    bool OnMessage(int32_t, SMessageId*, void*, void*) override
    {
        ++count;
        return true;
    }
};

class MessageListenerTest : public BroadcastTest {};

TEST_F(MessageListenerTest, MessagesReachTheirTypedHandlers)
{
    // Delivery follows the order in which the listeners are created, so `typed` has to stand
    // before `after`; the last check relies on it.
    TypedListener typed;
    CountingListener after;
    TestMessageId doc("doc");
    SString text(u"ready");
    SRangeTime range(STime(1.0), STime(7.5));
    STempestoShowStruct show;
    show.m_Kind = 1;
    show.m_CueID = 4711;
    STime time(2.5);
    float volume = 1.5f;
    TestTrack track;
    track.SetName(SString(u"Strings"));
    uint32_t usage = 0x1;
    // Change messages go out with their object's flags in place of param2.
    TestChanges libraries(kMsgLibrariesChanged);
    // The expected numbers hold these flags plus the top bit: 0x1800000 with 0x80000000 gives
    // 2172649472, and 0x400000 with it gives 2151677952.
    libraries.Changed(0x1800000, true);
    TestChanges project(kMsgDocumentChanged);
    project.Changed(0x400000, true);

    struct Row {
        int32_t message;
        SMessageId* id;
        void* p1;
        void* p2;
        std::string call; // empty: no handler
    };
    // A `void*` carries no type, so objects are cast to `SChanges*` first: the receiver must get
    // the address of that base, which can differ from the object's own. Small numbers travel in
    // the pointer itself, as in "Modeless 1". A volume message without a value arrives as 1.0. The
    // last three rows have no typed handler.
    const std::vector<Row> rows{
        {kMsgLibrariesChanged, nullptr, static_cast<SChanges*>(&libraries), nullptr, "Libraries 2172649472"},
        {kMsgPlayStateChanged, nullptr, nullptr, nullptr, "PlayState"},
        {kMsgStatusMessage, nullptr, &text, nullptr, "Status ready"},
        {kMsgInsertCue, nullptr, nullptr, &range, "InsertCue 7.500000"},
        {kMsgShowInTempesto, nullptr, &show, nullptr, "Show 1 4711"},
        {kMsgDisplayingModelessBox, nullptr, reinterpret_cast<void*>(uintptr_t{1}), nullptr, "Modeless 1"},
        {kMsgPlayheadPosChanged, &doc, &time, nullptr, "PlayheadPos doc 2.500000"},
        {kMsgDocumentChanged, &doc, static_cast<SChanges*>(&project), nullptr, "DocChanged doc 2151677952"},
        {kMsgTrackChanged, &doc, static_cast<SChanges*>(&track), nullptr, "TrackChanged doc Strings 2147549184"},
        {kMsgSequencePlaybackAction, &doc, reinterpret_cast<void*>(uintptr_t{1}), &time, "Playback doc 1 2.500000"},
        {kMsgSoundtrackVolumeChanged, &doc, &volume, nullptr, "Volume 1.500000"},
        {kMsgSoundtrackVolumeChanged, &doc, nullptr, nullptr, "Volume 1.000000"},
        {kMsgIsSoundFileUsed, nullptr, nullptr, &usage, "IsUsed none"},
        {kMsgReinitSoundEngine, nullptr, nullptr, nullptr, "Reinit none"},
        {kMsgShowWaveData, &doc, nullptr, nullptr, "ShowWave"},
        {26, nullptr, nullptr, nullptr, ""},
        {48, nullptr, nullptr, nullptr, ""},
        {-3, nullptr, nullptr, nullptr, ""},
    };
    for (const Row& row : rows) {
        // Adds the message number to a failure report, since all rows share the same checks.
        SCOPED_TRACE(row.message);
        typed.calls.clear();
        after.count = 0;
        // Delivered directly (immediately), so that the parameters reach the
        // handlers as posted.
        SBroadcast::Get()->Broadcast(row.message, false, row.id, row.p1, row.p2);
        if (row.call.empty())
            EXPECT_TRUE(typed.calls.empty());
        else
            EXPECT_EQ(typed.calls, std::vector<std::string>{row.call});
        // Every handler above lets the delivery go on.
        EXPECT_EQ(after.count, 1);
    }
    // Each receiver adds its usage bits to the value it was given.
    EXPECT_EQ(usage, 0x5u);

    // A handler that returns false ends the delivery.
    after.count = 0;
    // `typed` ends this delivery, so the count stays at the 0 set above; the loop had left it at
    // 1.
    SBroadcast::Get()->BroadcastGlobal(kMsgCartChanged, false, nullptr, nullptr);
    EXPECT_EQ(after.count, 0);
}

TEST_F(MessageListenerTest, ACopyKeepsTheListeningFlagAndIsNotRegistered)
{
    CountingListener original;
    original.StopListening();
    CountingListener copy(original);
    EXPECT_FALSE(copy.IsListening());
    // The original stays registered although it has stopped listening; the copy adds no second
    // entry.
    EXPECT_EQ(SBroadcast::Get()->NumListeners(), 1u);
}

} // namespace
