/*
 * Describes a sound track's format, keeps its volume envelope in a separate tween track, and
 * meters its current level. MakeFadeSegment gets or makes that volume track and lets STrackTween
 * write the ramp as a sample. VolumeRamps reads those samples back as a list, which LevelAt
 * interpolates at a tick. MeterLevel multiplies that level by the track's volume and applies the
 * result to the peak of a short stretch of decoded sound. The link between the tracks is both the
 * 'ssrc' reference and the input type in the sound media's input map, and VolumeRamps needs both.
 */
#include "STrackSound.h"

#include "SAtomContainer.h"
#include "SBigEndian.h"
#include "SMovieErrors.h"
#include "SMovieSoundReader.h"
#include "SSoundDesc.h"
#include "STrackTween.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The input type that the media's input map gives the modifier reference of
// this index; 0 when it gives none.
long TrackSoundInputType(const SMovieMedia::Media& media, long index)
{
    if (media.inputMap.empty())
        return 0;
    const auto map = SAtomContainer::Parse(media.inputMap.data(), media.inputMap.size());
    if (!map)
        return 0;
    // Input atoms carry the reference's index as their ID, so they are found by ID and not by
    // their order in the map.
    const QTAtom input = map->FindChildByID(SAtomContainer::kRoot, STrack::kInputMapInput, QTAtomID(index));
    long size = 0;
    const uint8_t* type = input ? map->GetData(map->FindChildByIndex(input, STrack::kInputMapType, 1), &size) : nullptr;
    // Data shorter than four bytes counts as no type; the resulting 0 can't match
    // kVolumeModifierInput.
    return type && size >= 4 ? long(int32_t(SBigEndian::Get32(type))) : 0;
}

} // namespace

bool STrackSound::SoundDescription(SSoundDesc& desc) const
{
    if (!m_Track || m_Track->mediaType != kSoundMedia)
        return false;
    // The stream of the last segment that plays one, else the track's own.
    const SMovieMedia::Media* media = m_Track->media.get();
    // Runs through all the edits without stopping, so a later stream replaces an earlier one.
    for (const SMovieMedia::Segment& segment : m_Track->edits)
        if (segment.media && !segment.media->InMemory())
            media = segment.media.get();
    if (!media || media->InMemory())
        return false;
    // Reached after the track's own checks have passed, so a track without a stream leaves desc
    // alone. An existing description is reused and its fields overwritten.
    if (!desc.GetHandle() && !desc.New())
        return false;
    desc.SetDataFormat(media->dataFormat);
    desc.SetNumChannels(short(media->channels));
    desc.SetSampleSize(short(media->sampleSize));
    // The 16.16 field holds whole rates up to 65,535 Hz.
    desc.SetSampleRate(std::clamp(media->sampleRate, 0, 65535));
    return true;
}

Track STrackSound::GetVolumeTrack(bool create)
{
    if (Track volume = GetReference(kModifierReference, 1))
        return volume;
    return create ? NewVolumeTrack() : nullptr;
}

Track STrackSound::NewVolumeTrack()
{
    if (!m_Track || !m_Track->movie)
        return nullptr;
    Track volume = m_Track->movie->NewTrack(kTweenMedia, 0);
    if (!volume)
        return nullptr;
    // Records input type 3 for the new reference; without it VolumeRamps would pass the track over
    // and its ramps would have no effect.
    AttachModifierTrack(volume, kVolumeModifierInput);
    return volume;
}

// Levels are in 1/256 of full volume, so a full fade-out is 256 to 0. Failure codes from the tween
// track are passed on unchanged.
short STrackSound::MakeFadeSegment(const SRangeTime& range, short from, short to)
{
    Track volume = GetVolumeTrack(true);
    if (!volume)
        return 1;
    // The tween's samples are in memory from the start: nothing is to be preloaded.
    return STrackTween(volume).MakeFadeSegment(range, from, to);
}

std::vector<STrackSound::Ramp> STrackSound::VolumeRamps(const SMovieMedia::TrackMedia& track)
{
    std::vector<Ramp> ramps;
    const auto found = track.references.find(kModifierReference);
    if (found == track.references.end())
        return ramps;
    for (size_t i = 0; i < found->second.size(); ++i) {
        // References count from 1, the vector from 0.
        const long index = long(i + 1);
        const SMovieMedia::TrackMedia* modifier = track.Reference(kModifierReference, index);
        // A disabled volume track gives no ramps, which leaves LevelAt at its neutral 256.
        if (!modifier || modifier->mediaType != kTweenMedia || !modifier->enabled ||
            TrackSoundInputType(*track.media, index) != kVolumeModifierInput)
            continue;
        for (const SMovieMedia::VisibleSample& sample : modifier->VisibleSamples()) {
            if (sample.index < 0)
                continue;
            const std::vector<uint8_t>& data = sample.media->samples[size_t(sample.index)].data;
            short levelFrom = 0, levelTo = 0;
            // Samples that don't hold a pair of short levels are left out.
            if (STrackTween::ReadTweenSample(data.data(), data.size(), levelFrom, levelTo))
                ramps.push_back({sample.start, sample.start + sample.duration, levelFrom, levelTo});
        }
        break; // one volume track
    }
    return ramps;
}

// The first ramp holding the tick wins. A ramp's end is outside it, so a match has a length above
// zero and the division is sound. From 256 to 0 over 44,100 ticks, tick 11,025 gives 256 - 64 =
// 192.
long STrackSound::LevelAt(const std::vector<Ramp>& ramps, int64_t tick)
{
    for (const Ramp& ramp : ramps)
        if (tick >= ramp.start && tick < ramp.end)
            return long(double(ramp.from) +
                        double(tick - ramp.start) * double(ramp.to - ramp.from) / double(ramp.end - ramp.start));
    return 256;
}

void STrackSound::MeterLevel(long& left, long& right) const
{
    left = right = 0;
    // GetVolume truncates to whole percent, so a raw volume of 2 (0.78%) already counts as silent.
    if (!m_Track || !m_Track->movie || !m_Track->enabled || GetVolume() == 0)
        return;
    // The stream and place the track plays at the movie's current time.
    const int64_t now = m_Track->movie->GetCurrentTime();
    // Segments hold durations but no start, so their starts are summed on the way. After 1,000
    // empty ticks, a segment with source 500 plays media tick 700 at movie tick 1,200.
    int64_t start = 0;
    const SMovieMedia::Segment* playing = nullptr;
    for (const SMovieMedia::Segment& segment : m_Track->edits) {
        if (now >= start && now < start + segment.duration) {
            playing = &segment;
            break;
        }
        start += segment.duration;
    }
    if (!playing || playing->empty || !playing->media || playing->media->InMemory())
        return;
    // 44,100 / 30 = 1,470 frames, read as 2,940 interleaved values: even places left, odd places
    // right.
    constexpr long kWindow = SMovieMedia::kTimeScale / 30;
    std::vector<int16_t> frames(size_t(kWindow) * 2);
    SMovieSoundReader reader(*playing->media, int(SMovieMedia::kTimeScale), 2);
    if (reader.Start(playing->source + (now - start), true) != SMovieErrors::kNoErr ||
        reader.Read(kWindow, frames.data()) != SMovieErrors::kNoErr)
        return;
    int peak[2] = {0, 0};
    for (size_t i = 0; i < frames.size(); ++i)
        peak[i % 2] = std::max(peak[i % 2], std::abs(int(frames[i])));
    // Both factors are 1.0 at 256. A peak of 16,384 at volume 128 and level 256 gives 63; the
    // limit of 255 catches volumes above full.
    const double gain = double(m_Track->volume) / 256.0 * double(LevelAt(VolumeRamps(*m_Track), now)) / 256.0;
    left = std::min(255L, long(double(peak[0]) * gain * 255.0 / 32767.0));
    right = std::min(255L, long(double(peak[1]) * gain * 255.0 / 32767.0));
}
