// SElementFactory: makes elements by type, for the project file reader and
// for tracks that create elements, and the elements of a version-3 sequence
// from the element records its movie keeps.
//
// A version-3 sequence is the movie's user-data container "seqL": an array
// of parameter atoms ('list'), one per element, in order. Each record's
// numeric values are long parameters (index 1); times are counts of 1/44100 s;
// ranges are range parameters. "Etyp" the kind ("eFIL" file, "eDBL" block,
// "eVTL" vantrel element, 16 a mood marker), "Enam" the name, "Erng" the range
// on the track, "Edur" the duration, "Eflg" the flags, "Elfd"/"Erfd" the fades
// (read when flag 0x200/0x100 is set), "Esrc" the sound file's number; the
// vantrel element's "Evsi" (its version, from 1); the file element's "Ecrs",
// "Ecrl" (crossfade time and length), "Etrs", "Etre" (trims); the block
// element's "Esrn" (block range in the file) and "Evti" (block number).
// Records of other kinds are left out. The records are outside input: a
// negative time, a range that ends before it starts or a damaged container
// refuses the whole sequence.
//
// Each element class registers its maker for its type (Register); Create
// gives an empty pointer for a type that has no maker, so a file naming an
// element kind this build does not know is refused by its reader rather than
// read wrongly.
//
// Threads: the interface thread, with the rest of the project model.
#pragma once

#include "SSeqTrackBase.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

class SAtomParams;
class SElementBase;
class SMovieEdit;
class SSeqTrackEdit;

class SElementFactory {
public:
    using Maker = boost::shared_ptr<SElementBase> (*)();

    // A new, default-constructed element of the type; empty when none is
    // registered for it.
    static boost::shared_ptr<SElementBase> Create(uint32_t type);
    // Sets the maker of a type (replacing any); null removes it. Returns the
    // maker it replaced (null when none), so that a stand-in can put it back.
    static Maker Register(uint32_t type, Maker maker);
    static bool IsRegistered(uint32_t type);

    // Kinds of the version-3 element records.
    static constexpr int32_t kCodeFile = 0x6546494C;    // 'eFIL'
    static constexpr int32_t kCodeBlock = 0x6544424C;   // 'eDBL'
    static constexpr int32_t kCodeVantrel = 0x6556544C; // 'eVTL'
    static constexpr int32_t kCodeMoodMarker = 16;
    static constexpr uint32_t kSequenceType = 0x7365714C; // 'seqL'

    // A new element of a version-3 record's kind; empty for any other code
    // (markers are not made from a code).
    static boost::shared_ptr<SElementBase> CreateFromCode(int32_t code);
    // The elements of the movie's version-3 sequence as a new audio track
    // (usage 2), the sound files taken from the table by their numbers as
    // decimal text. Null when the movie holds no sequence, or when it is
    // refused: error (may be null) then gets kInvalidAtomContainerErr for
    // damaged bytes, kRecordValueErr for a record with impossible values;
    // otherwise 0.
    static boost::shared_ptr<SSeqTrackEdit>
    CreateSequenceFromMovieTNR3(const SMovieEdit& movie, const SSoundFileTable& files, int16_t* error = nullptr);
    // 0 when the movie's sequence (if any) can be read: otherwise the error
    // CreateSequenceFromMovieTNR3 would give.
    static int16_t CheckSequenceTNR3(const SMovieEdit& movie);
    // A record whose values the elements can take.
    static bool IsValidTNR3Record(const SAtomParams& params);

    // A record with impossible values (the project reader's code for an
    // element it refuses).
    static constexpr int16_t kRecordValueErr = -7;

protected:
    // Fills an element from one record; true when its kind was handled to
    // the end (a mood marker gets its base values only: false).
    static bool RestoreFromTNR3Atom(SElementBase* element, const SAtomParams& params, const SSoundFileTable& files);
};
