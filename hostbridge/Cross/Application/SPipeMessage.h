// SPipeMessage: the 1,848-byte record of the plug-in pipe spoken with the
// Premiere Pro, Premiere Elements and After Effects plug-ins (SPipeMessageTwo
// is the Vegas record). The host plug-ins are built apart from the program,
// so the record is the bytes on the wire: 32-bit little-endian integers, texts
// of 260 UTF-16 units with their terminator inside the field, at fixed offsets
// (checked below). The object is those bytes and nothing more; it is copied
// with memcpy and sent as it stands.
//
// Texts written into a record are cut to 259 units and terminated. A record
// that came from a peer is read with ReadReceived, which forces every text
// terminated, so that no accessor ever runs past its field.
//
// A value type: any thread, no sharing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the plug-in pipe records are little-endian and are sent as they lie in memory");

// What a record asks or answers.
enum eMsgType : int32_t {
    eMsgNone = 0,     // no record waiting
    eMsgInit = 1,     // a request: the host's init record; in the init record: new music wanted
    eMsgOpenFile = 2, // in the init record: open the project or audio file named in string 1
    eMsgLegacy = 3,   // in the init record: a legacy request in the legacy data (1,848-byte records only)
    eMsgNotify = 4,   // handed to the server's message callback; never answered
    eMsgInfo = 5,     // the exported file handed over, and the server's plain answer
    eMsgFinal = 6     // the final record; answered with "Final message received" in string 2
};

// The host application of the plug-in; records the program builds carry eHostNone.
enum eHost : int32_t {
    eHostNone = 0,
    eHostPremiereElements = 1,
    eHostPremierePro = 2,
    eHostAfterEffects = 3,
    eHostVegas = 4
};

// Selects a text of a record (SPipeMessageTwo has only 0 and 1).
enum eMsgStr : int32_t { eMsgStr0 = 0, eMsgStr1 = 1, eMsgStr2 = 2 };

namespace PipeText {
// Units of a text field, its terminator included.
constexpr size_t kFieldUnits = 260;
// The text GetMessageString gives for an index the record does not have.
extern const char16_t kBadStringIndex[];
// Copies text into a field of fieldUnits units, cut to fieldUnits - 1 and
// terminated; the rest of the field is zeroed. A null text changes nothing.
void Copy(char16_t* field, size_t fieldUnits, const char16_t* text);
} // namespace PipeText

class SPipeMessage {
public:
    static constexpr size_t kSize = 1848;
    static constexpr size_t kLegacySize = 256;

    // The record as it lies on the wire.
    struct Record {
        int32_t type;
        int32_t host;
        int32_t version;
        int32_t size;
        char16_t string0[PipeText::kFieldUnits];
        char16_t string1[PipeText::kFieldUnits];
        char16_t string2[PipeText::kFieldUnits];
        int32_t numChannels;
        int32_t bitDepth;
        int32_t samplingRate;
        int32_t numFrames;
        uint8_t legacy[kLegacySize];
    };

    // Type, host and version 0, the numbers 0, "Default" in the three texts.
    SPipeMessage();
    // The given type and version, host and numbers 0; each text that is not
    // null is copied (cut to 259 units), the others stay empty.
    SPipeMessage(long version, eMsgType type, const char16_t* s0, const char16_t* s1, const char16_t* s2);

    eMsgType GetType() const { return eMsgType(m_Record.type); }
    void SetType(eMsgType type) { m_Record.type = type; }
    void SetMsgNone() { m_Record.type = eMsgNone; }
    eHost GetHost() const { return eHost(m_Record.host); }
    void SetHost(eHost host) { m_Record.host = host; }
    long GetVersion() const { return m_Record.version; }
    void SetVersion(long version) { m_Record.version = int32_t(version); }
    // The size field as the record carries it (1,848 in every record built here).
    long GetSize() const { return m_Record.size; }
    long GetNumChannels() const { return m_Record.numChannels; }
    void SetNumChannels(long value) { m_Record.numChannels = int32_t(value); }
    long GetBitDepth() const { return m_Record.bitDepth; }
    void SetBitDepth(long value) { m_Record.bitDepth = int32_t(value); }
    long GetSamplingRate() const { return m_Record.samplingRate; }
    void SetSamplingRate(long value) { m_Record.samplingRate = int32_t(value); }
    long GetNumFrames() const { return m_Record.numFrames; }
    void SetNumFrames(long value) { m_Record.numFrames = int32_t(value); }

    // The text of index 0, 1 or 2; for any other index the fixed error text.
    const char16_t* GetMessageString(eMsgStr index) const;
    // Index 0 and 1 name their text, any other index string 2. Cut to 259
    // units and terminated; a null text changes nothing.
    void SetMessageString(eMsgStr index, const char16_t* text);

    // The 256 legacy bytes (SPipeLegacyData reads them).
    const uint8_t* GetLegacyData() const { return m_Record.legacy; }
    // Copies 256 bytes in.
    bool SetLegacyData(const uint8_t* bytes);

    const void* GetBytes() const { return &m_Record; }
    // A record received from a peer: exactly kSize bytes, copied as they came,
    // then every text forced terminated. False (out unchanged) for another size.
    static bool ReadReceived(const void* bytes, size_t size, SPipeMessage& out);

private:
    void TerminateTexts();

    Record m_Record;
};

static_assert(sizeof(SPipeMessage) == SPipeMessage::kSize);
static_assert(offsetof(SPipeMessage::Record, type) == 0);
static_assert(offsetof(SPipeMessage::Record, host) == 4);
static_assert(offsetof(SPipeMessage::Record, version) == 8);
static_assert(offsetof(SPipeMessage::Record, size) == 12);
static_assert(offsetof(SPipeMessage::Record, string0) == 16);
static_assert(offsetof(SPipeMessage::Record, string1) == 536);
static_assert(offsetof(SPipeMessage::Record, string2) == 1056);
static_assert(offsetof(SPipeMessage::Record, numChannels) == 1576);
static_assert(offsetof(SPipeMessage::Record, bitDepth) == 1580);
static_assert(offsetof(SPipeMessage::Record, samplingRate) == 1584);
static_assert(offsetof(SPipeMessage::Record, numFrames) == 1588);
static_assert(offsetof(SPipeMessage::Record, legacy) == 1592);
static_assert(sizeof(char16_t) == 2);
