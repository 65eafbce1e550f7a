// SMovieFile::CompleteMovie: the boxes the movie engine adds to a movie file
// that FFmpeg wrote (see SMovieFile.h).
#include "SMovieFile.h"

#include "SBigEndian.h"
#include "SMovieErrors.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kCompleteMovieHeader = 0x6D766864; // 'mvhd'
constexpr uint32_t kCompleteEdits = 0x65647473;       // 'edts'
constexpr uint32_t kCompleteEditList = 0x656C7374;    // 'elst'
constexpr uint32_t kCompleteReferences = 0x74726566;  // 'tref'
constexpr uint32_t kCompleteInputMap = 0x696D6170;    // 'imap'
constexpr uint32_t kCompleteMediaData = 0x6D646174;   // 'mdat'
constexpr uint32_t kCompleteTextHandler = 0x74657874; // 'text'

using MovieBoxBytes = std::vector<uint8_t>;

void MovieBoxPut8(MovieBoxBytes& out, uint8_t v)
{
    out.push_back(v);
}
void MovieBoxPut16(MovieBoxBytes& out, uint16_t v)
{
    uint8_t b[2];
    SBigEndian::Put16(b, v);
    out.insert(out.end(), b, b + 2);
}
void MovieBoxPut32(MovieBoxBytes& out, uint32_t v)
{
    uint8_t b[4];
    SBigEndian::Put32(b, v);
    out.insert(out.end(), b, b + 4);
}
void MovieBoxPut64(MovieBoxBytes& out, uint64_t v)
{
    uint8_t b[8];
    SBigEndian::Put64(b, v);
    out.insert(out.end(), b, b + 8);
}
void MovieBoxPutZeros(MovieBoxBytes& out, size_t n)
{
    out.insert(out.end(), n, 0);
}

// A box of the type around the contents.
MovieBoxBytes MovieBoxMakeBox(uint32_t type, const MovieBoxBytes& contents)
{
    MovieBoxBytes box;
    MovieBoxPut32(box, uint32_t(8 + contents.size()));
    MovieBoxPut32(box, type);
    box.insert(box.end(), contents.begin(), contents.end());
    return box;
}

void MovieBoxAppend(MovieBoxBytes& out, const MovieBoxBytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The unity matrix of track and movie headers.
void MovieBoxPutMatrix(MovieBoxBytes& out)
{
    const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (const uint32_t v : matrix)
        MovieBoxPut32(out, v);
}

uint64_t MovieBoxToScale(int64_t ticks, uint32_t scale)
{
    return uint64_t((__int128(std::max<int64_t>(0, ticks)) * scale) / SMovieFile::kTimeScale);
}

MovieBoxBytes MovieBoxMakeReferences(const std::map<uint32_t, std::vector<long>>& references)
{
    MovieBoxBytes contents;
    for (const auto& [type, ids] : references) {
        if (ids.empty())
            continue;
        MovieBoxBytes list;
        for (const long id : ids)
            MovieBoxPut32(list, uint32_t(std::max(0L, id)));
        MovieBoxAppend(contents, MovieBoxMakeBox(type, list));
    }
    return contents.empty() ? MovieBoxBytes() : MovieBoxMakeBox(kCompleteReferences, contents);
}

// What a track's box gains at its end: references, input map, user data.
MovieBoxBytes MovieBoxTrackExtras(const std::map<uint32_t, std::vector<long>>& references, const MovieBoxBytes& inputMap,
                          const SUserData& userData)
{
    MovieBoxBytes extras = MovieBoxMakeReferences(references);
    if (!inputMap.empty())
        MovieBoxAppend(extras, MovieBoxMakeBox(kCompleteInputMap, inputMap));
    if (userData.Count() > 0)
        MovieBoxAppend(extras, MovieBoxMakeBox(SMovieFile::kUserDataBox, userData.Flatten()));
    return extras;
}

MovieBoxBytes MovieBoxMakeTrackHeader(uint32_t id, bool enabled, uint64_t duration, bool v1)
{
    MovieBoxBytes c;
    MovieBoxPut8(c, v1 ? 1 : 0);
    MovieBoxPut8(c, 0);
    MovieBoxPut16(c, uint16_t(enabled ? 0x0003 : 0x0002)); // enabled, in the movie
    if (v1) {
        MovieBoxPut64(c, 0);
        MovieBoxPut64(c, 0);
    } else {
        MovieBoxPut32(c, 0);
        MovieBoxPut32(c, 0);
    }
    MovieBoxPut32(c, id);
    MovieBoxPut32(c, 0);
    if (v1)
        MovieBoxPut64(c, duration);
    else
        MovieBoxPut32(c, uint32_t(duration));
    MovieBoxPutZeros(c, 8);
    MovieBoxPut16(c, 0); // layer
    MovieBoxPut16(c, 0); // alternate group
    MovieBoxPut16(c, 0); // volume: none for text and tween tracks
    MovieBoxPut16(c, 0);
    MovieBoxPutMatrix(c);
    MovieBoxPut32(c, 0); // width
    MovieBoxPut32(c, 0); // height
    return MovieBoxMakeBox(SMovieFile::kTrackHeaderBox, c);
}

MovieBoxBytes MovieBoxMakeEditList(const std::vector<SMovieFile::Edit>& edits, uint32_t movieScale)
{
    bool v1 = false;
    for (const SMovieFile::Edit& e : edits)
        v1 = v1 || MovieBoxToScale(e.duration, movieScale) > 0xFFFFFFFFull || e.mediaTime > 0x7FFFFFFF;
    MovieBoxBytes c;
    MovieBoxPut8(c, v1 ? 1 : 0);
    MovieBoxPutZeros(c, 3);
    MovieBoxPut32(c, uint32_t(edits.size()));
    for (const SMovieFile::Edit& e : edits) {
        const uint64_t duration = MovieBoxToScale(e.duration, movieScale);
        if (v1) {
            MovieBoxPut64(c, duration);
            MovieBoxPut64(c, uint64_t(e.mediaTime < 0 ? int64_t(-1) : e.mediaTime));
        } else {
            MovieBoxPut32(c, uint32_t(duration));
            MovieBoxPut32(c, uint32_t(int32_t(e.mediaTime < 0 ? -1 : e.mediaTime)));
        }
        MovieBoxPut32(c, 0x00010000); // rate 1.0
    }
    return MovieBoxMakeBox(kCompleteEdits, MovieBoxMakeBox(kCompleteEditList, c));
}

MovieBoxBytes MovieBoxMakeHandler(uint32_t componentType, uint32_t subtype, const std::string& name)
{
    MovieBoxBytes c;
    MovieBoxPutZeros(c, 4);
    MovieBoxPut32(c, componentType);
    MovieBoxPut32(c, subtype);
    MovieBoxPutZeros(c, 12);
    MovieBoxPut8(c, uint8_t(name.size()));
    c.insert(c.end(), name.begin(), name.end());
    return MovieBoxMakeBox(0x68646C72 /* 'hdlr' */, c);
}

// A sample description entry: the generic header, and for text the fields
// of a text description (no display, centred, a box of 100 by 100).
MovieBoxBytes MovieBoxMakeDescription(uint32_t format, uint32_t handler)
{
    MovieBoxBytes c;
    MovieBoxPut32(c, format);
    MovieBoxPutZeros(c, 6);
    MovieBoxPut16(c, 1); // data reference index
    if (handler == kCompleteTextHandler) {
        MovieBoxPut32(c, 1);    // display flags: do not display
        MovieBoxPut32(c, 1);    // justification: centred
        MovieBoxPutZeros(c, 6); // background colour
        MovieBoxPut16(c, 0);
        MovieBoxPut16(c, 0);
        MovieBoxPut16(c, 100); // text box
        MovieBoxPut16(c, 100);
        MovieBoxPutZeros(c, 8); // reserved
        MovieBoxPut16(c, 0);    // font number
        MovieBoxPut16(c, 0);    // font face
        MovieBoxPut8(c, 0);     // reserved
        MovieBoxPut16(c, 0);    // reserved
        MovieBoxPutZeros(c, 6); // foreground colour
        MovieBoxPut8(c, 0);     // empty font name
    }
    MovieBoxBytes entry;
    MovieBoxPut32(entry, uint32_t(4 + c.size()));
    MovieBoxAppend(entry, c);
    return entry;
}

// The media box of a track held in memory; sample offsets from `dataAt` on.
MovieBoxBytes MovieBoxMakeMemoryMedia(const SMovieFile::MemoryTrack& track, uint64_t dataAt)
{
    // The header.
    uint64_t duration = 0;
    for (const auto& sample : track.samples)
        duration += uint64_t(sample.duration);
    MovieBoxBytes mdhd;
    const bool v1 = duration > 0xFFFFFFFFull;
    MovieBoxPut8(mdhd, v1 ? 1 : 0);
    MovieBoxPutZeros(mdhd, 3);
    if (v1) {
        MovieBoxPut64(mdhd, 0);
        MovieBoxPut64(mdhd, 0);
    } else {
        MovieBoxPut32(mdhd, 0);
        MovieBoxPut32(mdhd, 0);
    }
    MovieBoxPut32(mdhd, uint32_t(SMovieFile::kTimeScale));
    if (v1)
        MovieBoxPut64(mdhd, duration);
    else
        MovieBoxPut32(mdhd, uint32_t(duration));
    MovieBoxPut16(mdhd, 0); // language
    MovieBoxPut16(mdhd, 0); // quality
    const bool text = track.handler == kCompleteTextHandler;

    // The media information: a generic header, the data handler and reference, the sample table.
    MovieBoxBytes gmin;
    MovieBoxPutZeros(gmin, 4);
    MovieBoxPut16(gmin, 0x0040); // graphics mode: copy
    MovieBoxPut16(gmin, 0x8000); // operation colour
    MovieBoxPut16(gmin, 0x8000);
    MovieBoxPut16(gmin, 0x8000);
    MovieBoxPut16(gmin, 0); // balance
    MovieBoxPut16(gmin, 0);
    MovieBoxBytes gmhd = MovieBoxMakeBox(0x676D696E /* 'gmin' */, gmin);
    if (text) {
        MovieBoxBytes matrix;
        MovieBoxPutMatrix(matrix);
        MovieBoxAppend(gmhd, MovieBoxMakeBox(kCompleteTextHandler, matrix));
    }
    MovieBoxBytes minf = MovieBoxMakeBox(0x676D6864 /* 'gmhd' */, gmhd);
    MovieBoxAppend(minf, MovieBoxMakeHandler(0x64686C72 /* 'dhlr' */, 0x75726C20 /* 'url ' */, "DataHandler"));
    MovieBoxBytes url;
    MovieBoxPut32(url, 1); // version 0, flags 1: the data is in this file
    MovieBoxBytes dref;
    MovieBoxPutZeros(dref, 4);
    MovieBoxPut32(dref, 1);
    MovieBoxAppend(dref, MovieBoxMakeBox(0x75726C20, url));
    MovieBoxAppend(minf, MovieBoxMakeBox(0x64696E66 /* 'dinf' */, MovieBoxMakeBox(0x64726566 /* 'dref' */, dref)));

    std::vector<uint32_t> formats;
    for (const auto& sample : track.samples)
        if (std::find(formats.begin(), formats.end(), sample.format) == formats.end())
            formats.push_back(sample.format);
    if (formats.empty())
        formats.push_back(text ? kCompleteTextHandler : 0);
    MovieBoxBytes stsd;
    MovieBoxPutZeros(stsd, 4);
    MovieBoxPut32(stsd, uint32_t(formats.size()));
    for (const uint32_t format : formats)
        MovieBoxAppend(stsd, MovieBoxMakeDescription(format, track.handler));

    MovieBoxBytes stts, runs;
    uint32_t runCount = 0;
    for (size_t i = 0; i < track.samples.size();) {
        size_t j = i;
        while (j < track.samples.size() && track.samples[j].duration == track.samples[i].duration)
            ++j;
        MovieBoxPut32(runs, uint32_t(j - i));
        MovieBoxPut32(runs, uint32_t(track.samples[i].duration));
        ++runCount;
        i = j;
    }
    MovieBoxPutZeros(stts, 4);
    MovieBoxPut32(stts, runCount);
    MovieBoxAppend(stts, runs);

    // One sample a chunk; a new entry where the description changes.
    MovieBoxBytes stsc, entries;
    uint32_t entryCount = 0;
    uint32_t lastDescription = 0;
    for (size_t i = 0; i < track.samples.size(); ++i) {
        const auto description =
            uint32_t(std::find(formats.begin(), formats.end(), track.samples[i].format) - formats.begin() + 1);
        if (description == lastDescription)
            continue;
        MovieBoxPut32(entries, uint32_t(i + 1));
        MovieBoxPut32(entries, 1);
        MovieBoxPut32(entries, description);
        ++entryCount;
        lastDescription = description;
    }
    MovieBoxPutZeros(stsc, 4);
    MovieBoxPut32(stsc, entryCount);
    MovieBoxAppend(stsc, entries);

    MovieBoxBytes stsz;
    MovieBoxPutZeros(stsz, 8);
    MovieBoxPut32(stsz, uint32_t(track.samples.size()));
    for (const auto& sample : track.samples)
        MovieBoxPut32(stsz, uint32_t(sample.data.size()));

    const bool wide = dataAt > 0xFFFFFFFFull - (64ull << 20);
    MovieBoxBytes offsets;
    MovieBoxPutZeros(offsets, 4);
    MovieBoxPut32(offsets, uint32_t(track.samples.size()));
    uint64_t at = dataAt;
    for (const auto& sample : track.samples) {
        if (wide)
            MovieBoxPut64(offsets, at);
        else
            MovieBoxPut32(offsets, uint32_t(at));
        at += sample.data.size();
    }

    MovieBoxBytes stbl = MovieBoxMakeBox(0x73747364 /* 'stsd' */, stsd);
    MovieBoxAppend(stbl, MovieBoxMakeBox(0x73747473 /* 'stts' */, stts));
    MovieBoxAppend(stbl, MovieBoxMakeBox(0x73747363 /* 'stsc' */, stsc));
    MovieBoxAppend(stbl, MovieBoxMakeBox(0x7374737A /* 'stsz' */, stsz));
    MovieBoxAppend(stbl, MovieBoxMakeBox(wide ? 0x636F3634 /* 'co64' */ : 0x7374636F /* 'stco' */, offsets));
    MovieBoxAppend(minf, MovieBoxMakeBox(0x7374626C /* 'stbl' */, stbl));

    MovieBoxBytes mdia = MovieBoxMakeBox(0x6D646864 /* 'mdhd' */, mdhd);
    MovieBoxAppend(mdia,
                   MovieBoxMakeHandler(0x6D686C72 /* 'mhlr' */, track.handler, text ? "TextHandler" : "TweenHandler"));
    MovieBoxAppend(mdia, MovieBoxMakeBox(0x6D696E66 /* 'minf' */, minf));
    return MovieBoxMakeBox(0x6D646961 /* 'mdia' */, mdia);
}

bool MovieBoxReadExactly(int fd, uint64_t offset, uint8_t* into, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, into + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool MovieBoxWriteExactly(int fd, uint64_t offset, const uint8_t* from, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t put = ::pwrite(fd, from + done, n - done, off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

} // namespace

short SMovieFile::CompleteMovie(int descriptor, const std::vector<WrittenTrack>& written,
                                const std::vector<MemoryTrack>& added, const SUserData& userData)
{
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0)
        return SMovieErrors::kWritErr;
    const auto fileSize = uint64_t(st.st_size);

    // The top-level boxes: the movie box must be the last.
    Box movie;
    uint64_t offset = 0;
    while (offset < fileSize) {
        uint8_t header[16];
        const auto n = size_t(std::min<uint64_t>(16, fileSize - offset));
        if (n < 8 || !MovieBoxReadExactly(descriptor, offset, header, n))
            return SMovieErrors::kBadPublicMovieAtomErr;
        uint64_t size = SBigEndian::Get32(header);
        uint32_t headerSize = 8;
        if (size == 1 && n == 16) {
            size = SBigEndian::Get64(header + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - offset;
        }
        if (size < headerSize || size > fileSize - offset)
            return SMovieErrors::kBadPublicMovieAtomErr;
        movie = Box{SBigEndian::Get32(header + 4), offset, size, headerSize, false};
        offset += size;
    }
    if (movie.type != kMovieBox || movie.size > kMaxMovieBoxSize)
        return SMovieErrors::kBadPublicMovieAtomErr;
    MovieBoxBytes old(size_t(movie.size - movie.headerSize));
    if (!MovieBoxReadExactly(descriptor, movie.offset + movie.headerSize, old.data(), old.size()))
        return SMovieErrors::kBadPublicMovieAtomErr;
    std::vector<Box> parts;
    if (!WalkBoxes(old.data(), old.size(), parts))
        return SMovieErrors::kBadPublicMovieAtomErr;

    // The movie header's time scale (movie times of edit lists and track headers).
    uint32_t movieScale = 0;
    for (const Box& part : parts)
        if (part.type == kCompleteMovieHeader && part.size - part.headerSize >= 24) {
            const uint8_t* c = old.data() + part.offset + part.headerSize;
            movieScale = SBigEndian::Get32(c + (c[0] == 1 ? 20 : 12));
        }
    if (movieScale == 0)
        return SMovieErrors::kBadPublicMovieAtomErr;

    // The media data of the tracks held in memory goes where the movie box was.
    uint64_t dataBytes = 0;
    for (const MemoryTrack& track : added)
        for (const MemorySample& sample : track.samples)
            dataBytes += sample.data.size();
    const bool wideData = dataBytes + 8 > 0xFFFFFFFFull;
    const uint64_t dataHeader = dataBytes == 0 ? 0 : (wideData ? 16 : 8);
    MovieBoxBytes mdat;
    if (dataBytes > 0) {
        if (wideData) {
            MovieBoxPut32(mdat, 1);
            MovieBoxPut32(mdat, kCompleteMediaData);
            MovieBoxPut64(mdat, dataBytes + 16);
        } else {
            MovieBoxPut32(mdat, uint32_t(dataBytes + 8));
            MovieBoxPut32(mdat, kCompleteMediaData);
        }
        for (const MemoryTrack& track : added)
            for (const MemorySample& sample : track.samples)
                MovieBoxAppend(mdat, sample.data);
    }

    const auto trackCount = uint32_t(written.size() + added.size());
    uint64_t movieDuration = 0;
    MovieBoxBytes contents;
    size_t trackIndex = 0;
    for (const Box& part : parts) {
        const uint8_t* c = old.data() + part.offset + part.headerSize;
        const auto n = size_t(part.size - part.headerSize);
        if (part.type == kUserDataBox)
            continue; // replaced by the movie's own below
        if (part.type == kCompleteMovieHeader) {
            if (n < 4)
                return SMovieErrors::kBadPublicMovieAtomErr;
            const bool v1 = c[0] == 1;
            if (n < (v1 ? 112u : 100u))
                return SMovieErrors::kBadPublicMovieAtomErr;
            movieDuration = v1 ? SBigEndian::Get64(c + 24) : SBigEndian::Get32(c + 16);
            continue; // written once the tracks are known
        }
        if (part.type != kTrackBox) {
            MovieBoxAppend(contents, MovieBoxBytes(old.data() + part.offset, old.data() + part.offset + part.size));
            continue;
        }
        if (trackIndex >= written.size())
            return SMovieErrors::kBadPublicMovieAtomErr;
        const WrittenTrack& want = written[trackIndex++];
        std::vector<Box> inner;
        if (!WalkBoxes(c, n, inner))
            return SMovieErrors::kBadPublicMovieAtomErr;
        MovieBoxBytes trak;
        for (const Box& box : inner) {
            if (box.type == kCompleteReferences || box.type == kUserDataBox || box.type == kCompleteInputMap)
                continue;
            MovieBoxBytes copy(c + box.offset, c + box.offset + box.size);
            if (box.type == kTrackHeaderBox) {
                uint8_t* h = copy.data() + box.headerSize;
                const size_t hn = size_t(box.size - box.headerSize);
                const bool v1 = hn > 0 && h[0] == 1;
                const size_t groupAt = v1 ? 46 : 34;
                if (hn < groupAt + 4)
                    return SMovieErrors::kBadPublicMovieAtomErr;
                h[3] = uint8_t((h[3] & ~1) | (want.enabled ? 1 : 0));
                SBigEndian::Put32(h + (v1 ? 20 : 12), uint32_t(trackIndex));
                SBigEndian::Put16(h + groupAt, 0);
                if (SBigEndian::Get16(h + groupAt + 2) != 0) // a sound track's volume
                    SBigEndian::Put16(h + groupAt + 2, uint16_t(int16_t(want.volume)));
            }
            MovieBoxAppend(trak, copy);
        }
        MovieBoxAppend(trak, MovieBoxTrackExtras(want.references, want.inputMap, want.userData));
        MovieBoxAppend(contents, MovieBoxMakeBox(kTrackBox, trak));
    }
    if (trackIndex != written.size())
        return SMovieErrors::kBadPublicMovieAtomErr;

    uint64_t dataAt = movie.offset + dataHeader;
    for (size_t i = 0; i < added.size(); ++i) {
        const MemoryTrack& track = added[i];
        int64_t ticks = 0;
        for (const Edit& edit : track.edits)
            ticks += edit.duration;
        const uint64_t duration = MovieBoxToScale(ticks, movieScale);
        movieDuration = std::max(movieDuration, duration);
        MovieBoxBytes trak = MovieBoxMakeTrackHeader(uint32_t(written.size() + i + 1), track.enabled, duration,
                                             duration > 0xFFFFFFFFull);
        if (!track.edits.empty())
            MovieBoxAppend(trak, MovieBoxMakeEditList(track.edits, movieScale));
        MovieBoxAppend(trak, MovieBoxTrackExtras(track.references, track.inputMap, track.userData));
        MovieBoxAppend(trak, MovieBoxMakeMemoryMedia(track, dataAt));
        for (const MemorySample& sample : track.samples)
            dataAt += sample.data.size();
        MovieBoxAppend(contents, MovieBoxMakeBox(kTrackBox, trak));
    }

    // The movie header: its length covers the added tracks, the next track ID follows them all.
    MovieBoxBytes mvhd;
    for (const Box& part : parts)
        if (part.type == kCompleteMovieHeader) {
            mvhd.assign(old.data() + part.offset + part.headerSize, old.data() + part.offset + part.size);
            const bool v1 = mvhd[0] == 1;
            if (v1)
                SBigEndian::Put64(mvhd.data() + 24, movieDuration);
            else
                SBigEndian::Put32(mvhd.data() + 16, uint32_t(std::min<uint64_t>(movieDuration, 0xFFFFFFFFull)));
            SBigEndian::Put32(mvhd.data() + mvhd.size() - 4, trackCount + 1);
            break;
        }
    MovieBoxBytes newMovie = MovieBoxMakeBox(kCompleteMovieHeader, mvhd);
    MovieBoxAppend(newMovie, contents);
    if (userData.Count() > 0)
        MovieBoxAppend(newMovie, MovieBoxMakeBox(kUserDataBox, userData.Flatten()));
    newMovie = MovieBoxMakeBox(kMovieBox, newMovie);
    if (newMovie.size() > kMaxMovieBoxSize)
        return SMovieErrors::kParamErr;

    if (::ftruncate(descriptor, off_t(movie.offset)) != 0 ||
        !MovieBoxWriteExactly(descriptor, movie.offset, mdat.data(), mdat.size()) ||
        !MovieBoxWriteExactly(descriptor, movie.offset + mdat.size(), newMovie.data(), newMovie.size()))
        return SMovieErrors::kWritErr;
    return SMovieErrors::kNoErr;
}
