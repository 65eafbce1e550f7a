// The description of a sound format as movie sound tracks and the sound
// exporter carry it: data format, channels, sample size and rate, in the
// 36-byte record below (host byte order). The wrapper owns the description it
// made with New; copies view it. One thread at a time.
#pragma once

#include "SHandleWrapper.h"

#include <cstdint>

class SString;

struct SoundDescription {
    int32_t descSize;    // 36
    uint32_t dataFormat; // four-character code, first character in the high byte
    int32_t resvd1;
    int16_t resvd2;
    int16_t dataRefIndex;
    int16_t version;
    int16_t revlevel;
    int32_t vendor;
    int16_t numChannels;
    int16_t sampleSize; // bits
    int16_t compressionID;
    int16_t packetSize;
    uint32_t sampleRate; // unsigned 16.16 fixed point
};
static_assert(sizeof(SoundDescription) == 36, "the description is 36 bytes");

constexpr uint32_t MakeFourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

class SSoundDesc : public SHandleWrapper<SoundDescription> {
public:
    // 16-bit signed little-endian samples.
    static constexpr uint32_t kSowtFormat = MakeFourCharCode("sowt");

    SSoundDesc() = default;
    ~SSoundDesc() override = default;

    // A new owned description: 'sowt', 2 channels, 16 bits, 44,100 Hz.
    bool New();

    // Same format, whole-number rate, sample size and channel count.
    bool operator==(const SSoundDesc& other) const;
    bool operator!=(const SSoundDesc& other) const { return !(*this == other); }

    // " <format name> <rate in kHz>k <channels> channels", e.g.
    // " 16-bit Little Endian 44k 2 channels".
    SString Get_String() const;
    // The readable name of a data format; an unknown code reads as its four characters.
    static SString GetFormatName(uint32_t dataFormat);

    // The field accessors read 0 (and the setters do nothing) without a description.
    uint32_t GetDataFormat() const;
    void SetDataFormat(uint32_t format);
    short GetNumChannels() const;
    void SetNumChannels(short channels);
    short GetSampleSize() const;
    void SetSampleSize(short bits);
    short GetCompressionID() const;
    long GetSampleRate() const; // whole Hz
    void SetSampleRate(long rate);
    uint32_t GetSampleRateFixed() const;
    void SetSampleRateFixed(uint32_t rate);
    bool Is_8Bit() const { return GetSampleSize() == 8; }
    bool Is_16Bit() const { return GetSampleSize() == 16; }
    bool Is_Mono() const { return GetNumChannels() == 1; }
    bool Is_Stereo() const { return GetNumChannels() == 2; }

private:
    SoundDescription* Desc() const { return GetHandle() ? GetPtr() : nullptr; }
};
