// Reads the sound of one stream of a movie file in order: 16-bit signed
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
    SMovieSoundReader(const SMovieMedia::Media& media, int rate, int channels);
    ~SMovieSoundReader();
    SMovieSoundReader(const SMovieSoundReader&) = delete;
    SMovieSoundReader& operator=(const SMovieSoundReader&) = delete;

    // Opens the stream afresh and places the reader at the tick `from`. 0;
    // -50 for a media that is not a sound stream or a bad rate or channel count; -2003
    // when the stream cannot be decoded; -108 without memory. With seek, the
    // reader seeks near `from` instead of decoding from the start: quicker,
    // its frames placed by the stream's time stamps to within a few frames
    // (for meters, not for what is written).
    short Start(int64_t from, bool seek = false);
    // The next `frames` frames into out (frames × channels samples).
    short Read(long frames, int16_t* out);

private:
    struct State;
    const SMovieMedia::Media& m_Media;
    int m_Rate;
    int m_Channels;
    std::unique_ptr<State> m_State;
};
