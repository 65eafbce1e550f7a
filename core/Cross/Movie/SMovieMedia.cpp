/*
 * Holds a movie as tracks with edit lists, builds it from a file, edits it and runs its clock. A
 * track's segments follow each other without gaps from time 0, so a segment's start is the sum of
 * the durations before it, and pauses are stored as empty segments. Open makes the tracks from
 * FFmpeg's streams and, for QuickTime files, from the boxes SMovieFile reads. The edit methods
 * cut, copy and join segments and leave the file alone. Playing stores no moving position: TimeNow
 * works it out from m_Time, m_SinceMicros and m_Rate, so these must be renewed together whenever
 * the clock's rules change.
 */
#include "SMovieMedia.h"

#include "SDataBlock.h"
#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SMovieFile.h"
#include "SQuickTime.h"
#include "SRawFile.h"
#include "SSoundDesc.h"
#include "SString.h"

#include "SFFmpegSupport.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr AVRational kMovieMediaTicks{1, int(SMovieMedia::kTimeScale)};

bool MovieMediaIsQuickTimeFamily(const AVFormatContext& format)
{
    // FFmpeg names this demuxer with a list of formats that has \"mov\" among them, hence the
    // search for a part of the name.
    return format.iformat && std::strstr(format.iformat->name, "mov") != nullptr;
}

// The four-character code of a stream's sample description: the one stored
// in the file when there is one, else the code of its codec.
uint32_t MovieMediaFormatOf(const AVCodecParameters& codec)
{
    // DV is decided before the stored tag is looked at, so its code follows the picture height
    // even when the file has a tag. 576 lines is the PAL size.
    if (codec.codec_id == AV_CODEC_ID_DVVIDEO)
        return codec.height == 576 ? MakeFourCharCode("dvcp") : MakeFourCharCode("dvc ");
    if (codec.codec_tag != 0) {
        const uint32_t t = codec.codec_tag; // first character in the low byte
        // Turns the byte order round so that the first character ends in the high byte: the tag
        // 0x31637661 of 'avc1' becomes 0x61766331.
        return ((t & 0xFF) << 24) | (((t >> 8) & 0xFF) << 16) | (((t >> 16) & 0xFF) << 8) | (t >> 24);
    }
    switch (codec.codec_id) {
    case AV_CODEC_ID_PCM_S16LE:
        return MakeFourCharCode("sowt");
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S8:
        return MakeFourCharCode("twos");
    case AV_CODEC_ID_PCM_U8:
        return MakeFourCharCode("raw ");
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
        return MakeFourCharCode("in24");
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
        return MakeFourCharCode("in32");
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
        return MakeFourCharCode("fl32");
    case AV_CODEC_ID_AAC:
        return MakeFourCharCode("mp4a");
    case AV_CODEC_ID_MP3:
        return MakeFourCharCode(".mp3");
    case AV_CODEC_ID_ADPCM_IMA_QT:
        return MakeFourCharCode("ima4");
    case AV_CODEC_ID_ALAC:
        return MakeFourCharCode("alac");
    case AV_CODEC_ID_VORBIS:
        return MakeFourCharCode("OggV");
    case AV_CODEC_ID_MPEG4:
        return MakeFourCharCode("mp4v");
    case AV_CODEC_ID_H264:
        return MakeFourCharCode("avc1");
    case AV_CODEC_ID_MJPEG:
        return MakeFourCharCode("jpeg");
    default:
        return 0;
    }
}

uint32_t MovieMediaTypeOf(const AVCodecParameters& codec)
{
    switch (codec.codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        return SMovieMedia::kSoundMedia;
    case AVMEDIA_TYPE_VIDEO:
        return SMovieMedia::kVideoMedia;
    case AVMEDIA_TYPE_SUBTITLE:
        return SMovieMedia::kTextMedia;
    case AVMEDIA_TYPE_DATA:
        // Of the data streams only timecode gets a type; others get 0, as unknown kinds do. The
        // tag is compared through MKTAG because FFmpeg keeps the first character in the low byte.
        return codec.codec_tag == MKTAG('t', 'm', 'c', 'd') ? MakeFourCharCode("tmcd") : 0;
    default:
        return 0;
    }
}

// An unknown time becomes 0, so callers that must tell unknown from zero have to test for
// AV_NOPTS_VALUE themselves, as Open does for durations.
int64_t ToMovieTicks(int64_t value, AVRational base)
{
    return value == AV_NOPTS_VALUE ? 0 : av_rescale_q(value, base, kMovieMediaTicks);
}

using MovieMediaSegment = SMovieMedia::Segment;
using MovieMediaEdits = std::vector<MovieMediaSegment>;

int64_t MovieMediaLengthOf(const MovieMediaEdits& edits)
{
    int64_t total = 0;
    for (const MovieMediaSegment& segment : edits)
        total += segment.duration;
    return total;
}

// The index of the segment that starts at t, splitting one when t falls
// inside it; the segment count when t is the end. A t past the end first
// gets empty time up to it.
size_t MovieMediaSplitAt(MovieMediaEdits& edits, int64_t t)
{
    const int64_t length = MovieMediaLengthOf(edits);
    // With a length of 100 and t at 150, an empty segment of 50 is added. The loop then finds no
    // start at 150 and the new segment count is returned.
    if (t > length)
        edits.push_back(MovieMediaSegment{0, t - length, true, nullptr});
    int64_t start = 0;
    for (size_t i = 0; i < edits.size(); ++i) {
        MovieMediaSegment& segment = edits[i];
        if (t == start)
            return i;
        // Splitting {source 100, duration 50} at 20 leaves {100, 20} and {120, 30} and returns the
        // index of the second. The tail is copied before the head is shortened, and `segment` must
        // not be used after the insert, which may move the storage.
        if (t < start + segment.duration) {
            MovieMediaSegment tail = segment;
            const int64_t head = t - start;
            segment.duration = head;
            tail.duration -= head;
            // Empty time has no place in any media, so its source does not advance.
            if (!tail.empty)
                tail.source += head;
            edits.insert(edits.begin() + long(i) + 1, tail);
            return i + 1;
        }
        start += segment.duration;
    }
    return edits.size();
}

// Joins neighbours that continue each other (the same media without a gap,
// or empty time after empty time) and drops pieces of no length.
void MovieMediaCoalesce(MovieMediaEdits& edits)
{
    MovieMediaEdits joined;
    for (MovieMediaSegment& segment : edits) {
        if (segment.duration <= 0)
            continue;
        if (!joined.empty()) {
            MovieMediaSegment& last = joined.back();
            const bool bothEmpty = last.empty && segment.empty;
            // {0, 20} and {20, 30} of one media become {0, 50}; {0, 20} and {25, 30} stay apart,
            // as joining them would show the skipped 5. Media are compared by pointer, so equal
            // copies of one media do not join.
            const bool continues = !last.empty && !segment.empty && last.media == segment.media &&
                                   last.source + last.duration == segment.source;
            if (bothEmpty || continues) {
                last.duration += segment.duration;
                continue;
            }
        }
        joined.push_back(std::move(segment));
    }
    edits = std::move(joined);
}

// The segments of [from, from + length), empty time where the list is shorter.
MovieMediaEdits MovieMediaSlice(MovieMediaEdits edits, int64_t from, int64_t length)
{
    // The list is taken by value, so these cuts leave the track's own list as it was. The earlier
    // cut comes first: a later one adds segments only behind it, and `first` stays right. From a
    // list of 100, a slice of 50 at 80 is 20 of the list and 30 of empty time.
    const size_t first = MovieMediaSplitAt(edits, from);
    const size_t last = MovieMediaSplitAt(edits, from + length);
    return MovieMediaEdits(edits.begin() + long(first), edits.begin() + long(last));
}

void MovieMediaInsertAt(MovieMediaEdits& edits, int64_t at, const MovieMediaEdits& pieces)
{
    edits.insert(edits.begin() + long(MovieMediaSplitAt(edits, at)), pieces.begin(), pieces.end());
    // Closes the cut again where the pieces continue what stands beside them, so that repeated
    // edits do not leave needless boundaries for EditTimes.
    MovieMediaCoalesce(edits);
}

// The box information of the file's track with this ID; null when there is none.
const SMovieFile::Track* MovieMediaStoredTrack(const SMovieFile& boxes, long id)
{
    for (const SMovieFile::Track& stored : boxes.Tracks())
        if (long(stored.trackID) == id)
            return &stored;
    return nullptr;
}

// Whether the movie engine keeps a stored track's samples in memory.
bool MovieMediaHeldInMemory(const SMovieFile::Track& stored)
{
    // Open uses this twice: to pass over such tracks among FFmpeg's streams, and to read them from
    // the boxes instead. Both must agree, or a track would appear twice or be lost.
    return stored.handler == SMovieMedia::kTextMedia || stored.handler == SMovieMedia::kTweenMedia;
}

// What the boxes say beyond the stream: enable flag, volume, references,
// input map and user data.
void MovieMediaTakeStoredTrack(const SMovieFile::Track& stored, SMovieMedia::TrackMedia& track)
{
    // The track's mediaType and media must be set before this is called, as the volume depends on
    // the one and the input map is stored in the other.
    track.userData = stored.userData;
    track.references = stored.references;
    // The engine does not choose between the tracks of an alternate group:
    // a track left disabled only as a later member of one still plays.
    track.enabled = stored.enabled || stored.alternateGroup != 0;
    if (track.mediaType == SMovieMedia::kSoundMedia)
        track.volume = stored.volume;
    if (!stored.inputMap.empty())
        track.media->inputMap = stored.inputMap;
}

// A track whose samples the file holds and the engine keeps in memory, read
// from the file. False when a sample cannot be read.
bool MovieMediaReadMemoryTrack(const SFileSpec& file, const SMovieFile::Track& stored, SMovieMedia::TrackMedia& track)
{
    auto media = std::make_shared<SMovieMedia::Media>();
    media->mediaType = stored.handler;
    SRawFile raw;
    // The file is opened only when there are samples to fetch; a track without samples is valid
    // and gets an empty media.
    const bool opened = !stored.samples.empty() && raw.Open(kReadPermission, true, file);
    if (!stored.samples.empty() && !opened)
        return false;
    const auto fileSize = uint64_t(std::max<int64_t>(0, opened ? raw.GetFileSize() : 0));
    SDataBlock block;
    for (const SMovieFile::SampleRef& ref : stored.samples) {
        SMovieMedia::Sample sample;
        sample.duration = ref.duration;
        sample.format = ref.format;
        // A sample of no bytes keeps its duration with empty data, so the samples after it stay at
        // their times.
        if (ref.size > 0) {
            // A sample outside the file or read short fails the whole track, and with it Open,
            // rather than leaving a gap in the text or tween data.
            if (ref.offset + ref.size > fileSize || !raw.SetPos(int64_t(ref.offset)) ||
                raw.Read(block, int32_t(ref.size), true) != int32_t(ref.size))
                return false;
            sample.data.assign(block.GetPtr(), block.GetPtr() + ref.size);
        }
        media->samples.push_back(std::move(sample));
    }
    media->sampleCount = long(media->samples.size());
    track.media = media;
    track.mediaType = stored.handler;
    const int64_t length = media->MemoryDuration();
    // A stored edit list is taken as it stands, even an empty one, which leaves the track without
    // any time. Only a track without a list shows its whole media once. A negative media time
    // marks an empty edit, kept so that later edits hold their place.
    if (stored.hasEdits) {
        for (const SMovieFile::Edit& edit : stored.edits)
            track.edits.push_back(edit.mediaTime < 0 ? MovieMediaSegment{0, edit.duration, true, nullptr}
                                                     : MovieMediaSegment{edit.mediaTime, edit.duration, false, media});
    } else if (length > 0) {
        track.edits.push_back(MovieMediaSegment{0, length, false, media});
    }
    MovieMediaCoalesce(track.edits);
    return true;
}

} // namespace

int64_t SMovieMedia::Media::MemoryDuration() const
{
    int64_t total = 0;
    for (const Sample& sample : samples)
        total += sample.duration;
    return total;
}

// Spans are half open: with durations 10 and 20, t 10 is sample 1 starting at 10, and t 30 gives
// -1. `start` is left untouched when nothing is found, and a sample of no duration is never found.
long SMovieMedia::Media::SampleAt(int64_t t, int64_t* start) const
{
    int64_t at = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (t >= at && t < at + samples[i].duration) {
            if (start)
                *start = at;
            return long(i);
        }
        at += samples[i].duration;
    }
    return -1;
}

const std::string& SMovieMedia::TrackMedia::Path() const
{
    // The return is a reference, so the empty path needs an object that outlives the call.
    static const std::string none;
    return media ? media->path : none;
}

int64_t SMovieMedia::TrackMedia::EditedDuration() const
{
    return MovieMediaLengthOf(edits);
}

// Finds the segment at track time t and carries the distance into it over to the media. With the
// segment starting at 50, source 0 and media beginning at 10, t 80 is media time 30, returned as
// 20 because the result counts from the media's beginning. Empty time, a segment reaching past the
// media and a t outside the list all give -1.
int64_t SMovieMedia::TrackMedia::MediaTimeAt(int64_t t) const
{
    int64_t start = 0;
    for (const MovieMediaSegment& segment : edits) {
        if (t >= start && t < start + segment.duration) {
            if (segment.empty || !segment.media)
                return -1;
            const int64_t at = segment.source + (t - start);
            const Media& m = *segment.media;
            return at >= m.Begin() && at < m.End() ? at - m.Begin() : -1;
        }
        start += segment.duration;
    }
    return -1;
}

// Gives the outer bounds, in track time, of what holds media; gaps between are not reported, and
// both are 0 when there is none. A segment of 100 starting at 50 with source 0, over media from 10
// to 80, gives 60 and 130.
void SMovieMedia::TrackMedia::MediaSpan(int64_t& first, int64_t& end) const
{
    first = end = 0;
    bool found = false;
    int64_t start = 0;
    for (const MovieMediaSegment& segment : edits) {
        if (!segment.empty && segment.media) {
            // The part of the segment that holds media.
            const int64_t from = std::max(segment.source, segment.media->Begin());
            const int64_t to = std::min(segment.source + segment.duration, segment.media->End());
            if (from < to) {
                // `first` is fixed by the first segment with media, while `end` moves on with each
                // later one.
                if (!found)
                    first = start + from - segment.source;
                end = start + to - segment.source;
                found = true;
            }
        }
        start += segment.duration;
    }
}

// Media in a file gives one piece per segment with index -1; media in memory gives a piece for
// each sample the segment touches. The media pointer in a piece owns nothing, so the result must
// not outlive the segments it came from.
std::vector<SMovieMedia::VisibleSample> SMovieMedia::TrackMedia::VisibleSamples() const
{
    std::vector<VisibleSample> visible;
    int64_t start = 0;
    for (const MovieMediaSegment& segment : edits) {
        if (!segment.empty && segment.media) {
            const Media& m = *segment.media;
            const int64_t segmentEnd = segment.source + segment.duration;
            if (!m.InMemory()) {
                const int64_t from = std::max(segment.source, m.Begin());
                const int64_t to = std::min(segmentEnd, m.End());
                if (from < to)
                    visible.push_back({start + from - segment.source, to - from, &m, -1});
            } else {
                int64_t at = 0;
                for (size_t i = 0; i < m.samples.size(); ++i) {
                    // Three samples of 10 under a segment with source 5 and duration 10 give two
                    // pieces of 5: the end of the first sample and the start of the second. The
                    // third has from 20 and to 15 and is left out.
                    const int64_t from = std::max(segment.source, at);
                    const int64_t to = std::min(segmentEnd, at + m.samples[i].duration);
                    if (from < to)
                        visible.push_back({start + from - segment.source, to - from, &m, long(i)});
                    at += m.samples[i].duration;
                }
            }
        }
        start += segment.duration;
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const VisibleSample& a, const VisibleSample& b) { return a.start < b.start; });
    return visible;
}

// Segments of 40 and 60 give 0, 40 and 100: each start, then the end of the last. A track without
// edits gives no times, not a lone 0.
std::vector<int64_t> SMovieMedia::TrackMedia::EditTimes() const
{
    std::vector<int64_t> times;
    int64_t start = 0;
    for (const MovieMediaSegment& segment : edits) {
        times.push_back(start);
        start += segment.duration;
    }
    if (!edits.empty())
        times.push_back(start);
    return times;
}

// The index counts from 1. A stored ID of 0 means the reference leads nowhere, which is what
// AddTracks writes for a track that did not come along. A disposed track is not found either.
SMovieMedia::TrackMedia* SMovieMedia::TrackMedia::Reference(uint32_t type, long index) const
{
    const auto found = references.find(type);
    if (!movie || found == references.end() || index < 1 || index > long(found->second.size()))
        return nullptr;
    const long id = found->second[size_t(index - 1)];
    return id > 0 ? movie->TrackByID(id) : nullptr;
}

SMovieMedia::~SMovieMedia()
{
    if (m_Counted)
        SQuickTime::DecrementMovieCount();
}

// Repeated calls count the movie once, and the destructor takes back only what was counted here.
// Open and NewEmpty do not count by themselves.
void SMovieMedia::CountAsOpen()
{
    if (!m_Counted)
        SQuickTime::IncrementMovieCount();
    m_Counted = true;
}

// The result is emptied first and set only at the very end, so after an error the caller holds no
// half-built movie.
short SMovieMedia::Open(const SFileSpec& file, std::shared_ptr<SMovieMedia>& movie)
{
    movie.reset();
    if (!file.Exists())
        return SMovieErrors::kFileNotFoundErr;
    std::shared_ptr<SMovieMedia> opened(new SMovieMedia);
    opened->m_Path = file.GetPath().GetMultiByteString();
    const ffmpeg::FormatPtr format = ffmpeg::OpenFormat(opened->m_Path);
    if (!format)
        return SMovieErrors::kCantFindHandlerErr;

    SMovieFile boxes;
    const bool quickTime = MovieMediaIsQuickTimeFamily(*format);
    if (quickTime) {
        // Only files of the QuickTime family are read a second time for their boxes, and
        // unreadable boxes fail the whole call even though FFmpeg could open the file.
        const short result = boxes.Read(file);
        if (result != SMovieErrors::kNoErr)
            return result;
        opened->m_UserData = boxes.UserData();
    }
    int64_t fileDuration = format->duration == AV_NOPTS_VALUE ? 0 : ToMovieTicks(format->duration, AV_TIME_BASE_Q);
    std::vector<std::unique_ptr<TrackMedia>> streamTracks;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        // For QuickTime files FFmpeg's stream ID is the track ID of the boxes, which lets the two
        // be matched. Other files are numbered from 1 in stream order.
        const long id = quickTime && stream.id > 0 ? long(stream.id) : long(i) + 1;
        const SMovieFile::Track* stored = quickTime ? MovieMediaStoredTrack(boxes, id) : nullptr;
        if (stored && MovieMediaHeldInMemory(*stored))
            continue; // read below from the boxes
        auto track = std::make_unique<TrackMedia>();
        auto media = std::make_shared<Media>();
        track->movie = opened.get();
        track->trackID = id;
        media->path = opened->m_Path;
        media->streamIndex = int(i);
        media->mediaType = track->mediaType = MovieMediaTypeOf(codec);
        media->offset = std::max<int64_t>(0, ToMovieTicks(stream.start_time, stream.time_base));
        media->duration = stream.duration == AV_NOPTS_VALUE ? fileDuration - media->offset
                                                            : ToMovieTicks(stream.duration, stream.time_base);
        media->sampleCount = stream.nb_frames;
        media->dataFormat = MovieMediaFormatOf(codec);
        if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.codec_id))
            media->codecName = descriptor->long_name ? descriptor->long_name : descriptor->name;
        if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
            track->volume = 256;
            media->channels = codec.ch_layout.nb_channels;
            media->sampleRate = codec.sample_rate;
            // The file's own sample size is preferred, then the fixed size of the codec.
            // Compressed sound often has neither, and counts as 16 bits.
            media->sampleSize = codec.bits_per_coded_sample > 0              ? codec.bits_per_coded_sample
                                : av_get_bits_per_sample(codec.codec_id) > 0 ? av_get_bits_per_sample(codec.codec_id)
                                                                             : 16;
        } else if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
            media->width = codec.width;
            media->height = codec.height;
        }
        track->media = media;
        if (stored)
            MovieMediaTakeStoredTrack(*stored, *track);
        // The container's length may be missing or shorter than a stream, so it grows with each
        // one. The edits are therefore given out only after this loop, when the final length is
        // known.
        fileDuration = std::max(fileDuration, media->offset + media->duration);
        streamTracks.push_back(std::move(track));
    }
    // Every stream's track starts with the whole file.
    for (const auto& track : streamTracks)
        if (fileDuration > 0)
            track->edits.push_back(MovieMediaSegment{0, fileDuration, false, track->media});

    // The tracks in the order of the file's boxes, those held in memory among them.
    std::set<const TrackMedia*> placed;
    for (const SMovieFile::Track& stored : boxes.Tracks()) {
        if (MovieMediaHeldInMemory(stored)) {
            auto track = std::make_unique<TrackMedia>();
            track->movie = opened.get();
            track->trackID = long(stored.trackID);
            if (!MovieMediaReadMemoryTrack(file, stored, *track))
                return SMovieErrors::kBadPublicMovieAtomErr;
            MovieMediaTakeStoredTrack(stored, *track);
            opened->m_Tracks.push_back(std::move(track));
            continue;
        }
        // A track moved into the movie leaves a null pointer behind, hence the test before its ID
        // is read. It also keeps a stream from being placed twice.
        for (auto& track : streamTracks)
            if (track && track->trackID == long(stored.trackID)) {
                opened->m_Tracks.push_back(std::move(track));
                break;
            }
    }
    // Streams that no stored track claimed follow at the end; without boxes that is how all of
    // them get in.
    for (auto& track : streamTracks)
        if (track)
            opened->m_Tracks.push_back(std::move(track));
    // The first video track with a width sets the box; later ones do not change it.
    for (const auto& track : opened->m_Tracks)
        if (track->mediaType == kVideoMedia && opened->m_Box.right == 0) {
            opened->m_Box.right = track->media->width;
            opened->m_Box.bottom = track->media->height;
        }
    movie = std::move(opened);
    return SMovieErrors::kNoErr;
}

std::shared_ptr<SMovieMedia> SMovieMedia::NewEmpty()
{
    return std::shared_ptr<SMovieMedia>(new SMovieMedia);
}

SMovieMedia::TrackMedia* SMovieMedia::TrackAt(long index) const
{
    return index >= 1 && index <= TrackCount() ? m_Tracks[size_t(index - 1)].get() : nullptr;
}

SMovieMedia::TrackMedia* SMovieMedia::TrackByID(long id) const
{
    for (const auto& track : m_Tracks)
        if (track->trackID == id)
            return track.get();
    return nullptr;
}

// The track is set aside, not destroyed, so pointers handed out earlier still point to a live
// object, and NextTrackID still sees its ID. A pointer that is not among the tracks is ignored.
void SMovieMedia::DisposeTrack(TrackMedia* track)
{
    const auto it = std::find_if(m_Tracks.begin(), m_Tracks.end(), [&](const auto& t) { return t.get() == track; });
    if (it == m_Tracks.end())
        return;
    m_Disposed.push_back(std::move(*it));
    m_Tracks.erase(it);
}

// Disposed tracks count as well: with tracks 1 and 2 and a disposed 5 the next is 6, so an old ID
// cannot come to mean a new track. The first ID of an empty movie is 1.
long SMovieMedia::NextTrackID() const
{
    long id = 0;
    for (const auto& track : m_Tracks)
        id = std::max(id, track->trackID);
    for (const auto& track : m_Disposed)
        id = std::max(id, track->trackID);
    return id + 1;
}

// The track starts without edits and so adds no duration. The returned pointer stays valid when
// m_Tracks grows, since the list holds owning pointers and not the tracks themselves.
SMovieMedia::TrackMedia* SMovieMedia::NewTrack(uint32_t mediaType, long volume)
{
    auto track = std::make_unique<TrackMedia>();
    track->movie = this;
    track->trackID = NextTrackID();
    track->mediaType = mediaType;
    track->volume = volume;
    track->media = std::make_shared<Media>();
    track->media->mediaType = mediaType;
    m_Tracks.push_back(std::move(track));
    return m_Tracks.back().get();
}

// The longest track decides, and empty time at its end counts too.
int64_t SMovieMedia::GetDuration() const
{
    int64_t total = 0;
    for (const auto& track : m_Tracks)
        total = std::max(total, track->EditedDuration());
    return total;
}

// The range is tested against the whole movie, so a shorter track may end before or within it;
// DeleteTrackTime copes with both.
short SMovieMedia::DeleteTime(int64_t at, int64_t length)
{
    if (at < 0 || length < 0 || at + length > GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    for (const auto& track : m_Tracks)
        DeleteTrackTime(*track, at, length);
    return SMovieErrors::kNoErr;
}

// `at` may be the movie's end. Tracks that end before `at` are left as they are, having nothing
// behind it to move.
short SMovieMedia::InsertEmptyTime(int64_t at, int64_t length)
{
    if (at < 0 || length < 0 || at > GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    for (const auto& track : m_Tracks)
        InsertEmptyTrackTime(*track, at, length);
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertMediaTime(int64_t at, int64_t source, int64_t length)
{
    const int64_t duration = GetDuration();
    if (at < 0 || length < 0 || at > duration || source < 0 || source + length > duration)
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    for (const auto& track : m_Tracks) {
        // The slice is copied before the track is changed, so `source` means the time before the
        // insertion even when `at` lies in front of it. Each slice is filled up to `length`, which
        // moves all tracks by the same amount and keeps them in step.
        const MovieMediaEdits copy = MovieMediaSlice(track->edits, source, length);
        MovieMediaInsertAt(track->edits, at, copy);
        track->edited = true;
    }
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertMovieTime(const SMovieMedia& other, int64_t from, int64_t length, int64_t at)
{
    if (at < 0 || length < 0 || at > GetDuration() || from < 0 || from + length > other.GetDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    std::set<const TrackMedia*> given;
    std::vector<std::unique_ptr<TrackMedia>> added;
    // New tracks wait in `added` until the end, where NextTrackID does not see them, so their IDs
    // are counted on here.
    long nextID = NextTrackID();
    for (const auto& theirs : other.m_Tracks) {
        const MovieMediaEdits piece = MovieMediaSlice(theirs->edits, from, length);
        TrackMedia* target = nullptr;
        // Tracks are paired by kind in list order, and each of ours takes at most one of theirs.
        // Two sound tracks inserted into a movie with one fill that one and add a second.
        for (const auto& ours : m_Tracks)
            if (ours->mediaType == theirs->mediaType && !given.count(ours.get())) {
                target = ours.get();
                break;
            }
        if (!target) {
            // A new track of the same kind, empty up to `at`.
            auto track = std::make_unique<TrackMedia>();
            track->movie = this;
            track->trackID = nextID++;
            track->mediaType = theirs->mediaType;
            track->enabled = theirs->enabled;
            track->volume = theirs->volume;
            track->userData = theirs->userData;
            track->media = std::make_shared<Media>(*theirs->media);
            track->edits = piece;
            if (at > 0)
                track->edits.insert(track->edits.begin(), MovieMediaSegment{0, at, true, nullptr});
            MovieMediaCoalesce(track->edits);
            track->edited = true;
            added.push_back(std::move(track));
            continue;
        }
        MovieMediaInsertAt(target->edits, at, piece);
        target->edited = true;
        given.insert(target);
    }
    // Tracks of ours that received nothing get empty time instead, so that what follows `at` stays
    // in step with the tracks that did. The added ones join only afterwards, as they already hold
    // their piece.
    for (const auto& ours : m_Tracks)
        if (!given.count(ours.get()))
            InsertEmptyTrackTime(*ours, at, length);
    for (auto& track : added)
        m_Tracks.push_back(std::move(track));
    return SMovieErrors::kNoErr;
}

short SMovieMedia::ScaleTime(int64_t at, int64_t length, int64_t newLength)
{
    if (at < 0 || length < 0 || newLength < 0 || at + length > GetDuration())
        return SMovieErrors::kParamErr;
    // Only empty time can be stretched; a segment with media in the range refuses the call. All
    // tracks are tested before the first is changed, so a refusal leaves the movie as it was.
    for (const auto& track : m_Tracks) {
        int64_t start = 0;
        for (const MovieMediaSegment& segment : track->edits) {
            // Media that only touches the range does not count: a segment from 0 to 50 allows a
            // range starting at 50. A range of no length inside media is still refused.
            if (!segment.empty && start < at + length && start + segment.duration > at)
                return SMovieErrors::kParamErr;
            start += segment.duration;
        }
    }
    // Empty time has no content to stretch, so scaling is taking the old stretch out and putting
    // the new length in at the same place.
    const short removed = DeleteTime(at, length);
    return removed == SMovieErrors::kNoErr ? InsertEmptyTime(at, newLength) : removed;
}

short SMovieMedia::AddTracks(const SMovieMedia& other, int64_t at)
{
    if (at < 0)
        return SMovieErrors::kParamErr;
    long nextID = NextTrackID();
    // Maps the other movie's IDs to the new ones. Tracks 1 and 2 added to a movie whose highest ID
    // is 3 become 4 and 5, and a reference to 2 becomes 5; one to an ID not in the map becomes 0.
    std::map<long, long> ids;
    std::vector<std::unique_ptr<TrackMedia>> added;
    for (const auto& theirs : other.m_Tracks) {
        auto track = std::make_unique<TrackMedia>(*theirs);
        track->movie = this;
        ids[theirs->trackID] = track->trackID = nextID++;
        if (theirs->media->InMemory()) {
            // Samples in memory are copied: later changes of either movie stay its own.
            const std::shared_ptr<const Media> old = theirs->media;
            track->media = std::make_shared<Media>(*theirs->media);
            // The copied segments still point to the other movie's media and must be moved to the
            // copy, or the track would show samples that the other movie can change.
            for (MovieMediaSegment& segment : track->edits)
                if (segment.media == old)
                    segment.media = track->media;
        }
        if (at > 0) {
            track->edits.insert(track->edits.begin(), MovieMediaSegment{0, at, true, nullptr});
            track->edited = true;
        }
        added.push_back(std::move(track));
    }
    // References among the added tracks follow their new IDs.
    for (auto& track : added)
        for (auto& [type, list] : track->references)
            for (long& id : list)
                id = ids.count(id) ? ids[id] : 0;
    // Appended only now, so that adding a movie to itself does not lengthen the list while it is
    // being walked.
    for (auto& track : added)
        m_Tracks.push_back(std::move(track));
    return SMovieErrors::kNoErr;
}

// Merges the boundaries of all tracks into one sorted set. With 0, 40 and 100 in a movie of 100,
// going forward from 40 gives 40 with edgeOK and otherwise -1, as 100 is the end; going backward
// gives 40 with edgeOK and otherwise 0.
int64_t SMovieMedia::NextEditTime(int64_t from, bool forward, bool edgeOK) const
{
    std::set<int64_t> times;
    for (const auto& track : m_Tracks)
        for (const int64_t t : track->EditTimes())
            times.insert(t);
    if (times.empty())
        return -1;
    if (forward) {
        const auto it = edgeOK ? times.lower_bound(from) : times.upper_bound(from);
        // The end of the movie closes the last edit but starts none.
        return it == times.end() || *it >= GetDuration() ? -1 : *it;
    }
    // Backwards: the last boundary before `from` (at it with edgeOK).
    auto it = edgeOK ? times.upper_bound(from) : times.lower_bound(from);
    if (it == times.begin())
        return -1;
    --it;
    return *it >= GetDuration() ? -1 : *it;
}

short SMovieMedia::DeleteTrackTime(TrackMedia& track, int64_t at, int64_t length)
{
    if (at < 0 || length < 0)
        return SMovieErrors::kParamErr;
    const int64_t own = track.EditedDuration();
    // A track that ends before the range is no error, because DeleteTime passes the same range to
    // tracks of different lengths.
    if (length == 0 || at >= own)
        return SMovieErrors::kNoErr;
    const size_t first = MovieMediaSplitAt(track.edits, at);
    // Limited to the track's own end, or the split would first add empty time. Deleting 50 at 80
    // from a track of 100 leaves 80. This cut lies behind the first one, so `first` stays right.
    const size_t end = MovieMediaSplitAt(track.edits, std::min(own, at + length));
    track.edits.erase(track.edits.begin() + long(first), track.edits.begin() + long(end));
    MovieMediaCoalesce(track.edits);
    track.edited = true;
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertEmptyTrackTime(TrackMedia& track, int64_t at, int64_t length)
{
    if (at < 0 || length < 0)
        return SMovieErrors::kParamErr;
    // Past the track's end nothing is added, so a short track is not lengthened by a pause it
    // never reaches.
    if (length == 0 || at > track.EditedDuration())
        return SMovieErrors::kNoErr;
    MovieMediaInsertAt(track.edits, at, MovieMediaEdits{MovieMediaSegment{0, length, true, nullptr}});
    track.edited = true;
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertTrackTime(const TrackMedia& source, int64_t from, int64_t length, TrackMedia& track,
                                   int64_t at)
{
    if (at < 0 || from < 0 || length < 0 || from + length > source.EditedDuration())
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    // The piece is a copy, so `source` and `track` may be the same track. Its segments still share
    // the source's media.
    const MovieMediaEdits piece = MovieMediaSlice(source.edits, from, length);
    MovieMediaInsertAt(track.edits, at, piece);
    track.edited = true;
    return SMovieErrors::kNoErr;
}

short SMovieMedia::InsertMediaIntoTrack(TrackMedia& track, int64_t at, int64_t mediaTime, int64_t length)
{
    if (at < 0 || mediaTime < 0 || length < 0 || !track.media)
        return SMovieErrors::kParamErr;
    if (length == 0)
        return SMovieErrors::kNoErr;
    // The stretch is not compared with the media's length; where it reaches past the media,
    // MediaTimeAt gives -1.
    MovieMediaInsertAt(track.edits, at, MovieMediaEdits{MovieMediaSegment{mediaTime, length, false, track.media}});
    track.edited = true;
    return SMovieErrors::kNoErr;
}

namespace {

// The steady clock does not jump when the system time is set, which would otherwise throw a
// playing movie forward or back.
int64_t MovieMediaSteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// A negative m_ActiveStart stands for the whole movie. The limits are applied on reading, since
// edits can shorten the movie after the segment was set: start 80 and length 50 in a movie of 100
// give 80 to 100.
void SMovieMedia::GetActiveSegment(int64_t& start, int64_t& end) const
{
    const int64_t duration = GetDuration();
    if (m_ActiveStart < 0) {
        start = 0;
        end = duration;
        return;
    }
    start = std::clamp<int64_t>(m_ActiveStart, 0, duration);
    end = std::clamp<int64_t>(m_ActiveStart + m_ActiveLength, start, duration);
}

void SMovieMedia::SetActiveSegment(int64_t start, int64_t length)
{
    // Read before the segment changes, because the old limits still decide where the clock stands
    // now. The clock then starts afresh from that time under the new ones.
    const int64_t now = GetCurrentTime();
    m_ActiveStart = start < 0 ? -1 : start;
    m_ActiveLength = std::max<int64_t>(0, length);
    m_Time = now;
    m_SinceMicros = MovieMediaSteadyMicros();
}

int64_t SMovieMedia::TimeNow(bool& atEnd) const
{
    int64_t first = 0, last = 0;
    GetActiveSegment(first, last);
    atEnd = false;
    // A stopped movie may stand outside the active segment; only the movie's own length limits it.
    // It does not report atEnd.
    if (m_Rate == 0.0)
        return std::clamp(m_Time, int64_t(0), GetDuration());
    const double elapsed = double(MovieMediaSteadyMicros() - m_SinceMicros) / 1e6;
    // Two seconds at rate 0.5 add one second, that is kTimeScale ticks; a negative rate takes them
    // away.
    int64_t t = m_Time + int64_t(elapsed * m_Rate * double(kTimeScale));
    if (m_Looping && last > first) {
        // Wraps into [first, last), so `last` itself is not returned. With 100 to 200, t 250
        // becomes 150, and running backwards t 99 becomes 199 and t 40 becomes 140.
        const int64_t span = last - first;
        if (t >= last)
            t = first + (t - first) % span;
        else if (t < first)
            t = last - 1 - ((first - t - 1) % span);
        return t;
    }
    // The time is held at the limit while m_Rate keeps its value; IsRunning learns from atEnd that
    // the movie no longer moves.
    if (m_Rate > 0.0 && t >= last) {
        atEnd = true;
        return last;
    }
    if (m_Rate < 0.0 && t <= first) {
        atEnd = true;
        return first;
    }
    return t;
}

int64_t SMovieMedia::GetCurrentTime() const
{
    bool atEnd = false;
    return TimeNow(atEnd);
}

// Limited to the movie, not to the active segment. The rate is kept, so a playing movie goes on
// from the new time.
void SMovieMedia::SetCurrentTime(int64_t t)
{
    m_Time = std::clamp<int64_t>(t, 0, GetDuration());
    m_SinceMicros = MovieMediaSteadyMicros();
}

void SMovieMedia::SetRate(double rate)
{
    // The time so far is settled at the old rate first. Otherwise 2 s played at rate 1 would count
    // as 4 s once the rate became 2, and the movie would jump.
    m_Time = GetCurrentTime();
    m_SinceMicros = MovieMediaSteadyMicros();
    m_Rate = rate;
}

bool SMovieMedia::IsRunning() const
{
    bool atEnd = false;
    TimeNow(atEnd);
    return m_Rate != 0.0 && !atEnd;
}

void SMovieMedia::SetLooping(bool looping)
{
    // Settled under the old setting first, as wrapping and stopping at the end give different
    // times for the same elapsed time.
    m_Time = GetCurrentTime();
    m_SinceMicros = MovieMediaSteadyMicros();
    m_Looping = looping;
}

// A negative length becomes 0, but the start is kept as given and neither is compared with the
// movie's duration, so readers must allow for a selection past the end.
void SMovieMedia::SetSelection(int64_t start, int64_t length)
{
    m_SelectionStart = start;
    m_SelectionLength = std::max<int64_t>(0, length);
}

void SMovieMedia::GetSelection(int64_t& start, int64_t& length) const
{
    start = m_SelectionStart;
    length = m_SelectionLength;
}
