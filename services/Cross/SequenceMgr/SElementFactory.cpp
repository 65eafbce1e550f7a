/*
 * Keeps a table from element type to maker function, and uses it to rebuild an audio track from
 * the element records in a movie. Reading runs in two stages: ReadSequence fetches the container
 * and checks each record, then CreateSequenceFromMovieTNR3 makes an element per record through
 * CreateFromCode, has RestoreFromTNR3Atom fill it and adds it to the track. CheckSequenceTNR3 runs
 * the first stage alone, so it gives the same error as a real read. Makers must be registered
 * before a sequence is read, because a record whose type has no maker is skipped without an error.
 */
#include "SElementFactory.h"

#include "SAtomArray2.h"
#include "SElementBase.h"
#include "SMovieEdit.h"
#include "SMovieErrors.h"
#include "SSeqElementBlock.h"
#include "SSeqElementFile.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrackEdit.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {
std::map<uint32_t, SElementFactory::Maker>& Makers()
{
    // A local static is built on first use. Register is also called while other source files
    // initialise their globals, and this way the map exists whichever file comes first.
    static std::map<uint32_t, SElementFactory::Maker> makers;
    return makers;
}
} // namespace

boost::shared_ptr<SElementBase> SElementFactory::Create(uint32_t type)
{
    const auto found = Makers().find(type);
    if (found == Makers().end())
        return {};
    // The stored maker can't be null here, since Register erases an entry instead of storing null.
    return found->second();
}

SElementFactory::Maker SElementFactory::Register(uint32_t type, Maker maker)
{
    const auto found = Makers().find(type);
    // Copied out before the table changes: the erase below would invalidate the iterator, and the
    // assignment would overwrite the value.
    const Maker previous = found != Makers().end() ? found->second : nullptr;
    if (maker == nullptr)
        Makers().erase(type);
    else
        Makers()[type] = maker;
    return previous;
}

bool SElementFactory::IsRegistered(uint32_t type)
{
    return Makers().count(type) != 0;
}

// Version-3 sequences ----------------------------------------------------------

namespace {

constexpr QTAtomType kKind = 0x45747970;          // 'Etyp'
constexpr QTAtomType kName = 0x456E616D;          // 'Enam'
constexpr QTAtomType kRange = 0x45726E67;         // 'Erng'
constexpr QTAtomType kDuration = 0x45647572;      // 'Edur'
constexpr QTAtomType kFlags = 0x45666C67;         // 'Eflg'
constexpr QTAtomType kLeftFade = 0x456C6664;      // 'Elfd'
constexpr QTAtomType kRightFade = 0x45726664;     // 'Erfd'
constexpr QTAtomType kSource = 0x45737263;        // 'Esrc'
constexpr QTAtomType kVersion = 0x45767369;       // 'Evsi'
constexpr QTAtomType kCrossfadeTime = 0x45637273; // 'Ecrs'
constexpr QTAtomType kCrossfadeLen = 0x4563726C;  // 'Ecrl'
constexpr QTAtomType kTrimStart = 0x45747273;     // 'Etrs'
constexpr QTAtomType kTrimEnd = 0x45747265;       // 'Etre'
constexpr QTAtomType kBlockRange = 0x4573726E;    // 'Esrn'
constexpr QTAtomType kBlockNumber = 0x45767469;   // 'Evti'
// The two fades are switched separately: flags of 0x300 turn on both, 0x200 the left one alone.
constexpr uint32_t kLeftFadeFlag = 0x200;
constexpr uint32_t kRightFadeFlag = 0x100;
constexpr int32_t kTimeScale = 44100;

STime TimeParam(const SAtomParams& params, QTAtomType type)
{
    // Turns a count of 1/44100 s into a time: 66150 becomes 1.5 s.
    return STime::TV2S(int32_t(params.GetLongParam(type)), kTimeScale);
}

bool IsValidRange(const SRangeTime& range)
{
    // An empty range (end equal to start) passes. Only the end is tested against the file time
    // limit, as the start is already known not to lie after it.
    return range.GetStart() >= STime(0.0) && range.GetEnd() >= range.GetStart() &&
           SElementBase::IsValidFileTime(range.GetEnd().GetDoubleValue());
}

} // namespace

boost::shared_ptr<SElementBase> SElementFactory::CreateFromCode(int32_t code)
{
    // Translates the record's code into the program's own type and goes through the table, so the
    // result is also empty for a listed code whose type has no maker.
    switch (code) {
    case kCodeFile:
        return Create(SElementBase::kFileElement);
    case kCodeBlock:
        return Create(SElementBase::kBlockElement);
    case kCodeVantrel:
        return Create(SElementBase::kVantrelElement);
    case kCodeMoodMarker:
        return Create(SElementBase::kMoodMarkerElement);
    default:
        return {};
    }
}

bool SElementFactory::IsValidTNR3Record(const SAtomParams& params)
{
    // The stored counts are 32-bit: only a negative one lies outside what a
    // project may hold.
    for (QTAtomType type : {kDuration, kLeftFade, kRightFade, kCrossfadeTime, kCrossfadeLen, kTrimStart, kTrimEnd}) {
        if (params.GetLongParam(type) < 0)
            return false;
    }
    // Both ranges are checked whatever the record's kind, so a file element's record is refused
    // for a bad block range too. The same goes for fades whose flag is off.
    return IsValidRange(params.GetRangeParam(kRange)) && IsValidRange(params.GetRangeParam(kBlockRange));
}

namespace {

// The movie's sequence records, every one checked: 0 (present false when
// the movie holds none), kInvalidAtomContainerErr or kRecordValueErr.
int16_t ReadSequence(const SMovieEdit& movie, SAtomArray2& records, bool& present)
{
    // Set first, so that the early returns leave it defined. After a refused record it is true, so
    // callers must look at the returned error before relying on it.
    present = false;
    std::unique_ptr<SAtomContainer> container;
    const short retrieved = movie.RetrieveContainer(SElementFactory::kSequenceType, container);
    // A movie without a sequence is a normal case: it gives 0 with present still false. Any other
    // failure is passed on unchanged.
    if (retrieved == SMovieErrors::kResNotFoundErr)
        return 0;
    if (retrieved != 0)
        return retrieved;
    present = true;
    // release() ends the unique_ptr's ownership, so from here the container is in the hands of
    // records, which the caller keeps for the second stage.
    records.SetContainer(container.release(), true);
    // Records are numbered from 1, so the last index equals the count.
    for (long index = 1; index <= records.GetCount(); ++index) {
        if (!SElementFactory::IsValidTNR3Record(records.SetCurrent(index)))
            return SElementFactory::kRecordValueErr;
    }
    return 0;
}

} // namespace

int16_t SElementFactory::CheckSequenceTNR3(const SMovieEdit& movie)
{
    SAtomArray2 records;
    bool present = false;
    return ReadSequence(movie, records, present);
}

boost::shared_ptr<SSeqTrackEdit>
SElementFactory::CreateSequenceFromMovieTNR3(const SMovieEdit& movie, const SSoundFileTable& files, int16_t* error)
{
    // Every record is checked before any element is made: a refused
    // sequence leaves nothing half read.
    SAtomArray2 records;
    bool present = false;
    const int16_t read = ReadSequence(movie, records, present);
    // Written before the early return, so a caller given a null track can tell a movie without a
    // sequence (0) from a refused one (not 0).
    if (error)
        *error = read;
    if (read != 0 || !present)
        return {};
    const long count = records.GetCount();
    // A sequence with no records still gives a track, an empty one; null is kept for an absent or
    // refused sequence.
    boost::shared_ptr<SSeqTrackEdit> track(new SSeqTrackEdit(SSeqTrackBase::kUsageAudio));
    for (long index = 1; index <= count; ++index) {
        const SAtomParams& record = records.SetCurrent(index);
        const SElementPtr element = CreateFromCode(int32_t(record.GetLongParam(kKind)));
        // Skipping a record doesn't shift the later ones: each element's place comes from its own
        // range, not from its position in the array.
        if (!element)
            continue;
        // Must come before AddElement, which is given the start time set here. The result is
        // ignored on purpose of keeping mood markers, for which it is false.
        RestoreFromTNR3Atom(element.get(), record, files);
        track->AddElement(element, element->GetStart());
    }
    return track;
}

bool SElementFactory::RestoreFromTNR3Atom(SElementBase* element, const SAtomParams& params,
                                          const SSoundFileTable& files)
{
    if (element == nullptr)
        return false;
    SString name;
    params.GetStringParam(kName, name);
    element->SetName(name);
    const SRangeTime range = params.GetRangeParam(kRange);
    element->SetStart(range.GetStart());
    element->SetLength(range.GetLength());
    // The duration has its own parameter and is not derived from the range, whose length was set
    // just above.
    element->m_Duration = TimeParam(params, kDuration);
    const auto flags = uint32_t(params.GetLongParam(kFlags));
    element->SetFlags(flags);
    // A fade needs both its parameter and its flag; lacking either, this step leaves the element's
    // fade alone.
    if (params.HasParamType(kLeftFade) && (flags & kLeftFadeFlag) != 0)
        element->SetLeftFadeLength(TimeParam(params, kLeftFade));
    if (params.HasParamType(kRightFade) && (flags & kRightFadeFlag) != 0)
        element->SetRightFadeLength(TimeParam(params, kRightFade));
    // The table is keyed by decimal text, so number 12 is looked up as "12". An unknown number
    // leaves the element without a source file but doesn't drop it.
    const auto file = files.find(SString(int32_t(params.GetLongParam(kSource))));
    element->SetSourceFile(file != files.end() ? file->second : nullptr);

    if (auto* vantrel = dynamic_cast<SSeqElementVantrel*>(element)) {
        // From 1 in the record; the first version is index 0.
        const int64_t version = int64_t(params.GetLongParam(kVersion)) - 1;
        // Record value 3 gives index 2, 1 gives 0, and 0 or anything lower gives -1. The 64-bit
        // step keeps the subtraction from overflowing at the lowest 32-bit value.
        vantrel->SetVersionIndex(int32_t(std::max<int64_t>(version, -1)));
    } else if (auto* fileElement = dynamic_cast<SSeqElementFile*>(element)) {
        fileElement->SetCrossfadeTime(TimeParam(params, kCrossfadeTime));
        fileElement->SetCrossfadeLength(TimeParam(params, kCrossfadeLen));
        fileElement->SetClipStart(TimeParam(params, kTrimStart));
        fileElement->SetClipEnd(TimeParam(params, kTrimEnd));
    } else if (auto* block = dynamic_cast<SSeqElementBlock*>(element)) {
        const SRangeTime blockRange = params.GetRangeParam(kBlockRange);
        block->SetBlockRange(blockRange.GetStart(), blockRange.GetStart() + blockRange.GetLength());
        block->SetVantrelIndex(int32_t(params.GetLongParam(kBlockNumber)));
    } else {
        // A mood marker leaves here with its base values set, before the closing call below.
        return false;
    }
    // Called once after all the setters, so that it works on the complete set of values.
    element->PerformElementChangedTasks();
    return true;
}
