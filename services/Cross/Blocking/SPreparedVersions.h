// SPreparedVersions: versions of a cue searched ahead, away from the message thread (SVersionsSearch), kept for
// the search that will ask for them there (KiruVersions::GetVersions).
//
// An entry is taken when the blocks of the cue asked for, as the search reads them (their search form), the
// window (length and upper) and the loop mode are those it was searched for: taking it gives what the search
// would give, without the wait. Its engines point at the copy of the cue they were searched on, which the entry
// keeps alive; taking them gives copies pointed at the cue asked for (two elements of one cue, the preview's and
// a document's, take one search). Only the entries of the last search ahead are kept: a newer one replaces them
// all, and the search that made them takes them away when it goes (their copies of the cue are XML documents,
// which must go before the XML library does).
//
// An entry may also hold the arrangement an element will show from its versions and that arrangement's block
// elements for the element's layers, made on the worker too (SSeqElementBlock::MakeAwayFromSlot): the element's
// layers take them (TakeBlocks) instead of making thousands of elements on the message thread, when the
// arrangement it shows is that one. They are taken once; those not taken go with the entry.
//
// Message thread only.
#pragma once

#include "KIRU_New.h"
#include "KiruVersions.h"
#include "SCueSearchForm.h"
#include "SElementBase.h"
#include "STime.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SCueBlockingInfo;
class SSoundFile;

class SPreparedVersions {
public:
    struct Entry {
        // What the engines point at until they are taken.
        std::shared_ptr<const void> cue;
        SCueSearchForm form;
        STime length, upper;
        bool loop = false;
        std::shared_ptr<KiruVersions> versions;
        // The arrangement to be shown and, for each layer asked, its block elements with their starts (none
        // when nothing was asked).
        std::shared_ptr<const KIRU_New> shown;
        std::vector<std::pair<int32_t, std::vector<std::pair<SElementPtr, STime>>>> layers;
    };

    // Replaces the entries kept by these, made by the search `maker`.
    static void Put(std::vector<Entry> entries, const void* maker);
    // Takes the entries away when maker made them.
    static void ClearFrom(const void* maker);
    // Copies the versions of the matching entry into `into` (its loop mode is the one asked); false when none
    // matches.
    static bool Take(const SCueBlockingInfo& blocking, const STime& length, const STime& upper, bool loop,
                     KiruVersions& into);
    // Moves into `into` the block elements of the layer made ahead for an arrangement that plays what `shown`
    // plays, for the cue's blocks as they are, and hands them over with the file (the cue's); false when none
    // were made for it.
    static bool TakeBlocks(const SCueBlockingInfo& blocking, const KIRU_New& shown, int32_t layer, SSoundFile* file,
                           std::vector<std::pair<SElementPtr, STime>>& into);
    static void Clear();
    static size_t Count();
    // The block elements made ahead and not taken yet.
    static size_t CountBlocks();

private:
    static std::vector<Entry>& Entries();
    static const void*& Maker();
};
