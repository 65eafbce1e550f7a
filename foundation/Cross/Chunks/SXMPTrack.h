// Markers of one audio file as an XMP packet in the Dynamic Media schema
// (xmpDM:Tracks), the form in which video and audio editors read markers from
// a file's metadata. The export stores the packet with SChunkFile::WriteXMPChunk.
//
// Both classes are plain values used by one thread at a time. Marker names are
// UTF-8; bytes that are not valid UTF-8 are taken as Latin-1 (the narrow form
// of SString::GetCString) and converted, so that the packet is always valid XML.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One marker: a position in the track's units (samples) and a name.
class SXMPMarker {
public:
    SXMPMarker() = default;
    SXMPMarker(int32_t frameCount, const char* name);
    SXMPMarker(const SXMPMarker&) = default;
    SXMPMarker& operator=(const SXMPMarker&) = default;
    SXMPMarker(SXMPMarker&& other) noexcept;
    SXMPMarker& operator=(SXMPMarker&& other) noexcept;
    ~SXMPMarker() = default;

    void Set(int32_t frameCount, const char* name);
    int32_t GetFrameCount() const { return m_FrameCount; }
    // Valid while the marker lives and is not changed.
    const char* GetName() const { return m_Name.c_str(); }

private:
    int32_t m_FrameCount = 0;
    std::string m_Name;
};

// The markers of one track, in the order added, with the track's rate in units
// per second (the exported file's sample rate).
class SXMPTrack {
public:
    SXMPTrack() = default;
    explicit SXMPTrack(int32_t sampleRate) : m_SampleRate(sampleRate) {}
    SXMPTrack(const SXMPTrack&) = default;
    SXMPTrack& operator=(const SXMPTrack&) = default;
    SXMPTrack(SXMPTrack&& other) noexcept;
    SXMPTrack& operator=(SXMPTrack&& other) noexcept;
    ~SXMPTrack() = default;

    void SetSampleRate(int32_t sampleRate) { m_SampleRate = sampleRate; }
    int32_t GetSampleRate() const { return m_SampleRate; }

    // Appends a marker at time seconds; its frame count is rate x time,
    // truncated toward zero (and held within the signed 32-bit range).
    void AddMarker(double time, const char* name);
    const std::vector<SXMPMarker>& GetMarkers() const { return m_Markers; }

    // Builds the packet and replaces packet's content with it. Every failure of
    // the XMP library (initialisation, a refused property, serialisation) gives
    // false and leaves packet as it was; nothing is thrown.
    bool GenerateXMP(std::string& packet) const;

    // The XMP namespace of the Dynamic Media schema (prefix xmpDM).
    static const char* const kDynamicMediaNS;

private:
    int32_t m_SampleRate = 0;
    std::vector<SXMPMarker> m_Markers;
};
