#include "SSoundDesc.h"

#include "SString.h"

#include <string>

namespace {

struct FormatName {
    uint32_t format;
    const char* name;
};

// Our own names of the sample formats a sound description can carry.
constexpr FormatName kFormatNames[] = {
    {MakeFourCharCode("sowt"), "16-bit Little Endian"},
    {MakeFourCharCode("twos"), "16-bit Big Endian"},
    {MakeFourCharCode("raw "), "8-bit Offset Binary"},
    {MakeFourCharCode("NONE"), "Uncompressed"},
    {MakeFourCharCode("in24"), "24-bit Integer"},
    {MakeFourCharCode("in32"), "32-bit Integer"},
    {MakeFourCharCode("fl32"), "32-bit Floating Point"},
    {MakeFourCharCode("fl64"), "64-bit Floating Point"},
    {MakeFourCharCode("ulaw"), "mu-Law 2:1"},
    {MakeFourCharCode("alaw"), "A-Law 2:1"},
    {MakeFourCharCode("ima4"), "IMA 4:1"},
    {MakeFourCharCode("MAC3"), "MACE 3:1"},
    {MakeFourCharCode("MAC6"), "MACE 6:1"},
    {MakeFourCharCode(".mp3"), "MPEG Layer 3"},
    {MakeFourCharCode("aac "), "AAC"},
};

} // namespace

bool SSoundDesc::New()
{
    if (!SHandleWrapper<SoundDescription>::New())
        return false;
    SoundDescription& d = *Desc();
    d = SoundDescription{};
    d.descSize = int32_t(sizeof(SoundDescription));
    d.dataFormat = kSowtFormat;
    d.dataRefIndex = 1;
    d.numChannels = 2;
    d.sampleSize = 16;
    d.sampleRate = 44100u << 16;
    return true;
}

bool SSoundDesc::operator==(const SSoundDesc& other) const
{
    return GetDataFormat() == other.GetDataFormat() && GetSampleRate() == other.GetSampleRate() &&
           GetSampleSize() == other.GetSampleSize() && GetNumChannels() == other.GetNumChannels();
}

SString SSoundDesc::GetFormatName(uint32_t dataFormat)
{
    for (const auto& entry : kFormatNames)
        if (entry.format == dataFormat)
            return SString(entry.name);
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = char((dataFormat >> shift) & 0xFF);
        code += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return SString::FromUTF8(code);
}

SString SSoundDesc::Get_String() const
{
    const std::string text = " " + GetFormatName(GetDataFormat()).ToUTF8() + " " +
                             std::to_string(GetSampleRate() / 1000) + "k " + std::to_string(GetNumChannels()) +
                             " channels";
    return SString::FromUTF8(text);
}

uint32_t SSoundDesc::GetDataFormat() const
{
    return Desc() ? Desc()->dataFormat : 0;
}

void SSoundDesc::SetDataFormat(uint32_t format)
{
    if (Desc())
        Desc()->dataFormat = format;
}

short SSoundDesc::GetNumChannels() const
{
    return Desc() ? Desc()->numChannels : 0;
}

void SSoundDesc::SetNumChannels(short channels)
{
    if (Desc())
        Desc()->numChannels = channels;
}

short SSoundDesc::GetSampleSize() const
{
    return Desc() ? Desc()->sampleSize : 0;
}

void SSoundDesc::SetSampleSize(short bits)
{
    if (Desc())
        Desc()->sampleSize = bits;
}

short SSoundDesc::GetCompressionID() const
{
    return Desc() ? Desc()->compressionID : 0;
}

long SSoundDesc::GetSampleRate() const
{
    return long(GetSampleRateFixed() >> 16);
}

void SSoundDesc::SetSampleRate(long rate)
{
    SetSampleRateFixed(uint32_t(rate) << 16);
}

uint32_t SSoundDesc::GetSampleRateFixed() const
{
    return Desc() ? Desc()->sampleRate : 0;
}

void SSoundDesc::SetSampleRateFixed(uint32_t rate)
{
    if (Desc())
        Desc()->sampleRate = rate;
}
