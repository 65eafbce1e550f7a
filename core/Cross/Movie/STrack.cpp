#include "STrack.h"

#include "SAtomContainer.h"
#include "SFileSpec.h"
#include "SMemoryHandle.h"
#include "SMovieErrors.h"
#include "SSoundDesc.h"
#include "SString.h"

#include <algorithm>
#include <cstring>

namespace {

STime STrackTicks(int64_t ticks)
{
    return STime::TV2S(int32_t(ticks), SMovieMedia::kTimeScale);
}

} // namespace

Track STrack::NewTrack(Movie movie, uint32_t mediaType, long /*scale*/, long /*unused*/)
{
    if (!movie || mediaType == 0)
        return nullptr;
    return movie->NewTrack(mediaType, mediaType == kSoundMedia ? 0x100 : 0);
}

void STrack::SetTrack(Track track)
{
    m_Track = track;
    m_MediaType = track ? track->mediaType : 0;
}

long STrack::NumSamples() const
{
    const SMovieMedia::Media* media = GetMediaHandler();
    if (!media)
        return 0;
    return media->InMemory() ? long(media->samples.size()) : long(media->sampleCount);
}

void STrack::Enable(bool enable)
{
    if (m_Track)
        m_Track->enabled = enable;
}

long STrack::GetVolume() const
{
    return long(double(GetRawVolume()) / 2.56);
}

void STrack::SetVolume(long percent)
{
    if (m_Track)
        m_Track->volume = long(float(percent) * 2.56f);
}

void STrack::FullVolume()
{
    if (m_Track)
        m_Track->volume = 256;
}

STime STrack::GetStart() const
{
    int64_t first = 0, end = 0;
    if (m_Track)
        m_Track->MediaSpan(first, end);
    return STrackTicks(first);
}

STime STrack::GetLength() const
{
    int64_t first = 0, end = 0;
    if (m_Track)
        m_Track->MediaSpan(first, end);
    return STrackTicks(end - first);
}

STime STrack::MediaTimeAt(const STime& t) const
{
    return STrackTicks(m_Track ? m_Track->MediaTimeAt(STime2MovieTime(t)) : -1);
}

bool STrack::IsTimeBusyInTrack(const STime& t) const
{
    return m_Track && m_Track->MediaTimeAt(STime2MovieTime(t)) >= 0;
}

void STrack::Dispose()
{
    if (m_Track && m_Track->movie)
        m_Track->movie->DisposeTrack(m_Track);
}

void STrack::Empty()
{
    if (m_Track)
        SMovieMedia::DeleteTrackTime(*m_Track, 0, m_Track->EditedDuration());
}

long STrack::AddReference(Track referenced, uint32_t type)
{
    if (!m_Track || !referenced || type == 0)
        return 0;
    std::vector<long>& list = m_Track->references[type];
    list.push_back(referenced->trackID);
    return long(list.size());
}

void STrack::DeleteReference(uint32_t type, long index)
{
    if (!m_Track)
        return;
    const auto found = m_Track->references.find(type);
    if (found == m_Track->references.end() || index < 1 || index > long(found->second.size()))
        return;
    // The other references keep their indexes: the deleted one leaves 0.
    std::vector<long>& list = found->second;
    list[size_t(index - 1)] = 0;
    while (!list.empty() && list.back() == 0)
        list.pop_back();
    if (list.empty())
        m_Track->references.erase(found);
}

Track STrack::GetReference(uint32_t type, long index) const
{
    return m_Track ? m_Track->Reference(type, index) : nullptr;
}

short STrack::AttachModifierTrack(Track modifier, long inputType)
{
    if (!m_Track || !modifier)
        return SMovieErrors::kParamErr;
    const long index = AddReference(modifier, kModifierReference);
    // The input map: one ' in ' atom (ID the reference's index) holding the
    // input's type and sub-input 1.
    SAtomContainer map;
    QTAtom input = 0;
    const uint8_t* old = m_Track->media->inputMap.data();
    if (!m_Track->media->inputMap.empty())
        if (auto parsed = SAtomContainer::Parse(old, m_Track->media->inputMap.size()))
            map = *parsed;
    if (const QTAtom existing = map.FindChildByID(SAtomContainer::kRoot, kInputMapInput, QTAtomID(index)))
        map.RemoveAtom(existing);
    short result = map.InsertChild(SAtomContainer::kRoot, kInputMapInput, QTAtomID(index), 0, nullptr, 0, &input);
    uint8_t type[4] = {uint8_t(inputType >> 24), uint8_t(inputType >> 16), uint8_t(inputType >> 8), uint8_t(inputType)};
    const uint8_t one[4] = {0, 0, 0, 1};
    if (result == SMovieErrors::kNoErr)
        result = map.InsertChild(input, kInputMapType, 1, 0, type, 4, nullptr);
    if (result == SMovieErrors::kNoErr)
        result = map.InsertChild(input, kInputMapSubInput, 1, 0, one, 4, nullptr);
    if (result == SMovieErrors::kNoErr)
        m_Track->media->inputMap = map.Flatten();
    return result;
}

short STrack::InsertSegment(const SRangeTime& range, Track source, const STime& at)
{
    if (!m_Track)
        return SMovieErrors::kInvalidTrackErr;
    const int64_t start = STime2MovieTime(range.GetStart());
    const int64_t length = STime2MovieTime(range.GetLength());
    if (source)
        return SMovieMedia::InsertTrackTime(*source, start, length, *m_Track, STime2MovieTime(at));
    // Without a source: empty time, only where the track reaches past the start.
    if (m_Track->EditedDuration() - 1 > start)
        return SMovieMedia::InsertEmptyTrackTime(*m_Track, start, length);
    return SMovieErrors::kNoErr;
}

short STrack::DeleteSegment(const SRangeTime& range)
{
    if (!m_Track)
        return SMovieErrors::kInvalidTrackErr;
    return SMovieMedia::DeleteTrackTime(*m_Track, STime2MovieTime(range.GetStart()),
                                        STime2MovieTime(range.GetLength()));
}

short STrack::ClearSegment(const SRangeTime& range)
{
    const short deleted = DeleteSegment(range);
    if (deleted != SMovieErrors::kNoErr)
        return deleted;
    return InsertSegment(range, nullptr, STime(0.0));
}

uint32_t STrack::GetDataFormat(SString& name) const
{
    const SMovieMedia::Media* media = GetMediaHandler();
    uint32_t format = 0;
    if (media)
        format = media->InMemory() ? (media->samples.empty() ? 0 : media->samples.front().format) : media->dataFormat;
    if (format == 0) {
        name.Clear();
        return 0;
    }
    if (m_MediaType == kSoundMedia || media->codecName.empty())
        name = SSoundDesc::GetFormatName(format);
    else
        name = SString::FromUTF8(media->codecName);
    return format;
}

bool STrack::GetName(SString& name) const
{
    return GetUserDataString(name, kNameType);
}

void STrack::SetName(const SString& name)
{
    // A rename replaces the name: the first item is the one that is read.
    while (RemoveUserDataType(kNameType) == SMovieErrors::kNoErr) {
    }
    SetUserDataString(name, kNameType);
}

short STrack::GetTrackSpec(SFileSpec* spec) const
{
    const SMovieMedia::Media* media = GetMediaHandler();
    if (spec && media && !media->InMemory())
        *spec = SFileSpec(SString::FromUTF8(media->path));
    return SMovieErrors::kNoErr;
}

bool STrack::FindSample(int64_t t, SMovieMedia::VisibleSample& found) const
{
    if (!m_Track)
        return false;
    for (const SMovieMedia::VisibleSample& sample : m_Track->VisibleSamples())
        if (t >= sample.start && t < sample.start + sample.duration) {
            found = sample;
            return true;
        }
    return false;
}

STime STrack::SampleStartTime(const STime& at) const
{
    SMovieMedia::VisibleSample sample;
    if (FindSample(STime2MovieTime(at), sample))
        return STrackTicks(sample.start);
    return GetStart();
}

STime STrack::SampleStartNext(const STime& from) const
{
    const int64_t t = STime2MovieTime(from);
    if (m_Track)
        for (const SMovieMedia::VisibleSample& sample : m_Track->VisibleSamples())
            if (sample.start > t)
                return STrackTicks(sample.start);
    return STrackTicks(-1);
}

STime STrack::SampleRange(const STime& at, SRangeTime& range) const
{
    SMovieMedia::VisibleSample sample;
    if (FindSample(STime2MovieTime(at), sample)) {
        range.SetRange(STrackTicks(sample.start), STrackTicks(sample.start + sample.duration));
        return range.GetStart();
    }
    range.SetRange(GetStart(), GetStart() + STime(10.0));
    return GetStart();
}

STime STrack::NextTrackEdit(const STime& from) const
{
    const int64_t t = STime2MovieTime(from);
    if (m_Track) {
        const std::vector<int64_t> times = m_Track->EditTimes();
        // Edits start at every boundary but the last, which ends the track.
        for (size_t i = 0; i + 1 < times.size(); ++i)
            if (times[i] > t)
                return STrackTicks(times[i]);
    }
    return STrackTicks(-1);
}

char** STrack::GetSampleAt(const STime& at, long* size, SRangeTime* range) const
{
    SMovieMedia::VisibleSample sample;
    if (!FindSample(STime2MovieTime(at), sample) || sample.index < 0)
        return nullptr;
    if (range)
        range->SetRange(STrackTicks(sample.start), STrackTicks(sample.start + sample.duration));
    const std::vector<uint8_t>& data = sample.media->samples[size_t(sample.index)].data;
    char** handle = SMemoryHandle::New(data.size());
    if (!handle)
        return nullptr;
    if (!data.empty())
        std::memcpy(*handle, data.data(), data.size());
    if (size)
        *size = long(data.size());
    return handle;
}
