// The Studio pipe: its records byte for byte, the readers' refusals, the
// plug-in's reply parsers, and whole exchanges between the plug-in's server
// end (CExtMusicGenPipe) and the program's client end (SCommunication) in
// the test's own runtime folder.
#include "ExtMusicGenWire.h"
#include "PluginManagerTestSupport.h"
#include "StudioPipeTestSupport.h"
#include "TestSupport.h"
#include "WLocalSocket.h"
#include "WRuntimeFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>

namespace tf::test {
namespace {

// Each value is cut to its low eight bits, so a list shows the true bytes only while its values
// stay within 0 to 255. Letters and numbers can be mixed in one list.
std::vector<uint8_t> StudioBytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(uint8_t(value));
    return bytes;
}

// Both counts are UTF-16 units, so each costs two bytes on the wire. An encoded render request is
// 41 fixed bytes plus both texts: (10, 3) gives 41 + 20 + 6 = 67, and (2220, 15) gives 41 + 4440 +
// 30 = 4511.
SExtMusicGenRequest StudioRenderRequest(size_t projectChars, size_t dirChars)
{
    SExtMusicGenRequest request = StudioRequest(kActionRender);
    request.flag = 1;
    // The top bit is set so that a change of sign or width on the way shows up; read as a signed
    // 32-bit number this is -16.
    request.threadId = 0xFFFFFFF0u;
    request.duration = 12.5;
    // The pattern mixes ASCII units with one above 0x7F and one above 0xFF, so text that is
    // narrowed or has its bytes swapped does not compare equal.
    for (size_t i = 0; i < projectChars; ++i)
        request.projectData.push_back(char16_t(u"Ü€x<"[i % 4]));
    for (size_t i = 0; i < dirChars; ++i)
        request.dirPath.push_back(char16_t(u"/é"[i % 2]));
    return request;
}

// --- Records -----------------------------------------------------------------

TEST(StudioWireTest, RequestsAndRepliesHaveTheirGoldenBytes)
{
    // A result request: the header and four zero bytes.
    SExtMusicGenRequest result = StudioRequest(kActionGetResult);
    // This is the single byte at offset 12, right after the four-byte type at offset 8. It is 1
    // here and 0 in the folder request below.
    result.isUI = 1;
    EXPECT_EQ(SExtMusicGenWire::EncodeRequest(result),
              StudioBytes({21, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));

    SExtMusicGenRequest folder = StudioRequest(kActionSetDirPath);
    // Four characters give a byte length of 8 at offset 17. The four zero bytes after the text are
    // not counted in that length but do count in the total: 17 + 4 + 8 + 4 = 33.
    folder.dirPath = u"/tmp";
    EXPECT_EQ(SExtMusicGenWire::EncodeRequest(folder),
              StudioBytes({33, 0, 0, 0, 1,   0, 0,   0, 13,  0, 0,   0, 0, 1, 0, 0, 0,
                           8,  0, 0, 0, '/', 0, 't', 0, 'm', 0, 'p', 0, 0, 0, 0, 0}));

    const std::vector<uint8_t> render = SExtMusicGenWire::EncodeRequest(StudioRenderRequest(10, 3));
    // The offsets below follow from the layout: thread id at 21, duration at 25, L1 at 33, project
    // text from 37 to 57, L2 at 57 and folder text from 61 to 67. The malformed cases further down
    // patch the same offsets.
    ASSERT_EQ(render.size(), 67u);
    EXPECT_EQ(SExtMusicGenWire::GetU32(render.data()), 67u);
    EXPECT_EQ(SExtMusicGenWire::GetU32(render.data() + 21), 0xFFFFFFF0u);
    EXPECT_EQ(SExtMusicGenWire::GetDouble(render.data() + 25), 12.5);
    EXPECT_EQ(SExtMusicGenWire::GetU32(render.data() + 33), 20u);
    EXPECT_EQ(SExtMusicGenWire::GetU32(render.data() + 57), 6u);
    // "Ü" as UTF-16LE right after L1, and the last unit of the folder text at the end.
    EXPECT_EQ(render[37], 0xDC);
    EXPECT_EQ(render[38], 0x00);
    // The folder text is "/é/", so its third unit starts at 61 + 4 = 65 and its low byte is that
    // of the slash.
    EXPECT_EQ(render[65], 0x2F);

    SExtMusicGenRequest duration = StudioRequest(kActionSetDuration);
    duration.duration = 45.0;
    const std::vector<uint8_t> durationBytes = SExtMusicGenWire::EncodeRequest(duration);
    // A 17-byte header, four bytes and an eight-byte double make 29. The double 45.0 is
    // 0x4046800000000000, stored low byte first, so its three nonzero bytes come last.
    ASSERT_EQ(durationBytes.size(), 29u);
    EXPECT_EQ(StudioBytes({0, 0, 0, 0, 0, 0x80, 0x46, 0x40}),
              std::vector<uint8_t>(durationBytes.begin() + 21, durationBytes.end()));

    // A reply is a four-byte length, the text and as many zero bytes again as the text has: 4 + 4
    // + 4 = 12 for "OK", 4 + 1200 + 1200 = 2404 for 600 characters and 4 + 2046 + 2046 = 4096 for
    // 1,023.
    EXPECT_EQ(SExtMusicGenWire::EncodeReply(u"OK"), StudioBytes({4, 0, 0, 0, 'O', 0, 'K', 0, 0, 0, 0, 0}));
    EXPECT_EQ(SExtMusicGenWire::EncodeReply(std::u16string(600, u'a')).size(), 2404u);
    EXPECT_EQ(SExtMusicGenWire::EncodeReply(std::u16string(1023, u'a')).size(), 4096u);
    // No type outside the table is ever sent.
    EXPECT_TRUE(SExtMusicGenWire::EncodeRequest(StudioRequest(9)).empty());
}

// The sender fills every field whatever the type is, so the test shows both that a type's own
// fields survive and that the fields it does not carry come back empty or zero. A new request type
// needs its number in the list and its place in the conditions below.
TEST(StudioWireTest, EveryRequestTypeReadsBackWhatWasWritten)
{
    for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 11u, 12u, 13u, 20u, 21u, 22u}) {
        SCOPED_TRACE(type);
        SExtMusicGenRequest sent = StudioRenderRequest(7, 5);
        sent.actionType = type;
        sent.isUI = 1;
        const std::vector<uint8_t> bytes = SExtMusicGenWire::EncodeRequest(sent);
        SExtMusicGenRequest read;
        ASSERT_EQ(SExtMusicGenWire::DecodeRequest(bytes.data(), bytes.size(), read), SExtMusicGenWire::kDecodeOK);
        EXPECT_EQ(read.actionType, type);
        EXPECT_EQ(read.isUI, 1);
        const bool carriesProject = type == kActionRender || type == kActionOpenProject;
        EXPECT_EQ(read.projectData, carriesProject ? sent.projectData : u"");
        EXPECT_EQ(read.dirPath, type == kActionRender || type == kActionSetDirPath ? sent.dirPath : u"");
        const bool carriesDuration = carriesProject || type == kActionSetDuration;
        EXPECT_EQ(read.duration, carriesDuration ? 12.5 : 0.0);
        const bool carriesThread = type == kActionRender || type == kActionGetRenderStatus || type == kActionRelease;
        EXPECT_EQ(read.threadId, carriesThread ? sent.threadId : 0u);
    }
}

// A refusal must leave the caller's request as it was, so each case decodes into one that already
// holds text. An unknown type is the exception: its number is stored.
TEST(StudioWireTest, MalformedRequestsAreRefusedWhole)
{
    const std::vector<uint8_t> render = SExtMusicGenWire::EncodeRequest(StudioRenderRequest(10, 3));
    const std::vector<uint8_t> open = [] {
        SExtMusicGenRequest request = StudioRequest(kActionOpenProject);
        request.projectData = u"abc";
        return SExtMusicGenWire::EncodeRequest(request);
    }();
    // Takes the bytes by value and returns the changed copy, so the shared records stay intact
    // from one case to the next.
    const auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        SExtMusicGenWire::PutU32(bytes.data() + at, value);
        return bytes;
    };
    std::vector<uint8_t> unknown = SExtMusicGenWire::EncodeRequest(StudioRequest(kActionGetResult));
    // Offset 8 is the low byte of the type. Only the type is changed, so the lengths still hold
    // and the decoder gets as far as judging the type.
    unknown[8] = 9;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        SExtMusicGenWire::eDecode expected;
    };
    // Each case breaks one rule. For L2, whose text is 6 bytes long, 5 is odd, 8 runs past the
    // end, and 4 fits but leaves two bytes over, which counts as a wrong length and not as bad
    // text. The L1 value 0xFFFFFFFE is even, so it passes the parity rule, and adding it to an
    // offset in 32 bits would wrap round to a small number.
    const Case cases[] = {
        {"empty", {}, SExtMusicGenWire::kDecodeShort},
        {"under the header", std::vector<uint8_t>(render.begin(), render.begin() + 20), SExtMusicGenWire::kDecodeShort},
        {"totalLength under a request", patched(render, 0, 20), SExtMusicGenWire::kDecodeShort},
        {"totalLength over the cap", patched(render, 0, SExtMusicGenWire::kMaxMessage + 1),
         SExtMusicGenWire::kDecodeTooLarge},
        {"totalLength not the size", patched(render, 0, 66), SExtMusicGenWire::kDecodeBadLength},
        {"L1 odd", patched(render, 33, 19), SExtMusicGenWire::kDecodeBadText},
        {"L1 past the end", patched(render, 33, 0xFFFFFFFEu), SExtMusicGenWire::kDecodeBadText},
        {"L2 odd", patched(render, 57, 5), SExtMusicGenWire::kDecodeBadText},
        {"L2 past the end", patched(render, 57, 8), SExtMusicGenWire::kDecodeBadText},
        {"L2 short of the end", patched(render, 57, 4), SExtMusicGenWire::kDecodeBadLength},
        {"open L1 past the end", patched(open, 29, 8), SExtMusicGenWire::kDecodeBadText},
        {"fixed type with a tail",
         [] {
             std::vector<uint8_t> bytes = SExtMusicGenWire::EncodeRequest(StudioRequest(kActionGetRenderStatus));
             // The total length is raised along with the size, so the two agree and only the rule
             // that this type has a fixed size of 21 bytes can refuse the record.
             bytes.resize(29, 0);
             SExtMusicGenWire::PutU32(bytes.data(), 29);
             return bytes;
         }(),
         SExtMusicGenWire::kDecodeBadLength},
        {"no request type", unknown, SExtMusicGenWire::kDecodeUnknownType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SExtMusicGenRequest read = StudioRequest(kActionConnect);
        read.projectData = u"kept";
        EXPECT_EQ(SExtMusicGenWire::DecodeRequest(c.bytes.data(), c.bytes.size(), read), c.expected);
        if (c.expected == SExtMusicGenWire::kDecodeUnknownType)
            EXPECT_EQ(read.actionType, 9u); // kept, so that it can be answered
        else
            EXPECT_EQ(read.projectData, u"kept");
    }
}

TEST(StudioWireTest, RepliesAreReadUpToTheirTextAndRefusedWhenMalformed)
{
    std::u16string text;
    const std::vector<uint8_t> reply = SExtMusicGenWire::EncodeReply(std::u16string(1023, u'€'));
    ASSERT_TRUE(SExtMusicGenWire::DecodeReply(reply.data(), reply.size(), text));
    EXPECT_EQ(text, std::u16string(1023, u'€'));
    // The zero bytes after the text are not needed to read it.
    ASSERT_TRUE(SExtMusicGenWire::DecodeReply(reply.data(), 4 + 2046, text));

    std::vector<uint8_t> odd = SExtMusicGenWire::EncodeReply(u"OK");
    // A length of 3 would end in the middle of a UTF-16 unit.
    odd[0] = 3;
    EXPECT_FALSE(SExtMusicGenWire::DecodeReply(odd.data(), odd.size(), text));
    // The text needs 4 + 2046 = 2050 bytes, so 2,049 is one byte short and the reply is refused
    // instead of being cut.
    EXPECT_FALSE(SExtMusicGenWire::DecodeReply(reply.data(), 2049, text));
    // Zero means that the length is not accepted: the cap itself is already too much once the
    // length field is added. An empty text is valid and still has its four-byte length, hence 4.
    EXPECT_EQ(SExtMusicGenWire::ReplyMessageLength(SExtMusicGenWire::kMaxMessage), 0u);
    EXPECT_EQ(SExtMusicGenWire::ReplyMessageLength(0), 4u);
}

// --- Reply parsers -------------------------------------------------------------

TEST(StudioWireTest, ResultRepliesAreParsedAsThePluginReadsThem)
{
    struct Case {
        std::u16string text;
        SExtMusicGenResult::eKind kind;
        bool save;
        bool cancel;
        int64_t samples;
        std::u16string name;
        std::u16string data;
    };
    // Fields are split at the bars, but the last one keeps its own bars, as in "1|2". After
    // "-save" one more field stands before the duration. Seconds become samples at 48,000 per
    // second: 12.5 gives 600000 and 45 gives 2160000. An empty duration counts as 0, and a text
    // that ends before its data field is malformed.
    const Case cases[] = {
        {u"OK||12.5|Cue|<xml a=\"1|2\"/>", SExtMusicGenResult::kResult, false, false, 600000, u"Cue",
         u"<xml a=\"1|2\"/>"},
        {u"OK|-save|done|45.000000|Näme|2|/w/p.seq", SExtMusicGenResult::kResult, true, false, 2160000, u"Näme",
         u"2|/w/p.seq"},
        {u"OK||||-Cancel", SExtMusicGenResult::kResult, false, true, 0, u"", u"-Cancel"},
        {u"Wait", SExtMusicGenResult::kWait, false, false, 0, u"", u""},
        {u"4", SExtMusicGenResult::kFailure, false, false, 0, u"", u""},
        {u"OK|a|b", SExtMusicGenResult::kMalformed, false, false, 0, u"", u""},
        {u"OK", SExtMusicGenResult::kMalformed, false, false, 0, u"", u""},
        {u"OK|-save|x|1", SExtMusicGenResult::kMalformed, false, false, 0, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SString(c.text).ToUTF8());
        const SExtMusicGenResult result = SExtMusicGenWire::ParseResult(c.text);
        EXPECT_EQ(result.kind, c.kind);
        // For the other kinds only the kind is checked; the remaining columns of those rows are
        // fillers.
        if (c.kind != SExtMusicGenResult::kResult)
            continue;
        EXPECT_EQ(result.isSave, c.save);
        EXPECT_EQ(result.cancelled, c.cancel);
        EXPECT_EQ(result.samples, c.samples);
        EXPECT_EQ(result.projectName, c.name);
        EXPECT_EQ(result.projectData, c.data);
    }
}

TEST(StudioWireTest, RenderStatusAndCodesAreParsedWithoutTheLocale)
{
    struct Case {
        std::u16string text;
        bool success;
        double percent;
        int code;
    };
    // A bare number is an error code and also shows up as the percent. With "ABORT|" the number
    // after the bar is the percent and the code stays 0, so success has to be read from its own
    // field.
    const Case cases[] = {
        {u"OK|37.00", true, 37, 0},       {u"OK|0.00", true, 0, 0}, {u"ABORT|", false, 0, 0},
        {u"ABORT|101.00", false, 101, 0}, {u"3", false, 3, 3},      {u"4", false, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SString(c.text).ToUTF8());
        const SExtMusicGenRenderStatus status = SExtMusicGenWire::ParseRenderStatus(c.text);
        EXPECT_EQ(status.success, c.success);
        EXPECT_EQ(status.percent, c.percent);
        EXPECT_EQ(status.errorCode, c.code);
    }
    // Text without a leading number gives 0, so a connection error cannot be told from code 0 by
    // this call alone. Numbers beyond the range of int stop at its limit.
    EXPECT_EQ(SExtMusicGenWire::LeadingInteger(u"Connecting error|2|"), 0);
    EXPECT_EQ(SExtMusicGenWire::LeadingInteger(u"-12x"), -12);
    EXPECT_EQ(SExtMusicGenWire::LeadingInteger(u"99999999999"), std::numeric_limits<int>::max());
    // The decimal sign is the point whatever the locale, so reading stops at the comma and gives
    // 12.
    EXPECT_EQ(SExtMusicGenWire::ParseNumber(u"12,5"), 12.0);
    // A duration too large for a sample count gives 0, where a plain conversion of the double to
    // an integer would be undefined.
    EXPECT_EQ(SExtMusicGenWire::SecondsToSamples(1e300), 0);
}

// --- Exchanges -------------------------------------------------------------------

class StudioPipeTest : public PluginManagerFixture {
protected:
    // The pipe has to be created and listening before a test connects its client. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        PluginManagerFixture::SetUp();
        m_Pipe.emplace();
        m_Pipe->SetTimeouts(1000, 2000);
        ASSERT_TRUE(m_Pipe->Create());
        ASSERT_TRUE(m_Pipe->Listen());
    }
    // The program's end reads one request and answers it with kind (as the manager's action type).
    bool Answer(long kind)
    {
        // Connects only if the test has not done so already. The handle is closed after the reply,
        // so the next call starts with a new connection, which is how one request per connection
        // is kept.
        if (!m_Client.IsConnected() && !ConnectStudioClient(m_Client))
            return false;
        if (!m_Client.ImportData())
            return false;
        // ExportData chooses its text by the manager's action type, so the type must be set before
        // it is called.
        SPluginManager::Get()->SetActionType(kind);
        const bool written = m_Client.ExportData();
        m_Client.ClosePipeHandle();
        return written;
    }

    CExtMusicGenPipe& Pipe() { return *m_Pipe; }

    // Optional, so that a test can destroy the plug-in's end and put another server in its place.
    std::optional<CExtMusicGenPipe> m_Pipe;
    SCommunication m_Client;
};

TEST_F(StudioPipeTest, ARequestCrossesWholeAndItsReplyComesBack)
{
    // About 4,500 bytes: more than one read of the plug-in's 2,048-byte chunks.
    const SExtMusicGenRequest sent = StudioRenderRequest(2220, 15);
    // The exchange blocks until it is answered or gives up, so it runs in the background and hands
    // back a future while the test thread plays the program.
    auto exchange = StartStudioExchange(Pipe(), sent);
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    ASSERT_TRUE(m_Client.ImportData());
    // The read size leaves out the four-byte length field: 4511 - 4 = 4507. The read pointer
    // starts after that field too, so the type at offset 8 of the record is found at 4.
    EXPECT_EQ(m_Client.GetReadSize(), 41u + 4440u + 30u - 4u);
    ASSERT_NE(m_Client.GetReadPtrData(), nullptr);
    EXPECT_EQ(SExtMusicGenWire::GetU32(m_Client.GetReadPtrData() + 4), uint32_t(kActionRender));

    SPluginManager* manager = SPluginManager::Get();
    SCommunication::CopyRequestToState(m_Client.GetRequest(), *manager);
    EXPECT_EQ(manager->GetPluginType(), kPlugInStudio);
    EXPECT_EQ(manager->GetProjectData().Str(), sent.projectData);
    EXPECT_EQ(manager->GetDirPath().Str(), sent.dirPath);
    EXPECT_EQ(manager->GetDuration(), 12.5);
    EXPECT_EQ(manager->GetUniqueID(), -16); // the host's id keeps its bits
    EXPECT_EQ(manager->GetFlag(), 1);

    // A render status of 1,023 characters: its last text bytes come after the first 2,048 bytes.
    const std::u16string status = u"OK|" + std::u16string(1020, u'9');
    // 1,023 characters take 2,046 bytes, and with the length field the text ends at byte 2,050,
    // two bytes into the second read.
    manager->SetRenderStatusData(status);
    manager->SetActionType(kActionReplyRenderStatus);
    ASSERT_TRUE(m_Client.ExportData());
    m_Client.ClosePipeHandle();
    const StudioExchange result = exchange.get();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.reply, status);
}

TEST_F(StudioPipeTest, TheNextRequestReplacesEveryValueOfTheState)
{
    SPluginManager* manager = SPluginManager::Get();
    SCommunication::CopyRequestToState(StudioRenderRequest(5, 5), *manager);
    SExtMusicGenRequest folder = StudioRequest(kActionSetDirPath);
    folder.dirPath = u"/w";
    // The folder request carries only a path, so every other value must fall back to its default.
    // Anything left from the render request would be taken for part of this one.
    SCommunication::CopyRequestToState(folder, *manager);
    EXPECT_EQ(manager->GetActionType(), kActionSetDirPath);
    EXPECT_EQ(manager->GetDirPath().Str(), u"/w");
    EXPECT_TRUE(manager->GetProjectData().IsEmpty());
    EXPECT_EQ(manager->GetDuration(), 0.0);
    EXPECT_EQ(manager->GetUniqueID(), 0);
    EXPECT_EQ(manager->GetFlag(), 0);
    EXPECT_FALSE(manager->GetIsUI());
}

TEST_F(StudioPipeTest, EachReplyKindWritesItsText)
{
    SPluginManager* manager = SPluginManager::Get();
    manager->SetProjectSendState(u"OK||45.000000|Cue|data");
    manager->SetRenderStatusData(u"OK|42.00");
    manager->SetErrorCode(4);
    manager->SetProjectName(u"Cue Ä");
    struct Case {
        long kind;
        std::u16string text;
    };
    const Case cases[] = {
        {kActionReplyOK, u"OK"},
        {kActionReplySendState, u"OK||45.000000|Cue|data"},
        {kActionReplySendState, u"Wait"}, // the send state goes out once
        {kActionReplyRenderStatus, u"OK|42.00"},
        {kActionReplyErrorCode, u"4"},
        {kActionReplyProjectName, u"Cue Ä"},
        {kActionCloseUI, u"OK"},
        {kActionReplyDisconnect, u"OK"},
    };
    for (const Case& c : cases) {
        // The rows depend on their order: the first send state uses up the stored text, and only
        // then does the second one yield "Wait".
        SCOPED_TRACE(c.kind);
        auto exchange = StartStudioExchange(Pipe(), StudioRequest(kActionGetResult));
        ASSERT_TRUE(Answer(c.kind));
        const StudioExchange result = exchange.get();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.reply, c.text);
    }
    // Kind 15 ends the connection on the program's side.
    auto exchange = StartStudioExchange(Pipe(), StudioRequest(kActionGetResult));
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    ASSERT_TRUE(m_Client.ImportData());
    manager->SetActionType(kActionReplyDisconnect);
    ASSERT_TRUE(m_Client.ExportData());
    // Checked before ClosePipeHandle, because the export itself must have dropped the connection.
    // The reply was still written, so the plug-in's exchange succeeds.
    EXPECT_FALSE(m_Client.IsConnected());
    m_Client.ClosePipeHandle();
    EXPECT_TRUE(exchange.get().ok);
}

TEST_F(StudioPipeTest, ADurationIsNotAnsweredAndTheNextRequestComesOnANewConnection)
{
    SExtMusicGenRequest duration = StudioRequest(kActionSetDuration);
    duration.duration = 45;
    // The last argument says that no reply is expected, so the exchange can finish although the
    // program never exports anything.
    auto first = StartStudioExchange(Pipe(), duration, false);
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    ASSERT_TRUE(m_Client.ImportData());
    EXPECT_EQ(m_Client.GetRequest().duration, 45.0);
    // Written and done: the plug-in reads nothing back.
    EXPECT_TRUE(first.get().ok);
    // Without this the client would still count as connected, and Answer would try to read the
    // next request from the old connection.
    m_Client.ClosePipeHandle();

    SPluginManager::Get()->SetProjectSendState(u"Wait");
    auto second = StartStudioExchange(Pipe(), StudioRequest(kActionGetResult));
    ASSERT_TRUE(Answer(kActionReplySendState));
    const StudioExchange result = second.get();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.reply, u"Wait");
}

TEST_F(StudioPipeTest, ARequestDroppedBeforeItsReplyIsSentAgain)
{
    SExtMusicGenRequest open = StudioRequest(kActionOpenProject);
    open.projectData = u"Default";
    auto exchange = StartStudioExchange(Pipe(), open);
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    ASSERT_TRUE(m_Client.ImportData());
    // The exchange is still running at this point. It must notice the lost connection, accept a
    // new one and write the same request again, so the program can see one request twice.
    m_Client.ClosePipeHandle(); // no reply
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    ASSERT_TRUE(m_Client.ImportData());
    EXPECT_EQ(m_Client.GetRequest().projectData, u"Default");
    SPluginManager::Get()->SetActionType(kActionReplyOK);
    ASSERT_TRUE(m_Client.ExportData());
    m_Client.ClosePipeHandle();
    const StudioExchange result = exchange.get();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.reply, u"OK");
}

TEST_F(StudioPipeTest, ThePluginGivesUpOnAProgramThatDoesNotAnswerOrConnect)
{
    // Connected, read, never answered: the reply wait ends (2 s here, 30 s in the plug-in).
    Pipe().SetTimeouts(500, 300);
    auto silent = StartStudioExchange(Pipe(), StudioRequest(kActionGetProjectName));
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    ASSERT_TRUE(m_Client.ImportData());
    const StudioExchange unanswered = silent.get();
    EXPECT_FALSE(unanswered.ok);
    EXPECT_TRUE(unanswered.reply.empty());
    m_Client.ClosePipeHandle();

    // Nobody connects to a later request: one wait.
    std::u16string reply;
    // This can run on the test thread because no client is connected and the wait ends by itself.
    EXPECT_FALSE(Pipe().Exchange(StudioRequest(kActionGetResult), reply, true));

    // The first request of a new pipe waits as long as the program is said to run.
    std::atomic<int> asked{0};
    Pipe().SetTimeouts(100, 300);
    // The check says yes three times and no the fourth time, so exactly four calls show that the
    // wait went on while the program ran and stopped at the first no.
    Pipe().SetProgramAliveCheck([&] { return ++asked < 4; });
    // Listening again makes the next request count as a first one; a later request would give up
    // after a single wait.
    ASSERT_TRUE(Pipe().Listen());
    EXPECT_FALSE(Pipe().Exchange(StudioRequest(kActionConnect), reply, true));
    EXPECT_EQ(asked.load(), 4);
    EXPECT_TRUE(reply.empty());
}

TEST_F(StudioPipeTest, TheFirstConnectionOfARunningProgramIsWaitedForWithinALimit)
{
    // A program that runs (for another host, or hanging) and never connects:
    // the first request ends at the limit with an error, not when the program does.
    std::atomic<bool> programRuns{true};
    // The third value is the limit for the first connection as a whole, 800 ms here, and it holds
    // even while the check keeps saying that the program runs.
    Pipe().SetTimeouts(100, 300, 800);
    Pipe().SetProgramAliveCheck([&] { return programRuns.load(); });
    ASSERT_TRUE(Pipe().Listen());
    auto first = StartStudioExchange(Pipe(), StudioRequest(kActionConnect));
    // The 30 seconds are only a guard far above the limit, so a slow machine does not fail the
    // test while an endless wait still does.
    const bool ended = first.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    programRuns = false; // lets a wait without limit end, so that the test does
    const StudioExchange result = first.get();
    EXPECT_TRUE(ended) << "the host waited as long as the program ran";
    EXPECT_FALSE(result.ok);
    // The reply is made on the plug-in's side, as no program ever connected. It carries the
    // timeout's error number as text, and because it starts with letters it reads as code 0.
    EXPECT_EQ(result.reply, u"Connecting error|" + std::u16string(SString(int32_t(ETIME)).Str()) + u"|");
    EXPECT_EQ(SExtMusicGenWire::LeadingInteger(result.reply), 0);

    // The program connecting within the limit is served as before.
    programRuns = true;
    Pipe().SetTimeouts(100, 2000, 20000);
    ASSERT_TRUE(Pipe().Listen());
    auto second = StartStudioExchange(Pipe(), StudioRequest(kActionConnect));
    EXPECT_TRUE(Answer(kActionReplyOK));
    const StudioExchange answered = second.get();
    EXPECT_TRUE(answered.ok);
    EXPECT_EQ(answered.reply, u"OK");
}

TEST_F(StudioPipeTest, TheProgramRefusesMalformedRequestsAndKeepsUnknownOnes)
{
    // A raw server in place of the plug-in's, writing exactly the bytes of each case.
    m_Pipe.reset();
    const std::string path = WRuntimeFolder::Path() + CExtMusicGenPipe::kPipeName;
    WLocalSocket server = WLocalSocket::Listen(path);
    ASSERT_TRUE(server.IsOpen());

    // Only the length field is set. The record must be refused on that alone, before room is made
    // for a body of that size.
    std::vector<uint8_t> oversized(21, 0);
    SExtMusicGenWire::PutU32(oversized.data(), SExtMusicGenWire::kMaxMessage + 1);
    std::vector<uint8_t> odd = SExtMusicGenWire::EncodeRequest(StudioRenderRequest(4, 2));
    // Offset 33 is L1, which was 8 for four characters; 7 cuts the last unit in half.
    SExtMusicGenWire::PutU32(odd.data() + 33, 7);
    std::vector<uint8_t> unfinished = SExtMusicGenWire::EncodeRequest(StudioRenderRequest(4, 2));
    // The length field still announces 53 bytes but only 50 are sent, so the record ends inside
    // the folder text.
    unfinished.resize(unfinished.size() - 3);
    std::vector<uint8_t> unknown = SExtMusicGenWire::EncodeRequest(StudioRequest(kActionGetResult));
    unknown[8] = 9;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool read;
    };
    const Case cases[] = {{"over the cap", oversized, false},
                          {"short", StudioBytes({10, 0, 0, 0, 1, 0, 0, 0, 4, 0}), false},
                          {"odd text", odd, false},
                          {"ends early", unfinished, false},
                          {"unknown type", unknown, true}};
    m_Client.SetRestTimeout(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connecting, accepting, sending and reading can all run on one thread: the listening
        // socket queues the connection, and these small records fit into its buffer until
        // ImportData reads them.
        ASSERT_TRUE(m_Client.Connect(SCommunication::kPipeName));
        WLocalSocket connection = server.Accept(2000);
        ASSERT_TRUE(connection.IsOpen());
        ASSERT_TRUE(connection.SendAll(c.bytes.data(), c.bytes.size(), 1000));
        connection.Close();
        // After a refusal neither a request nor a read pointer may remain, or the program could
        // act on bytes of a broken record. An unknown type is well formed and is kept so that it
        // can be answered.
        EXPECT_EQ(m_Client.ImportData(), c.read);
        EXPECT_EQ(m_Client.HasRequest(), c.read);
        EXPECT_EQ(m_Client.GetReadPtrData() != nullptr, c.read);
        if (c.read) {
            EXPECT_TRUE(m_Client.IsUnknownRequest());
            EXPECT_EQ(m_Client.GetRequest().actionType, 9u);
        }
        m_Client.ClosePipeHandle();
    }
    ::unlink(path.c_str());
}

TEST_F(StudioPipeTest, AWaitForTheNextRequestEndsWhenInterrupted)
{
    ASSERT_TRUE(ConnectStudioClient(m_Client));
    // Nothing is sent on this connection, so ImportData blocks until another thread calls
    // Interrupt. The 200 ms check shows that it really waits and does not simply fail at once.
    auto reading = std::async(std::launch::async, [&] { return m_Client.ImportData(); });
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    m_Client.Interrupt();
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(reading.get());
}

TEST_F(StudioPipeTest, TheStandInPluginSendsItsStepsAndReadsTheReplies)
{
    m_Pipe.reset();
    StudioPipePeer peer({"--wait-ms", "3000", "dir:/w/ä", "result", "status:7", "duration:12.5", "name"});
    ASSERT_TRUE(peer.Ready()) << peer.ReadyLine();
    SPluginManager* manager = SPluginManager::Get();
    manager->SetProjectSendState(u"OK||12.5|Cue|<p/>");
    manager->SetRenderStatusData(u"OK|37.00");
    manager->SetProjectName(u"Cue");
    // One entry for each step given to the peer, in the same order. The -1 belongs to the
    // duration, which gets no reply: the program reads it and closes.
    const long kinds[] = {kActionReplyOK, kActionReplySendState, kActionReplyRenderStatus, -1, kActionReplyProjectName};
    for (long kind : kinds) {
        ASSERT_TRUE(ConnectStudioClient(m_Client));
        ASSERT_TRUE(m_Client.ImportData());
        if (kind >= 0) {
            manager->SetActionType(kind);
            ASSERT_TRUE(m_Client.ExportData());
        }
        m_Client.ClosePipeHandle();
    }
    // The peer prints the request type with each reply, so 13 is the folder and 4 the result.
    // Result and status add a second line with the parsed values, while the duration has only its
    // "sent" line, so five steps give seven lines.
    EXPECT_EQ(peer.ReadLine(), "reply 13 \"OK\"");
    EXPECT_EQ(peer.ReadLine(), "reply 4 \"OK||12.5|Cue|<p/>\"");
    EXPECT_EQ(peer.ReadLine(), "result kind=result save=0 cancel=0 samples=600000 name=\"Cue\" data=\"<p/>\"");
    EXPECT_EQ(peer.ReadLine(), "reply 12 \"OK|37.00\"");
    EXPECT_EQ(peer.ReadLine(), "status ok=1 percent=37 code=0");
    EXPECT_EQ(peer.ReadLine(), "sent 22");
    EXPECT_EQ(peer.ReadLine(), "reply 20 \"Cue\"");
}

} // namespace
} // namespace tf::test
