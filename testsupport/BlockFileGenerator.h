// BlockFileGenerator: random but valid library block files, from a seed.
//
// For the tests, benchmarks and fuzz seeds of the music model and the
// re-arrangement search. The same seed gives the same file on every machine:
// the random numbers come from std::mt19937_64 and are mapped to ranges here,
// not by the library's distributions, whose results may differ between
// library versions. Numbers are written without the process locale.
//
// A generated cue is valid for the search: blocks lie end to end from 0 s;
// block 1 is a beginning and the last block an ending; every block that is
// not the last leads to the next, and around an unused block the previous
// block also leads past it, so a version from a beginning to an ending always
// exists. Sections of two to eight blocks carry names "<Section> <n>"; some
// section starts are beginnings or group anchors, some section ends endings.
// Every flag, beats per block of the cue and of single blocks, layer silence,
// approvals, a preview, mixes and layer audio files occur.
//
// Header only, so that tests, tools and benchmarks can include it without a
// library of their own. One object per thread.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tf::gen {

// What a generated block holds, for comparing with what a reader makes of it.
struct GeneratedBlock {
    std::string name;
    double start = 0.0;
    double length = 0.0;
    uint32_t flags = 0;
    uint32_t silence = 0;
    int32_t beatsPerBar = 0;                            // 0: the cue's
    int32_t beatsPerBlock = 0;                          // 0: the cue's
    std::vector<int32_t> successors;                    // ascending block numbers
    std::vector<std::pair<int32_t, int32_t>> approvals; // (block number, value)
};

struct GeneratedCue {
    int32_t uid = 0;
    std::string name;
    double bpm = 0.0;
    int32_t beatsPerBar = 4;
    int32_t beatsPerBlock = 0;
    int32_t previewStartBlock = 1;
    int32_t layers = 0;
    std::vector<GeneratedBlock> blocks;
};

class BlockFileGenerator {
public:
    static constexpr uint32_t kEnding = 0x80000000u;
    static constexpr uint32_t kBeginning = 0x40000000u;
    static constexpr uint32_t kNotLengthable = 0x20000000u;
    static constexpr uint32_t kNoLoopDampers = 0x10000000u;
    static constexpr uint32_t kFadeOnExport = 0x08000000u;
    static constexpr uint32_t kGroupAnchor = 0x04000000u;
    static constexpr uint32_t kUnused = 0x02000000u;
    static constexpr uint32_t kLocked = 0x01000000u;
    static constexpr uint32_t kFadeable = 0x00000004u;
    static constexpr uint32_t kOtherBit = 0x00000100u; // a bit no flag names

    explicit BlockFileGenerator(uint64_t seed) : m_Random(seed) {}

    // A whole in [low, high].
    int32_t Range(int32_t low, int32_t high)
    {
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
        return static_cast<int32_t>(low + static_cast<int64_t>(m_Random() % span));
    }
    // True with the given chance (0 to 1).
    bool Chance(double p) { return static_cast<double>(m_Random() >> 11) * 0x1.0p-53 < p; }

    // One cue's blocking with a block count from minBlocks to maxBlocks.
    GeneratedCue MakeCue(int32_t uid, int32_t minBlocks = 10, int32_t maxBlocks = 200)
    {
        static const char* const kSections[] = {"Intro", "Verse", "Chorus", "Bridge", "Break", "Build", "Outro", "Tag"};
        GeneratedCue cue;
        cue.uid = uid;
        cue.name = "Cue " + std::to_string(uid);
        cue.bpm = Range(60, 180) + Range(0, 3) * 0.25;
        cue.beatsPerBar = Chance(0.8) ? 4 : 3;
        cue.beatsPerBlock = cue.beatsPerBar * (Chance(0.5) ? 2 : 4);
        cue.layers = Range(0, 4);
        const int32_t count = Range(minBlocks, maxBlocks);
        const double beat = 60.0 / cue.bpm;

        std::vector<int32_t> sectionStarts;
        int32_t block = 1;
        int32_t section = 0;
        double time = 0.0;
        while (block <= count) {
            const int32_t size = std::min(Range(2, 8), count - block + 1);
            const std::string sectionName = kSections[section % 8] + std::string(section >= 8 ? " B" : "");
            sectionStarts.push_back(block);
            for (int32_t k = 1; k <= size; ++k, ++block) {
                GeneratedBlock b;
                b.name = sectionName + " " + std::to_string(k);
                int32_t beats = cue.beatsPerBlock;
                if (Chance(0.1)) {
                    b.beatsPerBar = cue.beatsPerBar;
                    b.beatsPerBlock = cue.beatsPerBar * Range(1, 3);
                    beats = b.beatsPerBlock;
                }
                b.start = time;
                b.length = beats * beat;
                time += b.length;
                if (k == 1 && Chance(0.5))
                    b.flags |= kBeginning;
                if (k == 1 && Chance(0.3))
                    b.flags |= kGroupAnchor;
                if (k == size && Chance(0.3))
                    b.flags |= kEnding;
                if (b.length >= 2.0 && Chance(0.5))
                    b.flags |= kFadeable;
                if (Chance(0.1))
                    b.flags |= kNotLengthable;
                if (Chance(0.05))
                    b.flags |= kNoLoopDampers;
                if (Chance(0.1))
                    b.flags |= kFadeOnExport;
                if (Chance(0.05))
                    b.flags |= kLocked;
                if (Chance(0.05))
                    b.flags |= kOtherBit;
                if (cue.layers > 0 && Chance(0.2))
                    b.silence = static_cast<uint32_t>(Range(1, (1 << cue.layers) - 1));
                cue.blocks.push_back(b);
            }
            ++section;
        }
        cue.blocks.front().flags |= kBeginning;
        cue.blocks.back().flags |= kEnding;
        for (int32_t n = 2; n < count; ++n)
            if (Chance(0.03))
                cue.blocks[static_cast<size_t>(n - 1)].flags |= kUnused;

        for (int32_t n = 1; n <= count; ++n) {
            GeneratedBlock& b = cue.blocks[static_cast<size_t>(n - 1)];
            std::vector<bool> next(static_cast<size_t>(count) + 1, false);
            if (n < count)
                next[static_cast<size_t>(n + 1)] = true;
            // Around an unused block the way goes on past it.
            if (n + 2 <= count && (cue.blocks[static_cast<size_t>(n)].flags & kUnused))
                next[static_cast<size_t>(n + 2)] = true;
            const int32_t jumps = Chance(0.3) ? Range(1, 3) : 0;
            for (int32_t j = 0; j < jumps; ++j)
                next[static_cast<size_t>(
                    sectionStarts[static_cast<size_t>(Range(0, static_cast<int32_t>(sectionStarts.size() - 1)))])] =
                    true;
            for (int32_t m = 1; m <= count; ++m)
                if (next[static_cast<size_t>(m)]) {
                    b.successors.push_back(m);
                    if (Chance(0.05))
                        b.approvals.emplace_back(m, Range(1, 3));
                }
        }
        cue.previewStartBlock = Range(1, count);
        return cue;
    }

    // The XML of one "Cue" element.
    static std::string CueXML(const GeneratedCue& cue)
    {
        std::string x = "    <Cue UID=\"" + std::to_string(cue.uid) + "\" GUID=\"" + Guid(cue.uid) + "\" name=\"" +
                        cue.name + "\">\n";
        x += "      <Notes>generated</Notes>\n";
        x += "      <Blocking v=\"2\" bpm=\"" + Fixed(cue.bpm) + "\" baranchor=\"0.0000000000\" beatsperbar=\"" +
             Fixed(cue.beatsPerBar) + "\" beatsperblock=\"" + Fixed(cue.beatsPerBlock) + "\" slop=\"2\">\n";
        for (const GeneratedBlock& b : cue.blocks) {
            x += "        <B n=\"" + b.name + "\" S=\"" + std::to_string(Samples(b.start)) + "\" SD=\"" +
                 Fixed(b.start) + "\" L=\"" + std::to_string(Samples(b.length)) + "\" LD=\"" + Fixed(b.length) + "\"";
            if (b.silence)
                x += " X=\"" + std::to_string(b.silence) + "\"";
            if (b.beatsPerBlock)
                x += " beatsperbar=\"" + std::to_string(b.beatsPerBar) + "\" beatsperblock=\"" +
                     std::to_string(b.beatsPerBlock) + "\"";
            x += "><F>" + std::to_string(b.flags) + "</F>";
            uint32_t words[7] = {};
            for (int32_t s : b.successors)
                words[(s - 1) / 32] |= 1u << ((s - 1) % 32);
            int used = 7;
            while (used > 0 && words[used - 1] == 0)
                --used;
            for (int i = 0; i < used; ++i)
                x += "<C>" + std::to_string(words[i]) + "</C>";
            for (const auto& [number, value] : b.approvals)
                x += "<CA B=\"" + std::to_string(number - 1) + "\">" + std::to_string(value) + "</CA>";
            x += "</B>\n";
        }
        x += "      </Blocking>\n";
        x += "      <PreviewStartBlock>" + std::to_string(cue.previewStartBlock) + "</PreviewStartBlock>\n";
        x += "      <PreviewLength>" + Fixed(30.0) + "</PreviewLength>\n";
        if (cue.layers > 0) {
            x += "      <Mixes>\n        <Mix name=\"Full\">";
            for (int32_t l = 0; l <= cue.layers; ++l)
                x += "<V>1.00</V>";
            x += "</Mix>\n        <Mix name=\"Sparse\">";
            for (int32_t l = 0; l <= cue.layers; ++l)
                x += l % 2 ? "<V>0.50</V>" : "<V>0.00</V>";
            x += "</Mix>\n      </Mixes>\n      <AudioFiles>\n";
            for (int32_t l = 0; l <= cue.layers; ++l)
                x += "        <AudioFile relative=\"" + std::string(l % 2 ? "No" : "Yes") + "\" Name=\"Layer " +
                     std::to_string(l) + "\" Layer=\"" + std::to_string(l) + "\">" +
                     (l % 2 ? "/media/library/" : "Layers/") + "cue" + std::to_string(cue.uid) + "_" +
                     std::to_string(l) + ".kds</AudioFile>\n";
            x += "      </AudioFiles>\n";
        }
        x += "    </Cue>\n";
        return x;
    }

    // A whole block file of the given cues.
    static std::string FileXML(const std::vector<GeneratedCue>& cues)
    {
        std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Libraries>\n  <Library name=\"Generated\">\n";
        for (const GeneratedCue& cue : cues)
            x += CueXML(cue);
        x += "  </Library>\n</Libraries>\n";
        return x;
    }

    // Ten decimals, as the block files write doubles.
    static std::string Fixed(double value)
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
        return std::string(buffer, result.ptr);
    }
    // Samples at 44,100 Hz, rounded up as the block record writes them.
    static int64_t Samples(double seconds) { return static_cast<int64_t>(std::ceil((seconds - 1e-10) * 44100.0)); }

private:
    static std::string Guid(int32_t uid)
    {
        char buffer[40];
        const uint32_t u = static_cast<uint32_t>(uid);
        std::snprintf(buffer, sizeof buffer, "%08x-0000-4000-8000-%012x", u, u);
        return buffer;
    }

    std::mt19937_64 m_Random;
};

// The choice of a generated block file on a tool's command line:
// --seed N, --cues K, --min BLOCKS and --max BLOCKS.
struct GeneratedFileOptions {
    long long seed = 1;
    long long cues = 1;
    long long minBlocks = 10;
    long long maxBlocks = 200;

    // Takes the option at argv[i] with its value, leaving i on the value; false
    // when argv[i] is none of these options or its value is no whole number.
    bool Take(int argc, char** argv, int& i)
    {
        const std::string option = argv[i];
        long long* target = option == "--seed"   ? &seed
                            : option == "--cues" ? &cues
                            : option == "--min"  ? &minBlocks
                            : option == "--max"  ? &maxBlocks
                                                 : nullptr;
        if (!target || i + 1 >= argc)
            return false;
        const char* text = argv[++i];
        const char* end = text + std::char_traits<char>::length(text);
        const auto result = std::from_chars(text, end, *target);
        return result.ec == std::errc() && result.ptr == end;
    }
    // At least one cue, at least one block, at most 220 blocks a cue.
    bool IsValid() const { return cues >= 1 && minBlocks >= 1 && maxBlocks <= 220 && minBlocks <= maxBlocks; }
    // The file: cues with the ids 1 to cues.
    std::string FileXML() const
    {
        BlockFileGenerator generator(static_cast<uint64_t>(seed));
        std::vector<GeneratedCue> made;
        for (long long c = 1; c <= cues; ++c)
            made.push_back(generator.MakeCue(static_cast<int32_t>(c), static_cast<int32_t>(minBlocks),
                                             static_cast<int32_t>(maxBlocks)));
        return BlockFileGenerator::FileXML(made);
    }
};

} // namespace tf::gen
