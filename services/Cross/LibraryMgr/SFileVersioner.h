// SFileVersioner: which of two copies of a library support file is newer.
//
// Versions by the file's extension (compared in upper case):
//   "PWX" (block file), "KDX" (library description): the number in the first "Version" element anywhere in
//     the XML; 0 when the file is missing or is no XML, 10 when it is XML without such an element;
//   "OVDB" (library database): the date the catalogue records for its own signature in its Misc table;
//   anything else: no version, so two such files always compare equal.
// Stateless; safe on any thread (each call opens the files itself) once the XML framework is initialized
// (REVODatabase::InitializeXMLFramework, which the program does at start-up on the interface thread).
#pragma once

#include "SDateTime.h"
#include "SFileSpec.h"

class SFileVersioner {
public:
    // The answer for A against B: 1 A is newer (or only A exists), 0 equal or not comparable, -1 B is newer
    // (or only B exists).
    enum eCompareResult { kBIsNewer = -1, kSame = 0, kAIsNewer = 1 };

    static eCompareResult CompareVersions(const SFileSpec& a, const SFileSpec& b);
    static long GetXMLVersion(const SFileSpec& file);
    // Invalid when the date cannot be read.
    static SDateTime GetOVDBFileDate(const SFileSpec& file);

    static constexpr long kNoVersionElement = 10;
};
