#include "SMovieFile.h"

#include "SBigEndian.h"
#include "SDataBlock.h"
#include "SFileSpec.h"
#include "SMovieErrors.h"
#include "SRawFile.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kCopyPiece = 1 << 20;

// Reads a box header at offset of a region of the given size; false when it
// does not fit there.
bool ReadHeader(const uint8_t* header, size_t available, uint64_t offset, uint64_t regionSize, SMovieFile::Box& box)
{
    if (available < 8)
        return false;
    box.offset = offset;
    box.type = SBigEndian::Get32(header + 4);
    const uint64_t left = regionSize - offset;
    uint64_t size = SBigEndian::Get32(header);
    box.headerSize = 8;
    box.toEnd = false;
    if (size == 1) {
        if (available < 16)
            return false;
        size = SBigEndian::Get64(header + 8);
        box.headerSize = 16;
    } else if (size == 0) {
        size = left;
        box.toEnd = true;
    }
    box.size = size;
    return size >= box.headerSize && size <= left;
}

bool ReadAt(SRawFile& file, uint64_t offset, int32_t count, SDataBlock& block)
{
    return file.SetPos(int64_t(offset)) && file.Read(block, count, true) == count;
}

void AppendHeader(std::vector<uint8_t>& out, uint64_t size, uint32_t type)
{
    uint8_t header[8];
    SBigEndian::Put32(header, uint32_t(size));
    SBigEndian::Put32(header + 4, type);
    out.insert(out.end(), header, header + 8);
}

constexpr uint32_t kMovieHeaderBox = 0x6D766864;  // 'mvhd'
constexpr uint32_t kEditsBox = 0x65647473;        // 'edts'
constexpr uint32_t kEditListBox = 0x656C7374;     // 'elst'
constexpr uint32_t kReferencesBox = 0x74726566;   // 'tref'
constexpr uint32_t kInputMapBox = 0x696D6170;     // 'imap'
constexpr uint32_t kMediaBox = 0x6D646961;        // 'mdia'
constexpr uint32_t kMediaHeaderBox = 0x6D646864;  // 'mdhd'
constexpr uint32_t kHandlerBox = 0x68646C72;      // 'hdlr'
constexpr uint32_t kMediaInfoBox = 0x6D696E66;    // 'minf'
constexpr uint32_t kDataInfoBox = 0x64696E66;     // 'dinf'
constexpr uint32_t kDataRefBox = 0x64726566;      // 'dref'
constexpr uint32_t kSampleTableBox = 0x7374626C;  // 'stbl'
constexpr uint32_t kDescriptionsBox = 0x73747364; // 'stsd'
constexpr uint32_t kTimesBox = 0x73747473;        // 'stts'
constexpr uint32_t kChunksBox = 0x73747363;       // 'stsc'
constexpr uint32_t kSizesBox = 0x7374737A;        // 'stsz'
constexpr uint32_t kOffsetsBox = 0x7374636F;      // 'stco'
constexpr uint32_t kOffsets64Box = 0x636F3634;    // 'co64'
constexpr uint32_t kTextHandler = 0x74657874;     // 'text'
constexpr uint32_t kTweenHandler = 0x7477656E;    // 'twen'
// Tables with more entries than this are refused.
constexpr uint32_t kMaxTableEntries = 1u << 22;

// A box's contents.
struct MovieBoxContents {
    const uint8_t* p = nullptr;
    size_t n = 0;
};
using MovieBoxChildList = std::vector<std::pair<uint32_t, MovieBoxContents>>;

// The children of a box's contents in order; false when they do not fit.
bool MovieBoxChildren(MovieBoxContents box, MovieBoxChildList& children)
{
    std::vector<SMovieFile::Box> boxes;
    if (!SMovieFile::WalkBoxes(box.p, box.n, boxes))
        return false;
    children.clear();
    for (const SMovieFile::Box& b : boxes)
        children.push_back({b.type, MovieBoxContents{box.p + b.offset + b.headerSize, size_t(b.size - b.headerSize)}});
    return true;
}

// The first child of the type; null when there is none.
const MovieBoxContents* MovieBoxChild(const MovieBoxChildList& children, uint32_t type)
{
    for (const auto& [t, c] : children)
        if (t == type)
            return &c;
    return nullptr;
}

// value in units of 1/from s as units of 1/to s (toward zero).
int64_t MovieBoxRescale(int64_t value, uint32_t from, uint32_t to)
{
    if (from == 0)
        return 0;
    return int64_t((__int128(value) * to) / from);
}

// The timescale of a movie or media header ('mvhd', 'mdhd'), 0 when damaged.
uint32_t MovieBoxHeaderTimeScale(MovieBoxContents header)
{
    if (header.n < 4)
        return 0;
    const size_t at = header.p[0] == 1 ? 20 : 12;
    return header.n >= at + 4 ? SBigEndian::Get32(header.p + at) : 0;
}

bool MovieBoxParseTrackHeader(MovieBoxContents c, SMovieFile::Track& track)
{
    if (c.n < 4)
        return false;
    const bool v1 = c.p[0] == 1;
    const size_t idAt = v1 ? 20 : 12;
    const size_t groupAt = v1 ? 46 : 34;
    if (c.n < groupAt + 4)
        return false;
    track.enabled = (c.p[3] & 1) != 0;
    track.trackID = SBigEndian::Get32(c.p + idAt);
    track.alternateGroup = int16_t(SBigEndian::Get16(c.p + groupAt));
    track.volume = int16_t(SBigEndian::Get16(c.p + groupAt + 2));
    return true;
}

// The entries of an edit list as stored: durations in the movie's scale,
// media times in the media's.
bool MovieBoxParseEditList(MovieBoxContents c, std::vector<SMovieFile::Edit>& edits)
{
    if (c.n < 8)
        return false;
    const bool v1 = c.p[0] == 1;
    const uint32_t count = SBigEndian::Get32(c.p + 4);
    const size_t entry = v1 ? 20 : 12;
    if (count > kMaxTableEntries || (c.n - 8) / entry < count)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = c.p + 8 + size_t(i) * entry;
        SMovieFile::Edit edit;
        edit.duration = v1 ? int64_t(SBigEndian::Get64(e)) : int64_t(SBigEndian::Get32(e));
        edit.mediaTime = v1 ? int64_t(SBigEndian::Get64(e + 8)) : int64_t(int32_t(SBigEndian::Get32(e + 4)));
        if (edit.duration < 0 || edit.mediaTime < -1)
            return false;
        edits.push_back(edit);
    }
    return true;
}

bool MovieBoxParseReferences(MovieBoxContents c, std::map<uint32_t, std::vector<long>>& references)
{
    MovieBoxChildList children;
    if (!MovieBoxChildren(c, children))
        return false;
    for (const auto& [type, ids] : children) {
        if (ids.n % 4 != 0 || ids.n / 4 > kMaxTableEntries)
            return false;
        std::vector<long>& list = references[type];
        for (size_t i = 0; i < ids.n; i += 4)
            list.push_back(long(SBigEndian::Get32(ids.p + i)));
    }
    return true;
}

// The data formats of a sample description box's entries.
bool MovieBoxParseDescriptions(MovieBoxContents stsd, std::vector<uint32_t>& formats)
{
    if (stsd.n < 8)
        return false;
    const uint32_t count = SBigEndian::Get32(stsd.p + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (stsd.n - at < 8)
            return false;
        const uint32_t size = SBigEndian::Get32(stsd.p + at);
        if (size < 8 || size > stsd.n - at)
            return false;
        formats.push_back(SBigEndian::Get32(stsd.p + at + 4));
        at += size;
    }
    return true;
}

// The samples of a media whose data is in the movie file, located from its
// sample table; their lengths in ticks of 1/44100 s.
bool MovieBoxLocateSamples(MovieBoxContents table, uint32_t mediaScale, std::vector<SMovieFile::SampleRef>& samples)
{
    MovieBoxChildList parts;
    if (!MovieBoxChildren(table, parts))
        return false;
    const MovieBoxContents* stsd = MovieBoxChild(parts, kDescriptionsBox);
    const MovieBoxContents* stts = MovieBoxChild(parts, kTimesBox);
    const MovieBoxContents* stsc = MovieBoxChild(parts, kChunksBox);
    const MovieBoxContents* stsz = MovieBoxChild(parts, kSizesBox);
    const MovieBoxContents* stco = MovieBoxChild(parts, kOffsetsBox);
    const MovieBoxContents* co64 = MovieBoxChild(parts, kOffsets64Box);
    std::vector<uint32_t> formats;
    if (!stsd || !stts || !stsc || !stsz || (!stco && !co64) || !MovieBoxParseDescriptions(*stsd, formats))
        return false;

    if (stsz->n < 12)
        return false;
    const uint32_t fixedSize = SBigEndian::Get32(stsz->p + 4);
    const uint32_t count = SBigEndian::Get32(stsz->p + 8);
    if (count > kMaxTableEntries || (fixedSize == 0 && (stsz->n - 12) / 4 < count))
        return false;
    samples.assign(count, SMovieFile::SampleRef{});
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        samples[i].size = fixedSize != 0 ? fixedSize : SBigEndian::Get32(stsz->p + 12 + size_t(i) * 4);
        total += samples[i].size;
        if (samples[i].size > SMovieFile::kMaxMemorySample || total > SMovieFile::kMaxMemorySamples)
            return false;
    }

    if (stts->n < 8)
        return false;
    const uint32_t runs = SBigEndian::Get32(stts->p + 4);
    if (runs > kMaxTableEntries || (stts->n - 8) / 8 < runs)
        return false;
    uint32_t next = 0;
    int64_t mediaTime = 0;
    for (uint32_t r = 0; r < runs && next < count; ++r) {
        const uint32_t n = SBigEndian::Get32(stts->p + 8 + size_t(r) * 8);
        const uint32_t delta = SBigEndian::Get32(stts->p + 12 + size_t(r) * 8);
        for (uint32_t k = 0; k < n && next < count; ++k, ++next) {
            // Each length as the difference of its ends, so that rounding never adds up.
            const int64_t from = MovieBoxRescale(mediaTime, mediaScale, SMovieFile::kTimeScale);
            mediaTime += delta;
            samples[next].duration = MovieBoxRescale(mediaTime, mediaScale, SMovieFile::kTimeScale) - from;
        }
    }
    if (next != count)
        return false;

    const MovieBoxContents& offsets = stco ? *stco : *co64;
    const size_t width = stco ? 4 : 8;
    if (offsets.n < 8 || stsc->n < 8)
        return false;
    const uint32_t chunks = SBigEndian::Get32(offsets.p + 4);
    const uint32_t entries = SBigEndian::Get32(stsc->p + 4);
    if (chunks > kMaxTableEntries || (offsets.n - 8) / width < chunks || entries > kMaxTableEntries ||
        (stsc->n - 8) / 12 < entries)
        return false;
    uint32_t sample = 0;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* entry = stsc->p + 8 + size_t(e) * 12;
        const uint32_t firstChunk = SBigEndian::Get32(entry);
        const uint32_t perChunk = SBigEndian::Get32(entry + 4);
        const uint32_t description = SBigEndian::Get32(entry + 8);
        const uint32_t lastChunk = e + 1 < entries ? SBigEndian::Get32(entry + 12) - 1 : chunks;
        if (firstChunk < 1 || lastChunk > chunks || perChunk > kMaxTableEntries)
            return false;
        for (uint32_t chunk = firstChunk; chunk <= lastChunk && sample < count; ++chunk) {
            const uint8_t* o = offsets.p + 8 + size_t(chunk - 1) * width;
            uint64_t offset = width == 4 ? SBigEndian::Get32(o) : SBigEndian::Get64(o);
            for (uint32_t k = 0; k < perChunk && sample < count; ++k, ++sample) {
                samples[sample].offset = offset;
                samples[sample].format =
                    description >= 1 && description <= formats.size() ? formats[description - 1] : 0;
                offset += samples[sample].size;
            }
        }
    }
    return sample == count;
}

// True when the media's data is in the movie file itself (its first data
// reference has the flag 1).
bool MovieBoxSelfContained(const MovieBoxChildList& mediaInfo)
{
    MovieBoxChildList info;
    const MovieBoxContents* dinf = MovieBoxChild(mediaInfo, kDataInfoBox);
    if (!dinf || !MovieBoxChildren(*dinf, info))
        return false;
    const MovieBoxContents* dref = MovieBoxChild(info, kDataRefBox);
    // version and flags, the count, then the first entry's size, type, version and flags.
    return dref && dref->n >= 20 && SBigEndian::Get32(dref->p + 4) >= 1 && (SBigEndian::Get32(dref->p + 16) & 1) != 0;
}

bool MovieBoxParseTrack(MovieBoxContents trak, uint32_t movieScale, SMovieFile::Track& track)
{
    MovieBoxChildList parts;
    if (!MovieBoxChildren(trak, parts))
        return false;
    std::vector<SMovieFile::Edit> stored;
    uint32_t mediaScale = 0;
    for (const auto& [type, c] : parts) {
        if (type == SMovieFile::kTrackHeaderBox) {
            if (!MovieBoxParseTrackHeader(c, track))
                return false;
        } else if (type == kEditsBox) {
            MovieBoxChildList edits;
            if (!MovieBoxChildren(c, edits))
                return false;
            if (const MovieBoxContents* list = MovieBoxChild(edits, kEditListBox)) {
                if (!MovieBoxParseEditList(*list, stored))
                    return false;
                track.hasEdits = true;
            }
        } else if (type == kReferencesBox) {
            if (!MovieBoxParseReferences(c, track.references))
                return false;
        } else if (type == kInputMapBox) {
            track.inputMap.assign(c.p, c.p + c.n);
        } else if (type == SMovieFile::kUserDataBox) {
            if (!track.userData.Parse(c.p, c.n))
                return false;
        } else if (type == kMediaBox) {
            MovieBoxChildList media;
            if (!MovieBoxChildren(c, media))
                return false;
            if (const MovieBoxContents* header = MovieBoxChild(media, kMediaHeaderBox))
                mediaScale = MovieBoxHeaderTimeScale(*header);
            if (const MovieBoxContents* handler = MovieBoxChild(media, kHandlerBox); handler && handler->n >= 12)
                track.handler = SBigEndian::Get32(handler->p + 8);
            const MovieBoxContents* info = MovieBoxChild(media, kMediaInfoBox);
            MovieBoxChildList infoParts;
            if ((track.handler == kTextHandler || track.handler == kTweenHandler) && info &&
                MovieBoxChildren(*info, infoParts) && MovieBoxSelfContained(infoParts)) {
                const MovieBoxContents* table = MovieBoxChild(infoParts, kSampleTableBox);
                if (!table || mediaScale == 0 || !MovieBoxLocateSamples(*table, mediaScale, track.samples))
                    return false;
            }
        }
    }
    for (const SMovieFile::Edit& edit : stored) {
        if (movieScale == 0 || (edit.mediaTime >= 0 && mediaScale == 0))
            return false;
        track.edits.push_back(
            {MovieBoxRescale(edit.duration, movieScale, SMovieFile::kTimeScale),
             edit.mediaTime < 0 ? -1 : MovieBoxRescale(edit.mediaTime, mediaScale, SMovieFile::kTimeScale)});
    }
    return true;
}

} // namespace

bool SMovieFile::WalkBoxes(const uint8_t* bytes, uint64_t size, std::vector<Box>& boxes)
{
    boxes.clear();
    uint64_t offset = 0;
    while (offset < size) {
        Box box;
        const auto available = size_t(std::min<uint64_t>(16, size - offset));
        if (!ReadHeader(bytes + offset, available, offset, size, box))
            return false;
        boxes.push_back(box);
        offset += box.size;
    }
    return true;
}

bool SMovieFile::ParseMovieBox(const uint8_t* bytes, size_t size, SUserData& userData, std::vector<Track>& tracks)
{
    userData.Clear();
    tracks.clear();
    MovieBoxChildList parts;
    if (!MovieBoxChildren(MovieBoxContents{bytes, size}, parts))
        return false;
    const MovieBoxContents* header = MovieBoxChild(parts, kMovieHeaderBox);
    const uint32_t movieScale = header ? MovieBoxHeaderTimeScale(*header) : 0;
    bool haveUserData = false;
    for (const auto& [type, c] : parts) {
        if (type == kUserDataBox && !haveUserData) {
            if (!userData.Parse(c.p, c.n))
                return false;
            haveUserData = true;
        } else if (type == kTrackBox) {
            Track track;
            if (!MovieBoxParseTrack(c, movieScale, track))
                return false;
            tracks.push_back(std::move(track));
        }
    }
    return true;
}

short SMovieFile::ReadMovieBox(const SFileSpec& file, std::vector<uint8_t>& movieBox)
{
    m_Boxes.clear();
    if (!file.Exists())
        return SMovieErrors::kFileNotFoundErr;
    SRawFile raw;
    if (!raw.Open(kReadPermission, true, file))
        return SMovieErrors::kFileNotFoundErr;
    const auto fileSize = uint64_t(std::max<int64_t>(0, raw.GetFileSize()));
    uint64_t offset = 0;
    const Box* movie = nullptr;
    SDataBlock header;
    while (offset < fileSize) {
        const auto count = int32_t(std::min<uint64_t>(16, fileSize - offset));
        Box box;
        if (!ReadAt(raw, offset, count, header) || !ReadHeader(header.GetPtr(), size_t(count), offset, fileSize, box))
            return SMovieErrors::kBadPublicMovieAtomErr;
        m_Boxes.push_back(box);
        offset += box.size;
    }
    // A movie file holds exactly one movie box.
    for (const Box& box : m_Boxes)
        if (box.type == kMovieBox) {
            if (movie)
                return SMovieErrors::kBadPublicMovieAtomErr;
            movie = &box;
        }
    if (!movie || movie->size > kMaxMovieBoxSize)
        return SMovieErrors::kBadPublicMovieAtomErr;
    SDataBlock block;
    if (!ReadAt(raw, movie->offset, int32_t(movie->size), block))
        return SMovieErrors::kBadPublicMovieAtomErr;
    movieBox.assign(block.GetPtr(), block.GetPtr() + movie->size);
    return SMovieErrors::kNoErr;
}

short SMovieFile::Read(const SFileSpec& file)
{
    m_UserData.Clear();
    m_Tracks.clear();
    std::vector<uint8_t> movieBox;
    const short result = ReadMovieBox(file, movieBox);
    if (result != SMovieErrors::kNoErr)
        return result;
    const Box* movie = nullptr;
    for (const Box& box : m_Boxes)
        if (box.type == kMovieBox && !movie)
            movie = &box;
    if (!ParseMovieBox(movieBox.data() + movie->headerSize, movieBox.size() - movie->headerSize, m_UserData,
                       m_Tracks)) {
        m_UserData.Clear();
        m_Tracks.clear();
        return SMovieErrors::kBadPublicMovieAtomErr;
    }
    return SMovieErrors::kNoErr;
}

short SMovieFile::WriteUserData(const SFileSpec& file, const SUserData& userData)
{
    SMovieFile source;
    std::vector<uint8_t> oldMovie;
    short result = source.ReadMovieBox(file, oldMovie);
    if (result != SMovieErrors::kNoErr)
        return result;
    const auto movieAt = std::find_if(source.m_Boxes.begin(), source.m_Boxes.end(),
                                      [](const Box& box) { return box.type == kMovieBox; });
    const Box movie = *movieAt;
    SUserData oldUserData;
    std::vector<Track> oldTracks;
    if (!ParseMovieBox(oldMovie.data() + movie.headerSize, size_t(movie.size - movie.headerSize), oldUserData,
                       oldTracks))
        return SMovieErrors::kBadPublicMovieAtomErr;

    // The new movie box: the old one's contents without its user data, then
    // the new user data. A part stored as reaching to the end gets its size.
    std::vector<Box> parts;
    if (!WalkBoxes(oldMovie.data() + movie.headerSize, movie.size - movie.headerSize, parts))
        return SMovieErrors::kBadPublicMovieAtomErr;
    std::vector<uint8_t> newMovie;
    AppendHeader(newMovie, 0, kMovieBox);
    for (const Box& part : parts) {
        if (part.type == kUserDataBox)
            continue;
        const uint8_t* p = oldMovie.data() + movie.headerSize + part.offset;
        const size_t at = newMovie.size();
        newMovie.insert(newMovie.end(), p, p + part.size);
        if (part.toEnd)
            SBigEndian::Put32(newMovie.data() + at, uint32_t(part.size));
    }
    const SUserData::Bytes items = userData.Flatten();
    if (userData.Count() > 0) {
        AppendHeader(newMovie, 8 + items.size(), kUserDataBox);
        newMovie.insert(newMovie.end(), items.begin(), items.end());
    }
    if (newMovie.size() > kMaxMovieBoxSize)
        return SMovieErrors::kParamErr;
    SBigEndian::Put32(newMovie.data(), uint32_t(newMovie.size()));

    const bool movieIsLast = movieAt + 1 == source.m_Boxes.end();
    for (auto it = movieAt + 1; it != source.m_Boxes.end(); ++it)
        if (it->toEnd && it->size > std::numeric_limits<uint32_t>::max())
            return SMovieErrors::kBadPublicMovieAtomErr;

    SRawFile in;
    SRawFile out;
    if (!in.Open(kReadPermission, true, file) || !out.Open(kWritePermission, true, file))
        return SMovieErrors::kFileNotFoundErr;
    bool ok = true;
    SDataBlock block;
    for (const Box& box : source.m_Boxes) {
        if (!ok)
            break;
        if (box.type == kMovieBox && box.offset == movie.offset) {
            if (movieIsLast) {
                ok = out.Write(SDataBlock(newMovie.data(), uint32_t(newMovie.size()), 0)) == int32_t(newMovie.size());
            } else {
                // Same size and header form, so that nothing after it moves.
                std::vector<uint8_t> free(size_t(box.size), 0);
                SBigEndian::Put32(free.data(), box.headerSize == 16 ? 1 : uint32_t(box.size));
                SBigEndian::Put32(free.data() + 4, kFreeBox);
                if (box.headerSize == 16)
                    SBigEndian::Put64(free.data() + 8, box.size);
                ok = out.Write(SDataBlock(free.data(), uint32_t(free.size()), 0)) == int32_t(free.size());
            }
            continue;
        }
        for (uint64_t done = 0; ok && done < box.size;) {
            const auto count = int32_t(std::min<uint64_t>(kCopyPiece, box.size - done));
            ok = ReadAt(in, box.offset + done, count, block);
            if (ok && done == 0 && box.toEnd)
                SBigEndian::Put32(block.GetPtr(), uint32_t(box.size));
            ok = ok && out.Write(block) == count;
            done += uint64_t(count);
        }
    }
    if (ok && !movieIsLast)
        ok = out.Write(SDataBlock(newMovie.data(), uint32_t(newMovie.size()), 0)) == int32_t(newMovie.size());
    in.Close();
    if (!ok) {
        out.Discard();
        return SMovieErrors::kParamErr;
    }
    return out.Close() ? result : short(SMovieErrors::kParamErr);
}
