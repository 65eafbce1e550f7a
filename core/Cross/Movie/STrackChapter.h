// A chapter track: a text track, never shown, whose samples name the
// chapters of the movie over their times. Another track of the movie refers
// to it (reference 'chap'); the movie's first track when the chapter track is
// made, a new empty sound track when the movie has none.
//
// A text sample is a 16-bit big-endian byte count, the text, and an 'encd'
// atom saying that the text is UTF-8 (text that starts with a byte-order mark
// is read as UTF-16, other text as UTF-8, or Latin-1 where it is not valid
// UTF-8), so that names in any script come back as they were.
#pragma once

#include "STrack.h"

#include <memory>

class SMovieEdit;

class STrackChapter : public STrack {
public:
    STrackChapter() = default;
    explicit STrackChapter(Track track) : STrack(track) {}
    ~STrackChapter() override = default;
    void LogObject() override {}

    // A new chapter track in the movie (disabled), referred to by the owner,
    // or by the movie's first track when no owner is given. Null without a
    // movie.
    static std::unique_ptr<STrackChapter> NewTrackChapter(const SMovieEdit& movie, STrack* owner);
    // The chapter track that the first track of the movie with one refers to
    // (index 1); owner, when given, is set to that track. Null when none.
    static Track GetTrackChapter(const SMovieEdit& movie, STrack* owner);
    // Removes the chapter track and the reference to it.
    static void RemoveTrackChapter(const SMovieEdit& movie);

    long NumChapters() const { return NumSamples(); }

    // Names the range: what the track showed there is replaced. 0 or the
    // failure's code.
    short AddTextRange(const SString& text, const SRangeTime& range);
    // The first chapter at or after `from` whose name holds the text (any
    // letter case); its start, and its range through found when given;
    // -1/44100 s when there is none.
    STime FindTextFrom(const STime& from, const SString& text, SRangeTime* found);
    // The same from the start of the movie, for a chapter that starts before
    // the track's end.
    bool FindChapter(const SString& text, SRangeTime& found);
    // The name of the chapter at `at`; false (and text empty) when there is none.
    bool GetTextAt(const STime& at, SString& text, SRangeTime* sample) const;

    // A text sample's bytes for the text, and the text of a sample's bytes.
    static std::vector<uint8_t> MakeTextSample(const SString& text);
    static SString ReadTextSample(const uint8_t* bytes, size_t size);
};
