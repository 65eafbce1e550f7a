// Markers read back from exported audio files by readers other than the ones
// that wrote them: the cue points and labels parsed from the file's bytes
// here, the chapters that ffprobe finds in a WAV file, and the markers of the
// XMP packet that exempi's file handlers find.
#pragma once

#include "MovieTestSupport.h"
#include "SXMPTrack.h"
#include "TestSupport.h"

#include <exempi/xmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tf::test {

struct ReadMarker {
    int64_t sample = 0;
    std::string name;
    bool operator==(const ReadMarker& other) const { return sample == other.sample && name == other.name; }
};
inline std::ostream& operator<<(std::ostream& out, const ReadMarker& m)
{
    return out << m.sample << ":\"" << m.name << "\"";
}
using ReadMarkers = std::vector<ReadMarker>;

namespace detail {
inline uint32_t LE32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
inline uint32_t BE32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at + 3])) | uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at])) << 24;
}
} // namespace detail

// The chunks of a RIFF or FORM file by id, in file order (ids may repeat).
inline std::vector<std::pair<std::string, std::string>> ChunksOf(const std::filesystem::path& path)
{
    const std::string bytes = ReadFileBytes(path);
    std::vector<std::pair<std::string, std::string>> chunks;
    if (bytes.size() < 12)
        return chunks;
    const bool bigEndian = bytes.compare(0, 4, "FORM") == 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = bigEndian ? detail::BE32(bytes, at + 4) : detail::LE32(bytes, at + 4);
        if (at + 8 + size > bytes.size()) {
            ADD_FAILURE() << "a chunk runs past the end of " << path;
            break;
        }
        chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// The cue points of the "cue " chunk with the texts of their "labl"
// sub-chunks in "LIST"/"adtl", in cue-point order.
inline ReadMarkers ChunkMarkersOf(const std::filesystem::path& path)
{
    std::string cue, list;
    for (const auto& [id, body] : ChunksOf(path)) {
        if (id == "cue ")
            cue = body;
        else if (id == "LIST" && body.compare(0, 4, "adtl") == 0)
            list = body;
    }
    std::map<uint32_t, std::string> labels;
    for (size_t at = 4; at + 12 <= list.size();) {
        const uint32_t size = detail::LE32(list, at + 4);
        if (list.compare(at, 4, "labl") == 0 && size >= 5 && at + 8 + size <= list.size())
            labels[detail::LE32(list, at + 8)] = std::string(list.c_str() + at + 12);
        at += 8 + size + (size & 1);
    }
    ReadMarkers markers;
    const uint32_t count = cue.size() >= 4 ? detail::LE32(cue, 0) : 0;
    EXPECT_EQ(cue.size(), 4 + 24 * size_t(count)) << path;
    for (uint32_t i = 0; i < count && 4 + 24 * size_t(i + 1) <= cue.size(); ++i) {
        const size_t at = 4 + 24 * size_t(i);
        EXPECT_EQ(detail::LE32(cue, at + 4), detail::LE32(cue, at + 20)) << "position and sample offset differ";
        markers.push_back({detail::LE32(cue, at + 4), labels[detail::LE32(cue, at)]});
    }
    return markers;
}

// The chapters that ffprobe reads from a WAV file's cue points and labels,
// as (start in samples of the chapter's time base, title).
inline ReadMarkers FfprobeChaptersOf(const std::filesystem::path& path, const std::filesystem::path& scratch)
{
    ReadMarkers markers;
    if (!movietest::Run({"ffprobe", "-v", "error", "-show_chapters", "-of", "default=nw=1", path.string()},
                        scratch.string())) {
        ADD_FAILURE() << "ffprobe cannot read " << path;
        return markers;
    }
    std::ifstream in(scratch);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("start=", 0) == 0)
            markers.push_back({std::stoll(line.substr(6)), std::string()});
        else if (line.rfind("TAG:title=", 0) == 0 && !markers.empty())
            markers.back().name = line.substr(10);
    }
    return markers;
}

// The XMP markers of the file's first Dynamic Media track as exempi's file
// handlers read them, with the track's frame rate ("f" and the rate).
struct XmpMarkersRead {
    bool found = false;
    std::string frameRate;
    ReadMarkers markers;
};
inline XmpMarkersRead XmpMarkersOf(const std::filesystem::path& path)
{
    XmpMarkersRead read;
    if (!xmp_init()) {
        ADD_FAILURE() << "exempi does not start";
        return read;
    }
    std::unique_ptr<_XmpFile, bool (*)(XmpFilePtr)> file(xmp_files_open_new(path.c_str(), XMP_OPEN_READ),
                                                         xmp_files_free);
    if (!file)
        return read;
    std::unique_ptr<_Xmp, bool (*)(XmpPtr)> xmp(xmp_files_get_new_xmp(file.get()), xmp_free);
    xmp_files_close(file.get(), XMP_CLOSE_NOOPTION);
    if (!xmp)
        return read;
    read.found = true;
    std::unique_ptr<_XmpString, void (*)(XmpStringPtr)> value(xmp_string_new(), xmp_string_free);
    auto get = [&](const std::string& property, std::string& out) {
        if (!xmp_get_property(xmp.get(), SXMPTrack::kDynamicMediaNS, property.c_str(), value.get(), nullptr))
            return false;
        out = xmp_string_cstr(value.get());
        return true;
    };
    get("Tracks[1]/xmpDM:frameRate", read.frameRate);
    for (int n = 1;; ++n) {
        const std::string item = "Tracks[1]/xmpDM:markers[" + std::to_string(n) + "]/xmpDM:";
        std::string name, start;
        if (!get(item + "name", name) || !get(item + "startTime", start))
            break;
        read.markers.push_back({std::stoll(start), name});
    }
    return read;
}

} // namespace tf::test
