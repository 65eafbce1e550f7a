// Reads the sound of one track of a movie file in order: 16-bit signed
// samples in host order, interleaved, at a chosen rate and channel count (1
// or 2), converted by libswresample. Positions are those of the source file's
// timeline; frames before the track's media and after its end are silent.
// Start decodes from the beginning of the stream and drops what lies before
// the wanted tick, so that every frame is exactly where a whole decoding puts
// it. One thread at a time.
#pragma once

#include "SMovieMedia.h"

#include <cstdint>
#include <memory>

class SMovieSoundReader {
public:
    SMovieSoundReader(const SMovieMedia::TrackMedia& track, int rate, int channels);
    ~SMovieSoundReader();
    SMovieSoundReader(const SMovieSoundReader&) = delete;
    SMovieSoundReader& operator=(const SMovieSoundReader&) = delete;

    // Opens the stream afresh and places the reader at the tick `from`. 0;
    // -50 for a track that is not sound or a bad rate or channel count; -2003
    // when the stream cannot be decoded; -108 without memory.
    short Start(int64_t from);
    // The next `frames` frames into out (frames × channels samples).
    short Read(long frames, int16_t* out);

private:
    struct State;
    const SMovieMedia::TrackMedia& m_Track;
    int m_Rate;
    int m_Channels;
    std::unique_ptr<State> m_State;
};
