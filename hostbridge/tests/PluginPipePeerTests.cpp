// The program's end of the plug-in pipe against plugin_host_peer, a host
// plug-in in a process of its own: the init exchange of both record kinds
// (with a Vegas project's markers and a Premiere legacy request), the
// server's answer to each request type, answers sent a byte at a time, a host
// that is killed, and a host that is not there.
#include "PipeTestSupport.h"
#include "SPipeLegacyData.h"
#include "SPipeMessage.h"
#include "SPipeMessageTwo.h"
#include "SString.h"
#include "TestSupport.h"
#include "WPipeController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tf::test {
namespace {

// Drives a WPipeController client against a PluginHostPeer process and compares what each end saw.
// The peer's command line sets the answer it will give, the client sends a record with
// SendRequest, and the answer is then read back with GetReceivedMsg or GetReceivedMsgTwo,
// depending on the kind of pipe. The peer's printed lines show what arrived at the host. Both ends
// meet through the XDG_RUNTIME_DIR that the fixture points at a temporary folder, so a peer must
// have reported Ready before the client is expected to connect.
class PluginPipePeerTest : public ::testing::Test {
protected:
    // The next line the peer prints that starts with prefix (others are skipped); empty when none came.
    static std::string PeerLineStarting(PluginHostPeer& peer, const std::string& prefix)
    {
        // The 5000 ms limit applies to each line, not to the whole search. Skipped lines are
        // consumed, so a caller that needs several lines has to ask for them in the order they are
        // printed.
        for (std::string line = peer.ReadLine(5000); !line.empty(); line = peer.ReadLine(5000))
            if (line.rfind(prefix, 0) == 0)
                return line;
        // An empty result matches no expected text, so a silent peer shows up as a failed
        // comparison in the caller.
        return {};
    }
    // Converting to UTF-8 lets the UTF-16 record strings be compared with the same byte strings
    // that were passed on the peer's command line.
    static std::string Utf8(const char16_t* text) { return SString(text).ToUTF8(); }

    // Must stay declared before m_Env, whose initializer reads this path. Destruction runs in
    // reverse, so the variable's guard goes before the folder it names.
    ScopedTempDir m_Runtime;
    ScopedEnv m_Env{"XDG_RUNTIME_DIR", m_Runtime.path().string()};
};

TEST_F(PluginPipePeerTest, TheInitExchangeOfEachRecordKind)
{
    // The name holds a space, a two-byte UTF-8 letter and quotation marks, to show that it
    // survives the command line and the conversion to UTF-16 and back. The space after \xbc also
    // ends the hex escape, which would otherwise take in a following hex digit.
    const std::string project = "/home/me/Projects/Trailer \xc3\xbc \"cut\".seq";
    {
        PluginHostPeer peer({"--type", "2", "--host", "2", "--string1", project});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        // Declared after the peer, so at the end of the block the client is destroyed first, while
        // its host is still there. Both are gone before the next block starts a host.
        WPipeController client(eControlClient, ePipeMsgOne);
        ASSERT_TRUE(client.WaitToConnect(5000));
        ASSERT_TRUE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
        const SPipeMessage init = client.GetReceivedMsg();
        EXPECT_EQ(init.GetType(), eMsgOpenFile);
        EXPECT_EQ(init.GetHost(), eHostPremierePro);
        EXPECT_EQ(init.GetSize(), 1848);
        EXPECT_EQ(Utf8(init.GetMessageString(eMsgStr1)), project);
        // What the host got: the init request as the program builds it.
        EXPECT_EQ(PeerLineStarting(peer, "record"),
                  "record type=1 host=0 version=1 size=1848 s0=\"Default\" s1=\"Default\" s2=\"Default\" "
                  "channels=0 bits=0 rate=0 frames=0");
    }
    {
        // A legacy request from After Effects, its bytes from a file.
        std::vector<uint8_t> legacy(SPipeMessage::kLegacySize, 0);
        const uint32_t tag = 2;
        const float seconds = 30.5f;
        // Copied with memcpy because offset 18 is not a multiple of four, so the field cannot be
        // written through an aligned uint32_t pointer. The tag fills bytes 18 to 21 and the
        // seconds fill bytes 24 to 27; the rest stays zero.
        std::memcpy(legacy.data() + 18, &tag, 4);
        std::memcpy(legacy.data() + 24, &seconds, 4);
        // The file has to exist before the peer starts, since the peer is given only its path.
        WriteFileBytes(m_Runtime / "legacy.bin", std::string(legacy.begin(), legacy.end()));
        PluginHostPeer peer({"--type", "3", "--host", "3", "--legacy", (m_Runtime / "legacy.bin").string()});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        WPipeController client(eControlClient, ePipeMsgOne);
        ASSERT_TRUE(client.WaitToConnect(5000));
        ASSERT_TRUE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
        const SPipeMessage init = client.GetReceivedMsg();
        EXPECT_EQ(init.GetType(), eMsgLegacy);
        EXPECT_EQ(init.GetHost(), eHostAfterEffects);
        SPipeLegacyData data;
        ASSERT_TRUE(SPipeLegacyData::Read(init.GetLegacyData(), SPipeMessage::kLegacySize, data));
        EXPECT_TRUE(data.length.present);
        // An exact comparison works because 30.5 has an exact float representation.
        EXPECT_EQ(data.length.seconds, 30.5f);
    }
    {
        PluginHostPeer peer({"--kind", "1", "--type", "1", "--host", "4", "--string1", "/home/me/Documents", "--length",
                             "92.5", "--fps", "29.97", "--marker", "1.5:Hit", "--marker", "60:Music \xc3\xa9 Out"});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        WPipeController client(eControlClient, ePipeMsgTwo);
        ASSERT_TRUE(client.WaitToConnect(5000));
        ASSERT_TRUE(client.SendRequest(SPipeMessageTwo(1, eMsgInit, u"Default", u"Default")));
        const SPipeMessageTwo init = client.GetReceivedMsgTwo();
        EXPECT_EQ(init.GetType(), eMsgInit);
        EXPECT_EQ(init.GetHost(), eHostVegas);
        EXPECT_EQ(init.GetSize(), 23480);
        EXPECT_EQ(Utf8(init.GetMessageString(eMsgStr1)), "/home/me/Documents");
        EXPECT_EQ(init.GetLength(), 92.5);
        // Unlike 92.5, 29.97 has no exact binary form. Equality holds only if the value stays a
        // double all the way; a pass through float would change it.
        EXPECT_EQ(init.GetFrameRate(), 29.97);
        ASSERT_EQ(init.GetMarkerCount(), 2);
        // GetMarker returns the name and writes the marker's time here, so each time is checked
        // before the next call overwrites it.
        double time = 0;
        EXPECT_EQ(Utf8(init.GetMarker(0, time)), "Hit");
        EXPECT_EQ(time, 1.5);
        EXPECT_EQ(Utf8(init.GetMarker(1, time)), "Music \xc3\xa9 Out");
        EXPECT_EQ(time, 60.0);
        EXPECT_EQ(PeerLineStarting(peer, "record"),
                  "record type=1 host=0 version=1 size=23480 s0=\"Default\" s1=\"Default\" length=0 fps=0 markers=0");
    }
}

TEST_F(PluginPipePeerTest, TheHostAnswersEachRequestByItsType)
{
    struct Case {
        eMsgType type;
        bool answered;
        const char* line; // what the host prints after the record, if anything
    };
    // The cases share one connection and run in this order. eMsgNone directly follows the answered
    // eMsgFinal, so an answer left over from the earlier case would be noticed there.
    const Case cases[] = {
        {eMsgInfo, true, nullptr},     {eMsgFinal, true, nullptr},     {eMsgNone, false, nullptr},
        {eMsgNotify, false, "notify"}, {eMsgOpenFile, false, nullptr}, {eMsgType(7), false, nullptr},
    };
    for (ePipeMsgType kind : {ePipeMsgOne, ePipeMsgTwo}) {
        PluginHostPeer peer({"--kind", kind == ePipeMsgOne ? "0" : "1"});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        WPipeController client(eControlClient, kind);
        ASSERT_TRUE(client.WaitToConnect(5000));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " type " << c.type);
            // Unanswered requests fail after this long rather than the 3 s of the program.
            client.SetAnswerTimeout(c.answered ? WPipeController::kAnswerTimeoutMs : 300);
            bool answered = false;
            if (kind == ePipeMsgOne) {
                SPipeMessage request(1, c.type, u"Default", u"/out/cue.wav", u"Default");
                request.SetNumChannels(2);
                answered = client.SendRequest(request);
            } else {
                answered = client.SendRequest(SPipeMessageTwo(1, c.type, u"Default", u"/out/cue.wav"));
            }
            EXPECT_EQ(answered, c.answered);
            const std::string record = PeerLineStarting(peer, "record");
            // Searching with rfind from position 0 tests for a prefix. The space at the end closes
            // the version number, so "version=10" would not match.
            EXPECT_EQ(record.rfind("record type=" + std::to_string(c.type) + " host=0 version=1 ", 0), 0u) << record;
            EXPECT_NE(record.find("s1=\"/out/cue.wav\""), std::string::npos) << record;
            if (c.line != nullptr) {
                // Read directly rather than through PeerLineStarting, so the line has to come
                // immediately after the record and match in full.
                EXPECT_EQ(peer.ReadLine(5000), c.line);
            }

            if (kind == ePipeMsgOne) {
                const SPipeMessage got = client.GetReceivedMsg();
                // Unanswered: a type-0 record, never the previous answer.
                EXPECT_EQ(got.GetType(), c.answered ? eMsgInfo : eMsgNone);
                // An unanswered request still leaves "Default" in the strings, not empty text;
                // only the final message's answer differs.
                EXPECT_EQ(Utf8(got.GetMessageString(eMsgStr2)),
                          c.type == eMsgFinal ? "Final message received" : "Default");
                EXPECT_EQ(Utf8(got.GetMessageString(eMsgStr1)), "Default");
            } else {
                const SPipeMessageTwo got = client.GetReceivedMsgTwo();
                EXPECT_EQ(got.GetType(), c.answered ? eMsgInfo : eMsgNone);
                // The Vegas record has no string 2: the final answer is the plain one.
                if (c.answered) {
                    // Comparing all kSize bytes also covers fields that have no expectation of
                    // their own, such as markers and lengths.
                    EXPECT_EQ(std::memcmp(got.GetBytes(),
                                          SPipeMessageTwo(1, eMsgInfo, u"Default", u"Default").GetBytes(),
                                          SPipeMessageTwo::kSize),
                              0);
                }
            }
        }
    }
}

TEST_F(PluginPipePeerTest, AnswersSentAByteAtATimeArriveWhole)
{
    for (ePipeMsgType kind : {ePipeMsgOne, ePipeMsgTwo}) {
        SCOPED_TRACE(kind);
        // Both kinds get the same arguments, and each branch below checks the fields its own
        // record has.
        PluginHostPeer peer({"--kind", kind == ePipeMsgOne ? "0" : "1", "--trickle", "--type", "2", "--host", "1",
                             "--string1", "/home/me/a.seq", "--marker", "2.25:End"});
        ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
        WPipeController client(eControlClient, kind);
        ASSERT_TRUE(client.WaitToConnect(5000));
        if (kind == ePipeMsgOne) {
            ASSERT_TRUE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
            const SPipeMessage got = client.GetReceivedMsg();
            EXPECT_EQ(got.GetType(), eMsgOpenFile);
            EXPECT_EQ(got.GetHost(), eHostPremiereElements);
            EXPECT_EQ(Utf8(got.GetMessageString(eMsgStr1)), "/home/me/a.seq");
            EXPECT_EQ(got.GetSize(), 1848);
        } else {
            ASSERT_TRUE(client.SendRequest(SPipeMessageTwo(1, eMsgInit, u"Default", u"Default")));
            const SPipeMessageTwo got = client.GetReceivedMsgTwo();
            EXPECT_EQ(Utf8(got.GetMessageString(eMsgStr1)), "/home/me/a.seq");
            double time = 0;
            // Asserted, not just expected, so that marker 0 is read only when it exists.
            ASSERT_EQ(got.GetMarkerCount(), 1);
            EXPECT_EQ(Utf8(got.GetMarker(0, time)), "End");
            EXPECT_EQ(time, 2.25);
        }
    }
}

TEST_F(PluginPipePeerTest, AKilledHostGivesOneDisconnect)
{
    PluginHostPeer peer({});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    WPipeController client(eControlClient, ePipeMsgOne);
    PipeDisconnects disconnects;
    // Attached before connecting, so no disconnect can happen unobserved.
    disconnects.Attach(client);
    ASSERT_TRUE(client.WaitToConnect(5000));
    // A completed exchange proves that the connection was in use before the host is killed.
    ASSERT_TRUE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));

    // SIGKILL cannot be caught, so the peer gets no chance to say goodbye or remove its name.
    peer.Stop(SIGKILL);
    ASSERT_TRUE(disconnects.WaitFor(1));
    EXPECT_TRUE(disconnects.AllNull());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.SendRequest(SPipeMessage(1, eMsgInfo, u"Default", u"Default", u"Default")));
    // The client keeps trying the name the dead host left (three tries and
    // more in this time): no further callback.
    EXPECT_FALSE(disconnects.WaitFor(2, 350));
    // WaitFor(2, 350) is expected to run out, and the count then confirms that the one callback is
    // still the only one.
    EXPECT_EQ(disconnects.Count(), 1);
    EXPECT_FALSE(client.IsConnected());

    // A new host at the same name is found again.
    PluginHostPeer again({});
    ASSERT_TRUE(again.Ready()) << again.ReadyLine();
    // The same client object connects again, without being recreated after the disconnect.
    EXPECT_TRUE(client.WaitToConnect(5000));
    EXPECT_TRUE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
}

TEST_F(PluginPipePeerTest, NoHostMeansNoConnection)
{
    WPipeController client(eControlClient, ePipeMsgOne);
    // steady_clock never goes backwards, so a change of the system time cannot distort the
    // measured wait. The check allows 10 ms less than the 3000 ms requested.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.WaitToConnect(3000));
    // It waited the whole time it was given.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2990));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.SendRequest(SPipeMessage(1, eMsgInit, u"Default", u"Default", u"Default")));
}

} // namespace
} // namespace tf::test
