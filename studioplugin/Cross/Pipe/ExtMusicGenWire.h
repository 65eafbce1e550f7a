// ExtMusicGenWire: the one definition of the records that the Studio plug-in
// and the program exchange on "ExtMusicGenPipe" (CExtMusicGenPipe is the
// plug-in's server end, SCommunication the program's client end). Header
// only, with nothing but the standard library, because both the program's
// bridge library and the plug-in module (which links no other library of
// ours) compile it.
//
// A request is one message: a 17-byte header (totalLength, a constant 1, the
// request type, the UI byte, a constant 1) and the payload of its type;
// integers little-endian, texts UTF-16LE without a terminator, durations IEEE
// doubles in seconds. A reply is T (the text's byte count), the text and T
// zero bytes.
//
// Both readers take nothing on trust: a message over kMaxMessage is refused
// before anything is allocated for it, every type's length is checked, and
// the texts' byte counts must be even and lie inside the message.
//
// The reply parsers read the texts the program sends (result, render status,
// codes) without the locale: "12.5" is twelve and a half everywhere.
//
// Stateless; any thread.
#pragma once

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Request types (1-5, 11-13, 20-22) and, from 6 on, the kinds of reply the
// program chooses once it has handled a request.
enum eExtMusicGenAction : uint32_t {
    kActionConnect = 1,
    kActionRender = 2,
    kActionOpenProject = 3,
    kActionGetResult = 4,
    kActionUnused5 = 5,
    kActionReplyOK = 6,
    kActionReplySendState = 7,
    kActionReplyRenderStatus = 8,
    kActionReplyErrorCode = 10,
    kActionCloseUI = 11,
    kActionGetRenderStatus = 12,
    kActionSetDirPath = 13,
    kActionReplyDisconnect = 15,
    kActionReplyProjectName = 16,
    kActionGetProjectName = 20,
    kActionRelease = 21,
    kActionSetDuration = 22
};

// The codes the program answers with (reply kind 10), which the plug-in
// turns into results of its own.
enum eExtMusicGenError : int32_t {
    kStudioErrorNone = 0,
    kStudioErrorBusy = 3,   // the program is still starting, or a complex project does not fit the duration
    kStudioErrorProject = 4 // the project could not be opened, fitted or rendered
};

// The fields of one request. Fields that a type does not carry stay at their
// defaults when decoded and are not written when encoded.
struct SExtMusicGenRequest {
    uint32_t actionType = 0;
    uint8_t isUI = 0;
    uint32_t flag = 0;
    uint32_t threadId = 0;
    double duration = 0;        // seconds
    std::u16string projectData; // render and open requests
    std::u16string dirPath;     // render (the target file) and folder requests
};

// What the plug-in makes of a result reply (request 4).
struct SExtMusicGenResult {
    enum eKind { kResult, kWait, kFailure, kMalformed };
    eKind kind = kFailure;
    bool isSave = false;    // the first field was "-save"
    bool cancelled = false; // the project data was "-Cancel"
    std::u16string resultText;
    double seconds = 0;
    int64_t samples = 0; // seconds at 48 kHz, the integer part
    std::u16string projectName;
    std::u16string projectData;
};

// What the plug-in makes of a render status reply (request 12).
struct SExtMusicGenRenderStatus {
    bool success = false; // the head was "OK"
    double percent = 0;
    int errorCode = 0; // the leading integer of the whole text when not a success
};

class SExtMusicGenWire {
public:
    static constexpr size_t kHeaderSize = 17;
    static constexpr size_t kNoPayloadLength = 21;
    static constexpr size_t kReplyHeaderSize = 4;
    // The largest message either end takes: far above any project that goes
    // inline (larger ones go by file), far below what could exhaust memory.
    static constexpr uint32_t kMaxMessage = 16u * 1024u * 1024u;
    static constexpr double kSampleRate = 48000.0;

    enum eDecode {
        kDecodeOK,
        kDecodeUnknownType, // a whole message, but of no request type: actionType and isUI are filled
        kDecodeShort,       // under the header, or totalLength under the shortest request
        kDecodeTooLarge,    // totalLength over kMaxMessage
        kDecodeBadLength,   // totalLength is not the message's size, or not its type's length
        kDecodeBadText      // a text's byte count odd or reaching past the message
    };

    static bool IsRequestType(uint32_t type)
    {
        switch (type) {
        case kActionConnect:
        case kActionRender:
        case kActionOpenProject:
        case kActionGetResult:
        case kActionUnused5:
        case kActionCloseUI:
        case kActionGetRenderStatus:
        case kActionSetDirPath:
        case kActionGetProjectName:
        case kActionRelease:
        case kActionSetDuration:
            return true;
        default:
            return false;
        }
    }

    // Whether the plug-in reads a reply to a request of this type.
    static bool ExpectsReply(uint32_t type) { return type != kActionSetDuration && type != kActionUnused5; }

    // The length of a request of this type with texts of these byte counts; 0 for no request type.
    static uint64_t MessageLength(uint32_t type, uint64_t projectBytes, uint64_t dirBytes)
    {
        switch (type) {
        case kActionRender:
            return 41 + projectBytes + dirBytes;
        case kActionOpenProject:
            return 33 + projectBytes;
        case kActionGetRenderStatus:
        case kActionRelease:
            return 25;
        case kActionSetDirPath:
            return 25 + dirBytes;
        case kActionSetDuration:
            return 29;
        default:
            return IsRequestType(type) ? kNoPayloadLength : 0;
        }
    }

    // The whole message; empty for no request type or one over kMaxMessage.
    static std::vector<uint8_t> EncodeRequest(const SExtMusicGenRequest& request)
    {
        const uint64_t projectBytes = 2 * uint64_t(request.projectData.size());
        const uint64_t dirBytes = 2 * uint64_t(request.dirPath.size());
        const uint64_t length = MessageLength(request.actionType, projectBytes, dirBytes);
        if (length == 0 || length > kMaxMessage)
            return {};
        std::vector<uint8_t> bytes(length, 0);
        uint8_t* out = bytes.data();
        PutU32(out, uint32_t(length));
        PutU32(out + 4, 1);
        PutU32(out + 8, request.actionType);
        out[12] = request.isUI;
        PutU32(out + 13, 1);
        switch (request.actionType) {
        case kActionRender: {
            PutU32(out + 17, request.flag);
            PutU32(out + 21, request.threadId);
            PutDouble(out + 25, request.duration);
            PutU32(out + 33, uint32_t(projectBytes));
            PutText(out + 37, request.projectData);
            PutU32(out + 37 + projectBytes, uint32_t(dirBytes));
            PutText(out + 41 + projectBytes, request.dirPath);
            break;
        }
        case kActionOpenProject:
            PutU32(out + 17, request.flag);
            PutDouble(out + 21, request.duration);
            PutU32(out + 29, uint32_t(projectBytes));
            PutText(out + 33, request.projectData);
            break;
        case kActionGetRenderStatus:
        case kActionRelease:
            PutU32(out + 17, 0);
            PutU32(out + 21, request.threadId);
            break;
        case kActionSetDirPath:
            PutU32(out + 17, uint32_t(dirBytes));
            PutText(out + 21, request.dirPath);
            break;
        case kActionSetDuration:
            PutU32(out + 17, 0);
            PutDouble(out + 21, request.duration);
            break;
        default:
            break;
        }
        return bytes;
    }

    // The totalLength of a message whose first four bytes are at data.
    static uint32_t ReadTotalLength(const uint8_t* data) { return GetU32(data); }

    // Whether a message that announces this totalLength may be read at all.
    static eDecode CheckTotalLength(uint32_t totalLength)
    {
        if (totalLength > kMaxMessage)
            return kDecodeTooLarge;
        if (totalLength < kNoPayloadLength)
            return kDecodeShort;
        return kDecodeOK;
    }

    // Reads one whole message (its totalLength included) into request. On
    // any refusal request is left as it was.
    static eDecode DecodeRequest(const uint8_t* data, size_t size, SExtMusicGenRequest& request)
    {
        if (data == nullptr || size < kNoPayloadLength)
            return kDecodeShort;
        const uint32_t totalLength = GetU32(data);
        const eDecode lengthCheck = CheckTotalLength(totalLength);
        if (lengthCheck != kDecodeOK)
            return lengthCheck;
        if (totalLength != size)
            return kDecodeBadLength;

        SExtMusicGenRequest decoded;
        decoded.actionType = GetU32(data + 8);
        decoded.isUI = data[12];
        if (!IsRequestType(decoded.actionType)) {
            request = std::move(decoded);
            return kDecodeUnknownType;
        }
        switch (decoded.actionType) {
        case kActionRender: {
            if (size < 41)
                return kDecodeBadLength;
            decoded.flag = GetU32(data + 17);
            decoded.threadId = GetU32(data + 21);
            decoded.duration = GetDouble(data + 25);
            const uint64_t projectBytes = GetU32(data + 33);
            if (projectBytes % 2 != 0 || 41 + projectBytes > size)
                return kDecodeBadText;
            const uint64_t dirBytes = GetU32(data + 37 + projectBytes);
            if (dirBytes % 2 != 0 || 41 + projectBytes + dirBytes > size)
                return kDecodeBadText;
            if (41 + projectBytes + dirBytes != size)
                return kDecodeBadLength;
            decoded.projectData = GetText(data + 37, projectBytes);
            decoded.dirPath = GetText(data + 41 + projectBytes, dirBytes);
            break;
        }
        case kActionOpenProject: {
            if (size < 33)
                return kDecodeBadLength;
            decoded.flag = GetU32(data + 17);
            decoded.duration = GetDouble(data + 21);
            const uint64_t projectBytes = GetU32(data + 29);
            if (projectBytes % 2 != 0 || 33 + projectBytes > size)
                return kDecodeBadText;
            if (33 + projectBytes != size)
                return kDecodeBadLength;
            decoded.projectData = GetText(data + 33, projectBytes);
            break;
        }
        case kActionSetDirPath: {
            if (size < 25)
                return kDecodeBadLength;
            const uint64_t dirBytes = GetU32(data + 17);
            if (dirBytes % 2 != 0 || 25 + dirBytes > size)
                return kDecodeBadText;
            if (25 + dirBytes != size)
                return kDecodeBadLength;
            decoded.dirPath = GetText(data + 21, dirBytes);
            break;
        }
        default:
            if (size != MessageLength(decoded.actionType, 0, 0))
                return kDecodeBadLength;
            if (decoded.actionType == kActionGetRenderStatus || decoded.actionType == kActionRelease) {
                decoded.flag = GetU32(data + 17);
                decoded.threadId = GetU32(data + 21);
            } else if (decoded.actionType == kActionSetDuration) {
                decoded.flag = GetU32(data + 17);
                decoded.duration = GetDouble(data + 21);
            }
            break;
        }
        request = std::move(decoded);
        return kDecodeOK;
    }

    // The reply message of text: T, the text, T zero bytes. Empty when it would pass kMaxMessage.
    static std::vector<uint8_t> EncodeReply(std::u16string_view text)
    {
        const uint64_t textBytes = 2 * uint64_t(text.size());
        const uint64_t length = kReplyHeaderSize + 2 * textBytes;
        if (length > kMaxMessage)
            return {};
        std::vector<uint8_t> bytes(length, 0);
        PutU32(bytes.data(), uint32_t(textBytes));
        PutText(bytes.data() + kReplyHeaderSize, text);
        return bytes;
    }

    // The length of the whole reply message that announces T text bytes, or 0
    // when no reply may announce it (odd, or the message would pass the cap).
    static uint64_t ReplyMessageLength(uint32_t textBytes)
    {
        const uint64_t length = kReplyHeaderSize + 2 * uint64_t(textBytes);
        if (textBytes % 2 != 0 || length > kMaxMessage)
            return 0;
        return length;
    }

    // The text of a whole reply message (the zero bytes after the text are
    // not looked at); false when the message is short or its T is refused.
    static bool DecodeReply(const uint8_t* data, size_t size, std::u16string& text)
    {
        if (data == nullptr || size < kReplyHeaderSize)
            return false;
        const uint32_t textBytes = GetU32(data);
        const uint64_t length = ReplyMessageLength(textBytes);
        if (length == 0 || size < kReplyHeaderSize + uint64_t(textBytes))
            return false;
        text = GetText(data + kReplyHeaderSize, textBytes);
        return true;
    }

    // The leading integer of text (an optional sign and decimal digits), 0
    // when it has none; clamped to the range of int.
    static int LeadingInteger(std::u16string_view text)
    {
        size_t at = 0;
        bool negative = false;
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
            negative = text[at++] == u'-';
        int64_t value = 0;
        bool any = false;
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
            any = true;
            if (value <= int64_t(std::numeric_limits<int>::max()))
                value = value * 10 + (text[at] - u'0');
        }
        if (!any)
            return 0;
        value = negative ? -value : value;
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (value < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return int(value);
    }

    // A decimal number at the start of text ("12.5", "-3", "45.000000"),
    // without the locale; 0 when there is none.
    static double ParseNumber(std::u16string_view text)
    {
        std::string ascii;
        for (char16_t unit : text) {
            if (unit > 0x7F)
                break;
            ascii.push_back(char(unit));
        }
        const char* first = ascii.data();
        if (!ascii.empty() && ascii[0] == '+')
            ++first;
        double value = 0;
        const auto result = std::from_chars(first, ascii.data() + ascii.size(), value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return 0;
        return value;
    }

    // A result reply as the plug-in reads it.
    static SExtMusicGenResult ParseResult(std::u16string_view text)
    {
        SExtMusicGenResult result;
        const size_t bar = text.find(u'|');
        const std::u16string_view head = text.substr(0, bar);
        if (head.find(u"OK") == std::u16string_view::npos) {
            result.kind = head.find(u"Wait") != std::u16string_view::npos ? SExtMusicGenResult::kWait
                                                                          : SExtMusicGenResult::kFailure;
            return result;
        }
        result.kind = SExtMusicGenResult::kMalformed;
        if (bar == std::u16string_view::npos)
            return result;
        std::u16string_view rest = text.substr(bar + 1);
        std::u16string_view field;
        if (!TakeField(rest, field))
            return result;
        if (field == u"-save") {
            result.isSave = true;
            if (!TakeField(rest, field))
                return result;
        }
        result.resultText = std::u16string(field);
        if (!TakeField(rest, field))
            return result;
        result.seconds = ParseNumber(field);
        result.samples = SecondsToSamples(result.seconds);
        if (!TakeField(rest, field))
            return result;
        result.projectName = std::u16string(field);
        result.projectData = std::u16string(rest);
        result.cancelled = rest == u"-Cancel";
        result.kind = SExtMusicGenResult::kResult;
        return result;
    }

    // A render status reply as the plug-in reads it.
    static SExtMusicGenRenderStatus ParseRenderStatus(std::u16string_view text)
    {
        SExtMusicGenRenderStatus status;
        const size_t bar = text.find(u'|');
        const std::u16string_view head = bar == std::u16string_view::npos ? std::u16string_view() : text.substr(0, bar);
        status.percent = ParseNumber(bar == std::u16string_view::npos ? text : text.substr(bar + 1));
        status.success = head == u"OK";
        if (!status.success)
            status.errorCode = LeadingInteger(text);
        return status;
    }

    // The length in samples of seconds, the integer part of seconds x 48000;
    // 0 for what is not a finite number or does not fit.
    static int64_t SecondsToSamples(double seconds)
    {
        const double samples = seconds * kSampleRate;
        if (!std::isfinite(samples) || std::fabs(samples) >= 9.0e18)
            return 0;
        return int64_t(samples);
    }

    static uint32_t GetU32(const uint8_t* at)
    {
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    }
    static void PutU32(uint8_t* at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = uint8_t(value >> (8 * i));
    }
    static double GetDouble(const uint8_t* at)
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(at[i]) << (8 * i);
        return std::bit_cast<double>(bits);
    }
    static void PutDouble(uint8_t* at, double value)
    {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i)
            at[i] = uint8_t(bits >> (8 * i));
    }
    static std::u16string GetText(const uint8_t* at, uint64_t byteCount)
    {
        std::u16string text(size_t(byteCount / 2), u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(at[2 * i] | at[2 * i + 1] << 8);
        return text;
    }
    static void PutText(uint8_t* at, std::u16string_view text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            at[2 * i] = uint8_t(text[i]);
            at[2 * i + 1] = uint8_t(text[i] >> 8);
        }
    }

private:
    // The text before the next "|" of rest, rest moving past it; false when no "|" closes it.
    static bool TakeField(std::u16string_view& rest, std::u16string_view& field)
    {
        const size_t bar = rest.find(u'|');
        if (bar == std::u16string_view::npos)
            return false;
        field = rest.substr(0, bar);
        rest = rest.substr(bar + 1);
        return true;
    }
};
