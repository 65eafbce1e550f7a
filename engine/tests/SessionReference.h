// A reference mixer for the session tests: what a session must read,
// computed frame by frame from the definitions of regions, fades and curves,
// independently of the engine's block-wise code.
#pragma once

#include "CAudioSession.h"
#include "AudioTestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace tf::test {

struct RefRegion {
    std::string file;
    std::uint64_t trackStart = 0;
    std::uint64_t fileStart = 0;
    std::uint64_t length = 0; // frames; files are at the session rate
    std::uint64_t fadeIn = 0;
    std::uint64_t fadeOut = 0;
};

struct RefPoint {
    std::uint64_t position;
    double volume;
};

struct RefTrack {
    int channels = 2;
    std::vector<RefRegion> regions;
    std::vector<RefPoint> fade;
    std::vector<RefPoint> volume;
    bool mute = false;
    bool solo = false;
};

// Piecewise linear through an implicit (0, 1.0) and the points, flat after
// the last one.
inline double refCurve(const std::vector<RefPoint>& points, std::uint64_t x)
{
    if (points.empty())
        return 1.0;
    RefPoint previous{0, 1.0};
    for (const auto& p : points) {
        if (x < p.position)
            return previous.volume + (p.volume - previous.volume) * double(x - previous.position) /
                                         double(p.position - previous.position);
        previous = p;
    }
    return points.back().volume;
}

class SessionFixture {
public:
    std::map<std::string, AudioData> files;
    ScopedTempDir dir;

    std::string add(const std::string& name, AudioData data, const std::string& format)
    {
        if (format == "kds")
            writeLibraryFile(dir / name, data);
        else
            writeAudioFile(dir / name, data, format);
        files[name] = std::move(data);
        return name;
    }

    double regionSample(const RefRegion& r, int channel, std::uint64_t x) const
    {
        if (x < r.trackStart || x >= r.trackStart + r.length)
            return 0.0;
        const std::uint64_t i = x - r.trackStart;
        double gain = 1.0;
        if (r.fadeIn > 0 && i < r.fadeIn)
            gain *= double(i) / double(r.fadeIn);
        if (r.fadeOut > 0 && i >= r.length - r.fadeOut)
            gain *= double(r.length - i) / double(r.fadeOut);
        return files.at(r.file).sample(channel, r.fileStart + i) * gain;
    }

    double trackSample(const RefTrack& t, int channel, std::uint64_t x) const
    {
        double sum = 0.0;
        for (const auto& r : t.regions)
            sum += regionSample(r, channel, x);
        return sum * std::clamp(refCurve(t.fade, x), 0.0, 2.0) * std::clamp(refCurve(t.volume, x), 0.0, 2.0);
    }

    // Fills an engine track with the reference's regions and curves.
    void build(CAudioTrack& track, const RefTrack& t) const
    {
        int error = 0;
        for (const auto& r : t.regions) {
            auto* region = new CAudioRegion(track.session());
            ASSERT_TRUE(region->setSampleRate(track.sampleRate(), error));
            ASSERT_TRUE(region->setFilepath(jpath(dir / r.file), error)) << r.file;
            region->setFileStart(r.fileStart, error);
            region->setTrackStart(r.trackStart, error);
            ASSERT_TRUE(region->setLen(r.length, error));
            region->setFadeInLen(r.fadeIn, error);
            region->setFadeOutLen(r.fadeOut, error);
            track.regions().add(region);
        }
        for (const auto& p : t.fade)
            track.fadeCurve().add(new CVolumePoint(p.position, float(p.volume)));
        for (const auto& p : t.volume)
            track.volumeCurve().add(new CVolumePoint(p.position, float(p.volume)));
        track.mute(t.mute);
        track.solo(t.solo);
        track.setNumChannels();
    }
};

// Reads the whole session block by block, as the file-read thread does.
inline std::vector<std::vector<float>> readSession(CAudioSession& session, unsigned block, bool individual = false)
{
    session.setBlockSize(block);
    const int channels = int(individual ? session.numChannelsIndividualTracks() : session.numChannels());
    const std::uint64_t total = session.numSamples();
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(total + block, 0.0f));
    std::uint64_t position = 0;
    while (true) {
        std::vector<float*> ptrs;
        for (auto& ch : out)
            ptrs.push_back(ch.data() + position);
        std::uint64_t advance = 0;
        int error = 0;
        const auto got = session.readSamples(position, ptrs.data(), block, advance, error, individual);
        if (got == 0)
            break;
        EXPECT_EQ(got, std::min<std::uint64_t>(block, total - position));
        EXPECT_EQ(advance, got);
        position += advance;
    }
    EXPECT_EQ(position, total);
    for (auto& ch : out)
        ch.resize(total);
    return out;
}

} // namespace tf::test
