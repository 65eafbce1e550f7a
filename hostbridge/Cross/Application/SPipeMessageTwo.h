// SPipeMessageTwo: the 23,480-byte record of the plug-in pipe spoken with the
// Vegas plug-in: two texts, the host project's length and frame rate, and up
// to 200 markers (a time in seconds and a name of 52 UTF-16 units). Laid out
// as SPipeMessage is: the object is the bytes on the wire, 32-bit integers and
// IEEE doubles little-endian, at the offsets checked below.
//
// Texts written into a record are cut to their field less one unit and
// terminated. A record from a peer is read with ReadReceived, which forces
// every text and marker name terminated and clamps the marker count to 0-200;
// GetMarker never reads past the 200 entries, whatever the count says.
//
// A value type: any thread, no sharing.
#pragma once

#include "SPipeMessage.h"

class SPipeMessageTwo {
public:
    static constexpr size_t kSize = 23480;
    static constexpr int32_t kMaxMarkers = 200;
    static constexpr size_t kMarkerNameUnits = 52;

    struct Marker {
        double time; // seconds
        char16_t name[kMarkerNameUnits];
    };

    // The record as it lies on the wire.
    struct Record {
        int32_t type;
        int32_t host;
        int32_t version;
        int32_t size;
        char16_t string0[PipeText::kFieldUnits];
        char16_t string1[PipeText::kFieldUnits];
        double length;    // seconds
        double frameRate; // frames a second
        int32_t markerCount;
        int32_t reserved; // aligns the markers; always 0 here
        Marker markers[kMaxMarkers];
    };

    // Type, host, version, length, frame rate and marker count 0, "Default" in both texts.
    SPipeMessageTwo();
    // The given type and version, the rest 0; each text that is not null is
    // copied (cut to 259 units), the others stay empty.
    SPipeMessageTwo(long version, eMsgType type, const char16_t* s0, const char16_t* s1);

    eMsgType GetType() const { return eMsgType(m_Record.type); }
    void SetType(eMsgType type) { m_Record.type = type; }
    void SetMsgNone() { m_Record.type = eMsgNone; }
    eHost GetHost() const { return eHost(m_Record.host); }
    void SetHost(eHost host) { m_Record.host = host; }
    long GetVersion() const { return m_Record.version; }
    void SetVersion(long version) { m_Record.version = int32_t(version); }
    long GetSize() const { return m_Record.size; }
    double GetLength() const { return m_Record.length; }
    void SetLength(double seconds) { m_Record.length = seconds; }
    double GetFrameRate() const { return m_Record.frameRate; }
    void SetFrameRate(double framesPerSecond) { m_Record.frameRate = framesPerSecond; }

    // Text 0 or 1; for any other index the fixed error text.
    const char16_t* GetMessageString(eMsgStr index) const;
    // Text 0 or 1, cut to 259 units and terminated; other indexes and null texts change nothing.
    void SetMessageString(eMsgStr index, const char16_t* text);

    // The number of markers, 0-200.
    int32_t GetMarkerCount() const;
    // For index below the marker count: the marker's time and its name (at
    // most 51 units, terminated). Otherwise time 0 and null.
    const char16_t* GetMarker(int32_t index, double& time) const;
    // Appends a marker, its name cut to 51 units; false when 200 are there.
    bool AddMarker(double time, const char16_t* name);
    // Removes every marker.
    void ClearMarkers();

    const void* GetBytes() const { return &m_Record; }
    // A record received from a peer: exactly kSize bytes, copied as they came,
    // then texts and names forced terminated and the marker count clamped to
    // 0-200. False (out unchanged) for another size.
    static bool ReadReceived(const void* bytes, size_t size, SPipeMessageTwo& out);

private:
    Record m_Record;
};

static_assert(sizeof(SPipeMessageTwo::Marker) == 112);
static_assert(sizeof(SPipeMessageTwo) == SPipeMessageTwo::kSize);
static_assert(offsetof(SPipeMessageTwo::Record, type) == 0);
static_assert(offsetof(SPipeMessageTwo::Record, host) == 4);
static_assert(offsetof(SPipeMessageTwo::Record, version) == 8);
static_assert(offsetof(SPipeMessageTwo::Record, size) == 12);
static_assert(offsetof(SPipeMessageTwo::Record, string0) == 16);
static_assert(offsetof(SPipeMessageTwo::Record, string1) == 536);
static_assert(offsetof(SPipeMessageTwo::Record, length) == 1056);
static_assert(offsetof(SPipeMessageTwo::Record, frameRate) == 1064);
static_assert(offsetof(SPipeMessageTwo::Record, markerCount) == 1072);
static_assert(offsetof(SPipeMessageTwo::Record, reserved) == 1076);
static_assert(offsetof(SPipeMessageTwo::Record, markers) == 1080);
static_assert(offsetof(SPipeMessageTwo::Marker, name) == 8);
