// gen_blockfile: writes a random but valid library block file.
//
//   gen_blockfile [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS] [--out FILE]
//
// The same seed gives the same file. Cues get the ids 1..K and 10 to 200
// blocks each unless --min and --max say otherwise (at most 220). Without
// --out the file goes to standard output. Exit code 0 on success, 2 for bad
// arguments, 1 when the file cannot be written.
#include "../testsupport/BlockFileGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool ParseNumber(const char* text, long long& value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

int Usage()
{
    std::cerr << "usage: gen_blockfile [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS] [--out FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long long seed = 1, cues = 1, minBlocks = 10, maxBlocks = 200;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (arg == "--out") {
            out = value;
            continue;
        }
        long long* target = arg == "--seed"   ? &seed
                            : arg == "--cues" ? &cues
                            : arg == "--min"  ? &minBlocks
                            : arg == "--max"  ? &maxBlocks
                                              : nullptr;
        if (!target || !ParseNumber(value, *target))
            return Usage();
    }
    if (cues < 1 || cues > 10000 || minBlocks < 1 || maxBlocks > 220 || minBlocks > maxBlocks)
        return Usage();

    tf::gen::BlockFileGenerator generator(static_cast<uint64_t>(seed));
    std::vector<tf::gen::GeneratedCue> list;
    for (long long c = 1; c <= cues; ++c)
        list.push_back(generator.MakeCue(static_cast<int32_t>(c), static_cast<int32_t>(minBlocks),
                                         static_cast<int32_t>(maxBlocks)));
    const std::string xml = tf::gen::BlockFileGenerator::FileXML(list);
    if (out.empty()) {
        std::cout << xml;
        return std::cout ? 0 : 1;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << xml;
    file.close();
    return file ? 0 : 1;
}
