// KiruVersions: the versions of one cue for one wanted length, one engine per
// beginning block from which a fitting version exists, in block order.
//
// The owner (the timeline's vantrel element) has it search the versions that
// fit its length, offers them by name and length and copies the one chosen.
// The set owns its engines: a pointer from ReturnVersion is valid until the
// next GetVersions, KillVersions or the set's end. Copies clone every engine.
//
// A search that can run long is made ahead on a worker (SVersionsSearch over a
// copy of the cue, with Search) and its result kept for the message thread
// (SPreparedVersions): GetVersions takes such a result when it was made for the
// same blocks, window and loop mode, instead of searching again.
// One thread at a time; no locks.
#pragma once

#include "KIRU_New.h"
#include "SString.h"
#include "STime.h"
#include "pvector.h"

#include <atomic>
#include <cstdint>

class SCueBlockingInfo;

class KiruVersions {
public:
    KiruVersions();
    KiruVersions(const KiruVersions& other);
    KiruVersions& operator=(const KiruVersions& other);
    virtual ~KiruVersions();

    void SetLoopMode(bool loop) { m_bLoopMode = loop; }
    bool GetLoopMode() const { return m_bLoopMode; }

    // Replaces the versions by those that fit (length - 0.5 s, upper], upper 0
    // meaning length + 0.5 s; returns their number (0 for a null or unbound
    // blocking).
    int32_t GetVersions(const SCueBlockingInfo* blocking, STime length, STime upper);
    // As GetVersions, but always searches (never takes a prepared result): for
    // a search away from the message thread. stop, when given, ends the search
    // early (the versions found until then stay).
    int32_t Search(const SCueBlockingInfo* blocking, STime length, STime upper,
                   const std::atomic<bool>* stop = nullptr);
    // Replaces the versions by copies of other's, pointed at blocking (a cue
    // of the same blocks as theirs).
    void CopyVersionsFor(const KiruVersions& other, const SCueBlockingInfo* blocking);
    int32_t GetNumVersions() const { return static_cast<int32_t>(m_Versions.size()); }
    // Version i, or null outside the set; owned by the set.
    KIRU* ReturnVersion(int32_t index) const;
    void KillVersions();

    // By index; outside the set: an empty text, 0, or the text of 0.
    SString VersionName(int32_t index) const;
    STime VersionLength(int32_t index) const;
    // "hh:mm:ss" and the fraction in the process-wide display convention.
    SString VersionLengthString(int32_t index) const;
    // "<name> [Loop ]is <length> in length."
    SString VersionDescription(int32_t index) const;

private:
    void CopyVersionsFrom(const KiruVersions& other);

    bool m_bLoopMode = false;
    pvector<KIRU> m_Versions{true, false};
};
