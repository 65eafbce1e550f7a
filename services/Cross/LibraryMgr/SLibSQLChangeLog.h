// SLibSQLChangeLog: what a connection's cue order (SLibSQLCueOrder) must learn of the changes that any
// connection makes to the local library database, kept in the file itself by triggers:
// - "CueOrderLog" (Seq INTEGER PRIMARY KEY AUTOINCREMENT, CueID, LibID): a row per change of a cue's own
//   ownership (its UserCueInfo row added or removed, IsOwned or IsSingle changed; CueID set) or of a library's
//   (its UserLibInfo row added or removed, IsOwned changed; LibID set). Seq numbers run without gaps.
// - "CueOrderCatalogue" (Version): counted up by every change of what the order holds of the catalogue: cues
//   added, removed, renamed or of another kind, tempo or intensity; links; libraries' Hidden and licence;
//   word and contributor links.
// An order read at a log position (the last Seq and the Version) is brought up to date with the rows after
// that Seq while the Version stays; anything else has it read again. Writes that the order does not depend on
// (paths, locations, favourites, notes) leave no trace. The library worker's runs mostly change paths, and
// ownership of the cues it finds: the order then follows in a few look-ups.
//
// A rewrite of the catalogue (a merge) takes the triggers away for its transaction (SuspendTriggers) and
// counts the version once (ResumeTriggers). The rows are pruned when the local database is opened.
//
// Only the local database has the log; a file without it (a newer version's, a read-only one) gives no
// position, and the order is read again at each change. Used by one SLibSQLDatabase and its thread.
#pragma once

#include <cstdint>
#include <vector>

#include "SLibSQLCueOrder.h"
#include "SSQLDatabase.h"

class SLibSQLChangeLog {
public:
    explicit SLibSQLChangeLog(const SSQLDatabase& database) : m_Database(database) {}

    // Creates what is missing of the tables and triggers, in one transaction; true when complete afterwards.
    bool Ensure() const;
    bool IsComplete() const;
    // Whether the log's tables are in the file (its triggers may be suspended).
    bool Exists() const;
    // Inside the caller's transaction: drops the triggers, for a rewrite that counts as one change;
    // ResumeTriggers counts the catalogue version once and makes them again. Nothing without the log.
    long SuspendTriggers() const;
    long ResumeTriggers() const;
    // Deletes the rows (Seq keeps counting on).
    long Prune() const;

    // The current position; false when the file has no log.
    bool ReadPosition(SLibSQLCueOrder::LogPosition& position) const;
    struct Change {
        long id = 0;
        bool library = false; // a library's ownership changed, else the cue's own
    };
    // The changes after from up to now (both read in the same transaction); false when they cannot be had
    // completely: the log is missing, its rows were pruned, or changes were rolled back past from.
    bool ReadChanges(const SLibSQLCueOrder::LogPosition& from, const SLibSQLCueOrder::LogPosition& now,
                     std::vector<Change>& changes) const;

private:
    const SSQLDatabase& m_Database;
};
