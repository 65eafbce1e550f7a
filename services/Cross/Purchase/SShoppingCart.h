// SShoppingCart: the program's copy of the user's store cart, replaced as a whole
// from each "ov-cart" answer of the store (a JSON array of items, each with a
// "product" object: "type" "single" or "album" in any case, "name", "cueid" of a
// single, "libid" of an album).
//
// A single adds one cue entry (library id 0); an album adds its album entry and one
// cue entry per cue that the library database lists for that library, so an album of
// a library that is not installed contributes its album entry alone. Items of other
// types count in GetNumItems but add no entry.
//
// A plain value held by the account manager; user-interface thread only.
#pragma once

#include "SString.h"

#include <list>
#include <vector>

class SJSONParser;

class SShoppingCart {
public:
    struct SCueEntry {
        long cueId = 0;
        long libraryId = 0; // 0 for a single cue
        SString name;
    };
    struct SAlbumEntry {
        long libraryId = 0;
        SString name;
    };

    // Replaces the contents from the JSON text. False, with the cart unchanged, for a
    // null text; false, with the cart empty, for text that is not JSON. An empty text
    // empties the cart.
    bool SetCartContents(const char* json);
    void ClearCart();
    bool ContainsCue(long cueId) const;
    bool ContainsLib(long libraryId) const;
    // The ids of all cue entries in order; false (and the list empty) when the store's
    // cart has no items.
    bool GetCueIDs(std::list<long>& ids) const;

    unsigned long GetNumItems() const { return m_numItems; }
    const std::vector<SCueEntry>& GetCues() const { return m_cues; }
    const std::vector<SAlbumEntry>& GetAlbums() const { return m_albums; }

private:
    void AddItem(SJSONParser& parser);

    unsigned long m_numItems = 0;
    std::vector<SCueEntry> m_cues;
    std::vector<SAlbumEntry> m_albums;
};
