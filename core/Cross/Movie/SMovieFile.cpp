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

// The track ID of a track header box's contents (versions 0 and 1).
uint32_t TrackID(const uint8_t* bytes, size_t size)
{
    if (size < 4)
        return 0;
    const size_t at = bytes[0] == 1 ? 20 : 12;
    return size >= at + 4 ? SBigEndian::Get32(bytes + at) : 0;
}

void AppendHeader(std::vector<uint8_t>& out, uint64_t size, uint32_t type)
{
    uint8_t header[8];
    SBigEndian::Put32(header, uint32_t(size));
    SBigEndian::Put32(header + 4, type);
    out.insert(out.end(), header, header + 8);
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
    std::vector<Box> boxes;
    if (!WalkBoxes(bytes, size, boxes))
        return false;
    bool haveUserData = false;
    for (const Box& box : boxes) {
        const uint8_t* contents = bytes + box.offset + box.headerSize;
        const auto contentSize = size_t(box.size - box.headerSize);
        if (box.type == kUserDataBox && !haveUserData) {
            if (!userData.Parse(contents, contentSize))
                return false;
            haveUserData = true;
        } else if (box.type == kTrackBox) {
            std::vector<Box> parts;
            if (!WalkBoxes(contents, contentSize, parts))
                return false;
            Track track;
            for (const Box& part : parts) {
                const uint8_t* p = contents + part.offset + part.headerSize;
                const auto n = size_t(part.size - part.headerSize);
                if (part.type == kTrackHeaderBox)
                    track.trackID = TrackID(p, n);
                else if (part.type == kUserDataBox && !track.userData.Parse(p, n))
                    return false;
            }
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
