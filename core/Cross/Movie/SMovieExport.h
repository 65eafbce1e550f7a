// Writes a movie as edited (each track along its edit list) into a new file
// through FFmpeg: the sound of its enabled sound tracks mixed at their
// volumes and volume envelopes (tween tracks) into one stream of the chosen
// format, and for the movie formats its first enabled picture track. A picture track is copied packet by packet
// when its edit list is unchanged and the container takes its codec, and
// re-encoded (MPEG-4 part 2) otherwise. Empty time is silence and no picture.
//
// The file is written through a descriptor the caller opened (the safe
// writer's temporary), so that the caller decides whether it replaces the
// destination. One thread at a time.
#pragma once

#include "SMovieMedia.h"

#include <cstdint>
#include <functional>
#include <vector>

struct SMovieExportSettings {
    // The export component's subtype: 'WAVE', 'AIFF', 'MooV', 'mpg4' or 'snd '
    // (raw 16-bit little-endian frames).
    uint32_t subtype = 0;
    // The sound's data format: 'twos' and 'sowt' (16-bit PCM, in the byte
    // order the container needs), 'ima4' (IMA ADPCM). 'mpg4' always takes AAC.
    uint32_t soundFormat = 0;
    long sampleRate = 44100;
    int channels = 2;
    // The stretch of the movie to write, in ticks (length -1: to the end).
    // Only the sound formats take a stretch other than the whole movie.
    int64_t from = 0;
    int64_t length = -1;
    // Only this sound track (enabled or not); null: every enabled one.
    const SMovieMedia::TrackMedia* track = nullptr;
    // The movie formats only: every sound track (enabled or not) as a stream
    // of its own, at full volume and without its volume envelope, and the
    // picture track, in the movie's track order (a movie saved as it is);
    // otherwise the enabled sound tracks mixed at their volumes.
    bool separateTracks = false;
    // When given: the tracks written as streams, in the file's order (set
    // after a successful export with separate tracks).
    std::vector<const SMovieMedia::TrackMedia*>* written = nullptr;
};

// Told the fraction done (0 to 1) after each block; returns false to cancel.
using SMovieExportProgress = std::function<bool(double)>;

// 0; kUserCanceledErr when cancelled; -50 for settings no export component takes; -2003
// when a track cannot be decoded; -8961 when an encoder is missing or refuses
// the settings; -20 when writing fails.
short SMovieExportTo(const SMovieMedia& movie, const SMovieExportSettings& settings, int descriptor,
                     const SMovieExportProgress& progress);
// The same into memory (out is empty after a failure).
short SMovieExportToMemory(const SMovieMedia& movie, const SMovieExportSettings& settings, std::vector<uint8_t>& out,
                           const SMovieExportProgress& progress);
