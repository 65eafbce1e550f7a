// gen_blockfile: writes a random but valid library block file.
//
//   gen_blockfile [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS] [--out FILE]
//
// The same seed gives the same file. Cues get the ids 1..K and 10 to 200
// blocks each unless --min and --max say otherwise (at most 220). Without
// --out the file goes to standard output. Exit code 0 on success, 2 for bad
// arguments, 1 when the file cannot be written.
#include "../testsupport/BlockFileGenerator.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: gen_blockfile [--seed N] [--cues K] [--min BLOCKS] [--max BLOCKS] [--out FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    tf::gen::GeneratedFileOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (!options.Take(argc, argv, i))
            return Usage();
    }
    if (!options.IsValid() || options.cues > 10000)
        return Usage();

    const std::string xml = options.FileXML();
    if (out.empty()) {
        std::cout << xml;
        return std::cout ? 0 : 1;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << xml;
    file.close();
    return file ? 0 : 1;
}
