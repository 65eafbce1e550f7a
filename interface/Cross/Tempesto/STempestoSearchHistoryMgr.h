// STempestoSearchHistoryMgr: the back and forward history of the music
// searches of the search panel: at most 20 searches (the history manager's
// limit), oldest first, each an STempestoSearch owned by the history.
//
// NextSearch takes the newest entry off the list when it steps onto it (the
// live search it held becomes current again); the entry is handed to the
// caller, which owns it from then on.
//
// User-interface thread only.
#pragma once

#include "SHistoryMgr.h"
#include "STempestoSearch.h"

#include <memory>

class STempestoSupport;

class STempestoSearchHistoryMgr : public SHistoryMgr {
public:
    STempestoSearchHistoryMgr() = default;

    // Remembers a copy of the search (dropping the entry the position is on
    // and every newer one, then the oldest beyond the limit).
    void AddSearch(const STempestoSupport& search);
    // The entry before the position (from the end: the newest), which
    // becomes the position; null when there is none. Owned by the history.
    const STempestoSearch* PreviousSearch();
    // The entry after the position, which becomes the position; null when
    // there is none. When that entry is the newest it leaves the history and
    // the position is at the end again: the caller then owns it (out).
    const STempestoSearch* NextSearch(std::unique_ptr<STempestoSearch>& takenOff);
};
