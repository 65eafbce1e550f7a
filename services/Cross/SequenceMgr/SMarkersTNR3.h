// The markers and volume points of a version-3 project, as its movie keeps
// them: an atom array of marker atoms sorted by their start.
//
// SMarkerTypeTNR3 is one marker atom, its values long parameters (the name a
// string parameter): "Msta" the start and "Mlen" the length in samples at
// 44,100 Hz, "Mtyp" the marker type as a four-character code, "Mnam" the name,
// "Msvl" the start value (for a volume point, the volume in units of 1/256).
// A missing value reads as 0 or an empty text. The values are outside
// input: the reader of a project checks them.
//
// SMarkersTNR3 is the array ('list' atoms sorted by "Msta") with the
// application's version tag and the container version tag 0x10000.
// One thread at a time.
#pragma once

#include "SAtomArray2.h"
#include "SString.h"
#include "STime.h"

class SMarkerTypeTNR3 : public SAtomParams {
public:
    static constexpr QTAtomType kStart = 0x4D737461;      // 'Msta'
    static constexpr QTAtomType kLength = 0x4D6C656E;     // 'Mlen'
    static constexpr QTAtomType kType = 0x4D747970;       // 'Mtyp'
    static constexpr QTAtomType kName = 0x4D6E616D;       // 'Mnam'
    static constexpr QTAtomType kStartValue = 0x4D73766C; // 'Msvl'
    // The samples a second of the stored times.
    static constexpr long kTimeScale = 44100;

    // Marker kinds answered by GetMarkerType.
    enum eMarkerKind : int32_t {
        kKindOther = 0,
        kKindVolume = 1,     // 'volU'
        kKindEnd = 2,        // 'endM'
        kKindVideoBegin = 3, // 'vidB'
        kKindVideoEnd = 4,   // 'vidE'
        kKindSnap = 5        // 'SnMk'
    };

    virtual STime GetStart() const;
    virtual STime GetLength() const;
    virtual long GetStartValue() const;

    SString GetName() const;
    eMarkerKind GetMarkerType() const;
};

class SMarkersTNR3 : public SAtomArray2 {
public:
    static constexpr long kContainerVersion = 0x10000;

    SMarkersTNR3();
    // The index-th marker (1-based) as a view; an empty view out of range.
    SMarkerTypeTNR3 GetMarker(long index);
    // Adds a marker atom holding its start ("Msta", in samples) at its place
    // and makes it current: the caller adds its other values to Current().
    short AddMarker(long startSamples);
    // Puts the two version tags on the array's container.
    short AddVersionTags();
};
