/*
 * Keeps a movie's chapter names as text samples in a track of their own, which another track
 * points to through a 'chap' reference. NewTrackChapter makes the pair, GetTrackChapter finds it
 * again by that reference, and RemoveTrackChapter uses the same lookup to undo it. AddTextRange
 * turns a name into bytes with MakeTextSample and places them in the track's edits; the searches
 * and GetTextAt go the other way through ReadTextSample. Work on samples is done in whole ticks,
 * while callers pass and receive STime.
 */
#include "STrackChapter.h"

#include "SBigEndian.h"
#include "SMemoryHandle.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SString.h"

#include <algorithm>

namespace {

// Written after the text by MakeTextSample. ReadTextSample doesn't look at it and judges the
// encoding from the text's own bytes.
constexpr uint32_t kChapterEncodingAtom = 0x656E6364; // 'encd'
constexpr uint32_t kChapterUTF8 = 0x00000100;

} // namespace

std::vector<uint8_t> STrackChapter::MakeTextSample(const SString& text)
{
    std::string utf8 = text.ToUTF8();
    // The count field has 16 bits, so longer text is cut to 65,535 bytes, which keeps the count
    // equal to the bytes stored.
    if (utf8.size() > 0xFFFF)
        utf8.resize(0xFFFF);
    // Two bytes of count, the text, then a 12-byte atom: "Intro" takes 2 + 5 + 12 = 19 bytes, with
    // the atom at offset 7.
    std::vector<uint8_t> bytes(2 + utf8.size() + 12);
    SBigEndian::Put16(bytes.data(), uint16_t(utf8.size()));
    std::copy(utf8.begin(), utf8.end(), bytes.begin() + 2);
    uint8_t* atom = bytes.data() + 2 + utf8.size();
    SBigEndian::Put32(atom, 12);
    SBigEndian::Put32(atom + 4, kChapterEncodingAtom);
    SBigEndian::Put32(atom + 8, kChapterUTF8);
    return bytes;
}

SString STrackChapter::ReadTextSample(const uint8_t* bytes, size_t size)
{
    if (!bytes || size < 2)
        return SString();
    // A count larger than the bytes present is cut to what is there, so the reads below stay
    // inside the sample.
    const size_t length = std::min<size_t>(SBigEndian::Get16(bytes), size - 2);
    const uint8_t* text = bytes + 2;
    if (length >= 2 && ((text[0] == 0xFE && text[1] == 0xFF) || (text[0] == 0xFF && text[1] == 0xFE))) {
        const bool big = text[0] == 0xFE;
        std::u16string units;
        // Starts past the two-byte mark; an odd last byte is dropped. FE FF 00 41 gives the single
        // unit 0x0041, "A".
        for (size_t i = 2; i + 1 < length; i += 2)
            units.push_back(char16_t(big ? (text[i] << 8) | text[i + 1] : (text[i + 1] << 8) | text[i]));
        return SString(units);
    }
    return SString::FromUTF8OrLatin1(std::string_view(reinterpret_cast<const char*>(text), length));
}

std::unique_ptr<STrackChapter> STrackChapter::NewTrackChapter(const SMovieEdit& movie, STrack* owner)
{
    Movie m = movie.GetMovie();
    if (!m)
        return nullptr;
    Track chapters = m->NewTrack(kTextMedia, 0);
    if (!chapters)
        return nullptr;
    auto track = std::make_unique<STrackChapter>(chapters);
    track->Enable(false); // chapter names are never shown
    STrack first;
    // In a movie that was empty, the chapter track made above is itself track 1, and it must not
    // become its own owner.
    if (!owner) {
        // The movie's first track refers to it; a movie of no other track gets an empty sound track for that.
        Track firstTrack = m->TrackAt(1) != chapters ? m->TrackAt(1) : nullptr;
        if (!firstTrack)
            firstTrack = m->NewTrack(kSoundMedia, 0x100);
        first.SetTrack(firstTrack);
        owner = &first;
    }
    owner->AddReference(chapters, kChapterReference);
    return track;
}

// Goes by the reference, not by media type, so other text tracks are passed over. When nothing is
// found, owner keeps its old track.
Track STrackChapter::GetTrackChapter(const SMovieEdit& movie, STrack* owner)
{
    Movie m = movie.GetMovie();
    for (long i = 1; m && i <= m->TrackCount(); ++i) {
        Track track = m->TrackAt(i);
        if (Track chapters = track->Reference(kChapterReference, 1)) {
            if (owner)
                owner->SetTrack(track);
            return chapters;
        }
    }
    return nullptr;
}

void STrackChapter::RemoveTrackChapter(const SMovieEdit& movie)
{
    STrack owner;
    Track chapters = GetTrackChapter(movie, &owner);
    if (!chapters)
        return;
    // The reference goes first, while both tracks are still in the movie.
    owner.DeleteReference(kChapterReference, 1);
    STrack(chapters).Dispose();
}

// Deletes the range's time and then inserts a sample of the same length at the same start, so
// later chapters keep their times. The arguments are checked before anything is changed.
short STrackChapter::AddTextRange(const SString& text, const SRangeTime& range)
{
    SMovieMedia::Media* media = GetMediaHandler();
    if (!m_Track || !media || !media->InMemory())
        return SMovieErrors::kInvalidTrackErr;
    const int64_t start = STime2MovieTime(range.GetStart());
    const int64_t length = STime2MovieTime(range.GetLength());
    if (start < 0 || length <= 0)
        return SMovieErrors::kParamErr;
    SMovieMedia::DeleteTrackTime(*m_Track, start, length);
    // Read before the push: the old end of the media is where the new sample begins, and the
    // insertion below needs that media time.
    const int64_t sampleTime = media->MemoryDuration();
    media->samples.push_back(SMovieMedia::Sample{MakeTextSample(text), length, kTextMedia});
    media->sampleCount = long(media->samples.size());
    return SMovieMedia::InsertMediaIntoTrack(*m_Track, start, sampleTime, length);
}

STime STrackChapter::FindTextFrom(const STime& from, const SString& text, SRangeTime* found)
{
    const int64_t t = STime2MovieTime(from);
    SString wanted = text;
    wanted.MakeLower();
    if (m_Track)
        for (const SMovieMedia::VisibleSample& sample : m_Track->VisibleSamples()) {
            // A chapter already running at `from` is skipped, since its start lies before it. A
            // negative index refers to no sample in memory and can't be used to look up bytes.
            if (sample.start < t || sample.index < 0)
                continue;
            const std::vector<uint8_t>& data = sample.media->samples[size_t(sample.index)].data;
            SString name = ReadTextSample(data.data(), data.size());
            name.MakeLower();
            if (name.Find(wanted) < 0)
                continue;
            const STime start = MovieTime2STime(long(sample.start));
            if (found)
                found->SetRange(start, MovieTime2STime(long(sample.start + sample.duration)));
            return start;
        }
    return MovieTime2STime(-1);
}

// A failed search gives -1 tick and fails the test against zero. The limit is one tick short of
// the track's end: with 441,000 ticks, a chapter must start before tick 440,999.
bool STrackChapter::FindChapter(const SString& text, SRangeTime& found)
{
    const STime start = FindTextFrom(STime(0.0), text, &found);
    const STime end = m_Track ? MovieTime2STime(long(m_Track->EditedDuration() - 1)) : STime(0.0);
    return start >= STime(0.0) && start < end;
}

bool STrackChapter::GetTextAt(const STime& at, SString& text, SRangeTime* sample) const
{
    long size = 0;
    char** bytes = GetSampleAt(at, &size, sample);
    if (!bytes) {
        text.Clear();
        return false;
    }
    text = ReadTextSample(reinterpret_cast<const uint8_t*>(*bytes), size_t(size));
    // GetSampleAt hands over its own copy of the bytes, which is released once the text has been
    // read from it.
    SMemoryHandle::Release(bytes);
    return true;
}
