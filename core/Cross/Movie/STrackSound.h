// A sound track: an STrack whose sample description is a sound description.
#pragma once

#include "STrack.h"

class SSoundDesc;

class STrackSound : public STrack {
public:
    STrackSound() = default;
    explicit STrackSound(Track track) : STrack(track) {}
    ~STrackSound() override = default;

    // Fills desc (making it a new description when it has none) with the
    // track's sound format: data format, channels, sample size and the whole
    // rate. False, leaving desc alone, for a track that is not sound.
    bool SoundDescription(SSoundDesc& desc) const;
};
