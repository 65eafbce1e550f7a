// The media platform's sample descriptions, held in memory handles in the
// host's byte order: the common 16-byte header (size, data format, data
// reference index) and the text and time-code records that extend it. Each
// wrapper makes a new owned description of its size with the size field
// and, where fixed, the data format set.
#pragma once

#include "SHandleWrapper.h"
#include "SSoundDesc.h"

#include <cstdint>

struct SampleDescription {
    int32_t descSize;
    uint32_t dataFormat;
    int32_t resvd1;
    int16_t resvd2;
    int16_t dataRefIndex;
};
static_assert(sizeof(SampleDescription) == 16, "the sample description is 16 bytes");

struct TextDescription {
    SampleDescription header;
    uint8_t text[44]; // display flags, justification, colours, box, style, font name
};
static_assert(sizeof(TextDescription) == 60, "the text description is 60 bytes");

#pragma pack(push, 2)
struct TimeCodeDef {
    int32_t flags;
    int32_t fTimeScale;
    int32_t frameDuration;
    uint8_t numFrames;
    uint8_t padding;
};
struct TimeCodeDescription {
    SampleDescription header;
    int32_t resvd;
    TimeCodeDef timeCodeDef;
    int32_t srcRef;
};
#pragma pack(pop)
static_assert(sizeof(TimeCodeDescription) == 38, "the time-code description is 38 bytes");

template <class T> class SDescriptionWrapper : public SHandleWrapper<T> {
public:
    uint32_t GetDataFormat() const
    {
        return this->GetHandle() && this->Size() >= 8
                   ? reinterpret_cast<const SampleDescription*>(this->GetPtr())->dataFormat
                   : 0;
    }

protected:
    void MakeNew(uint32_t format)
    {
        if (!this->New())
            return;
        auto* header = reinterpret_cast<SampleDescription*>(this->GetPtr());
        header->descSize = int32_t(sizeof(T));
        header->dataFormat = format;
    }
};

class SSampleDesc : public SDescriptionWrapper<SampleDescription> {
public:
    SSampleDesc() { MakeNew(0); }
};

class STextDesc : public SDescriptionWrapper<TextDescription> {
public:
    STextDesc() { MakeNew(MakeFourCharCode("text")); }
};

class STimeCodeDesc : public SDescriptionWrapper<TimeCodeDescription> {
public:
    STimeCodeDesc() { MakeNew(MakeFourCharCode("tmcd")); }
    TimeCodeDef& GetTimeCodeDef() const { return this->GetPtr()->timeCodeDef; }
};
