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
// Message thread only.
#pragma once

#include "KiruVersions.h"
#include "SCueSearchForm.h"
#include "STime.h"

#include <memory>
#include <vector>

class SCueBlockingInfo;

class SPreparedVersions {
public:
    struct Entry {
        // What the engines point at until they are taken.
        std::shared_ptr<const void> cue;
        SCueSearchForm form;
        STime length, upper;
        bool loop = false;
        std::shared_ptr<KiruVersions> versions;
    };

    // Replaces the entries kept by these, made by the search `maker`.
    static void Put(std::vector<Entry> entries, const void* maker);
    // Takes the entries away when maker made them.
    static void ClearFrom(const void* maker);
    // Copies the versions of the matching entry into `into` (its loop mode is the one asked); false when none
    // matches.
    static bool Take(const SCueBlockingInfo& blocking, const STime& length, const STime& upper, bool loop,
                     KiruVersions& into);
    static void Clear();
    static size_t Count();

private:
    static std::vector<Entry>& Entries();
    static const void*& Maker();
};
