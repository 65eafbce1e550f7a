// A sound track: an STrack whose sample description is a sound description,
// with a volume envelope held in a tween track that feeds it (its volume
// track, reference 'ssrc' with input type 3) and a level meter.
//
// The envelope: each sample of the volume track is a ramp of the volume
// (256 = full) from a start level to an end level over the time the sample
// shows; outside the ramps the track plays at its volume alone. Playback and
// export scale the sound by the track's volume and the envelope's level.
#pragma once

#include "STrack.h"

#include <vector>

class SSoundDesc;

class STrackSound : public STrack {
public:
    // A ramp of the envelope in track ticks, levels in 1/256 of full volume.
    struct Ramp {
        int64_t start = 0;
        int64_t end = 0;
        short from = 0;
        short to = 0;
    };

    STrackSound() = default;
    explicit STrackSound(Track track) : STrack(track) {}
    ~STrackSound() override = default;

    // Fills desc (making it a new description when it has none) with the
    // track's sound format: data format, channels, sample size and the whole
    // rate, of the stream it plays last. False, leaving desc alone, for a
    // track that is not sound or plays no stream.
    bool SoundDescription(SSoundDesc& desc) const;

    // The volume track (reference 'ssrc', index 1); made with create when
    // there is none. Null when there is none (or it cannot be made).
    Track GetVolumeTrack(bool create);
    // A new tween track in the movie, attached to this one as its volume
    // modifier. Null without a track.
    Track NewVolumeTrack();
    // A ramp of the volume from `from` to `to` over the range, in the volume
    // track (made when there is none). 0; 1 when there is no volume track.
    short MakeFadeSegment(const SRangeTime& range, short from, short to);

    // The level of the sound at the movie's current time, 0 to 255 a
    // channel: the peak over the next 1/30 s at the track's volume and
    // envelope; 0 and 0 for a disabled track or one below one percent.
    void MeterLevel(long& left, long& right) const;

    // The ramps of a sound track's volume envelope, in time order; empty when
    // it has no volume track.
    static std::vector<Ramp> VolumeRamps(const SMovieMedia::TrackMedia& track);
    // The envelope's level at a track tick (256 outside every ramp).
    static long LevelAt(const std::vector<Ramp>& ramps, int64_t tick);
};
