/*
 * Stores volume ramps as tween samples and works out the level at a given time. A sample is a
 * small atom tree holding a type and two levels: MakeTweenContainerShort builds it and
 * ReadTweenSample takes it apart, so the two must agree on the layout. MakeFadeSegment appends
 * such a sample to the media in memory and shows it in the track over the range. For reading,
 * GetVolumeTweenAtTime pairs the levels with the time the sample is shown, and SVolumeTweenPackage
 * interpolates between them.
 */
#include "STrackTween.h"

#include "SBigEndian.h"
#include "SMemoryHandle.h"
#include "SMovieErrors.h"

short SVolumeTweenPackage::GetValueAtTime(const STime& t) const
{
    // -1 means no level here, as opposed to 0, which is silence.
    if (!TimeInRange(t))
        return -1;
    const double length = GetLength().GetDoubleValue();
    if (length <= 0.0)
        return m_StartLevel;
    // From 0 to 256 over 2 s to 6 s, the level at 3 s is 0 + 1 * 256 / 4 = 64. Fractions are cut
    // off.
    return short(double(m_StartLevel) + (t - GetStart()).GetDoubleValue() * double(m_EndLevel - m_StartLevel) / length);
}

std::unique_ptr<SAtomContainer> STrackTween::MakeTweenContainerShort(short from, short to)
{
    auto container = std::make_unique<SAtomContainer>();
    QTAtom tween = 0;
    uint8_t type[4];
    SBigEndian::Put32(type, uint32_t(kTweenTypeShort));
    uint8_t levels[4];
    // Start level, then end level, each 16 bits big-endian: 256 to 0 is stored as 01 00 00 00. The
    // casts keep the sign bits, so negative levels read back unchanged.
    SBigEndian::Put16(levels, uint16_t(from));
    SBigEndian::Put16(levels + 2, uint16_t(to));
    // The parent must go in first, since it gives the atom that the other two are inserted under;
    // the chain stops at the first failure.
    if (container->InsertChild(SAtomContainer::kRoot, kTweenAtom, 1, 0, nullptr, 0, &tween) != SMovieErrors::kNoErr ||
        container->InsertChild(tween, kTweenTypeAtom, 1, 0, type, 4, nullptr) != SMovieErrors::kNoErr ||
        container->InsertChild(tween, kTweenDataAtom, 1, 0, levels, 4, nullptr) != SMovieErrors::kNoErr)
        return nullptr;
    return container;
}

bool STrackTween::ReadTweenSample(const uint8_t* bytes, size_t size, short& from, short& to)
{
    const auto container = SAtomContainer::Parse(bytes, size);
    if (!container)
        return false;
    const QTAtom tween = container->FindChildByIndex(SAtomContainer::kRoot, kTweenAtom, 1);
    long typeSize = 0, dataSize = 0;
    const uint8_t* type =
        tween ? container->GetData(container->FindChildByIndex(tween, kTweenTypeAtom, 1), &typeSize) : nullptr;
    const uint8_t* data =
        tween ? container->GetData(container->FindChildByIndex(tween, kTweenDataAtom, 1), &dataSize) : nullptr;
    // Both atoms must be present and at least four bytes long, and the type must be the short one.
    // On failure from and to keep the caller's values.
    if (!type || typeSize < 4 || long(SBigEndian::Get32(type)) != kTweenTypeShort || !data || dataSize < 4)
        return false;
    from = short(SBigEndian::Get16(data));
    to = short(SBigEndian::Get16(data + 2));
    return true;
}

short STrackTween::MakeFadeSegment(const SRangeTime& range, short from, short to)
{
    SMovieMedia::Media* media = GetMediaHandler();
    if (!m_Track || !media || !media->InMemory())
        return SMovieErrors::kInvalidTrackErr;
    const auto container = MakeTweenContainerShort(from, to);
    if (!container)
        return SMovieErrors::kMemFullErr;
    // Taken from the length alone; an empty range is refused before the media is touched.
    const int64_t length = STime2MovieTime(range.GetLength());
    if (length <= 0)
        return SMovieErrors::kParamErr;
    // The sample goes at the end of the media, then into the track over the range.
    const int64_t sampleTime = media->MemoryDuration();
    media->samples.push_back(SMovieMedia::Sample{container->Flatten(), length, 0});
    media->sampleCount = long(media->samples.size());
    return SMovieMedia::InsertMediaIntoTrack(*m_Track, STime2MovieTime(range.GetStart()), sampleTime, length);
}

// The result refers to one static package shared by all tracks. The next call overwrites it, so
// copy it to keep it or to compare two times.
SVolumeTweenPackage& STrackTween::GetVolumeTweenAtTime(const STime& t) const
{
    static SVolumeTweenPackage s_Package;
    SRangeTime range;
    long size = 0;
    char** sample = GetSampleAt(t, &size, &range);
    short from = 0, to = 0;
    if (sample && ReadTweenSample(reinterpret_cast<const uint8_t*>(*sample), size_t(size), from, to)) {
        s_Package = SVolumeTweenPackage(range, from, to);
    } else {
        // Nothing shown at t: a ramp of no length, which gives no level.
        s_Package = SVolumeTweenPackage(SRangeTime(t, t), 0, 0);
    }
    SMemoryHandle::Release(sample);
    return s_Package;
}

// Goes through the shared package too, and so changes what an earlier reference from
// GetVolumeTweenAtTime shows.
short STrackTween::GetVolumeValueAtTime(const STime& t) const
{
    return GetVolumeTweenAtTime(t).GetValueAtTime(t);
}
