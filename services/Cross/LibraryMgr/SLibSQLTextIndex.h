// SLibSQLTextIndex: the substring index of the free-text search in the local library database.
//
// Four SQLite FTS5 tables with the trigram tokenizer (case folded) hold the searched texts: "CuesText"
// (CueName, Description by CueID), "WordsText" (Word by WordID), "ContribsText" (FirstName, LastName by
// ContribID) and "UserNotesText" (the notes that are not empty, by CueID). Triggers on Cues, Words, Contribs
// and UserCueInfo keep them in step with every statement that adds, changes or deletes those rows, whoever
// runs it: merges of library databases, notes edits, recoveries, upgrades. Library names are few (one row per
// library) and are matched on Libs itself.
//
// The index only narrows the rows that a search looks at: a trigram phrase finds every text holding the word
// (and, folding all letters, a few more than LIKE, which folds ASCII letters only), and the search keeps its
// own LIKE conditions on the real columns, so its results are those of the plain scan. A word shorter than
// three characters has no trigram; such searches run as the plain scan.
//
// Ensure creates the tables and triggers and fills them from the catalogue when any of them is missing (a
// file made before the index, or a table that an upgrade dropped and made again, taking its triggers with
// it). Used by one SLibSQLDatabase and its thread.
#pragma once

#include <string>
#include <vector>

#include "SSQLDatabase.h"
#include "SString.h"

class SLibSQLTextIndex {
public:
    // Words shorter than this (in characters) cannot be found through the index.
    static constexpr size_t kShortestWord = 3;

    explicit SLibSQLTextIndex(const SSQLDatabase& database) : m_Database(database) {}

    // Creates and fills the index when any part of it is missing, in one transaction. True when it is
    // complete afterwards.
    bool Ensure() const;
    // Whether every table and trigger of the index is in the file.
    bool IsComplete() const;

    // The cue ids whose texts may match the words, as a statement for "Cues.CueID IN (...)": with allWords,
    // cues with a field (cue name, library name, description, a word, a contributor, the notes) that may hold
    // every word; otherwise cues with a field that may hold any. The values go to params in the order of the
    // statement. False (nothing added) when the words cannot be looked up: no word, or, with allWords, none
    // of kShortestWord characters, or, without it, any shorter one.
    static bool AddCandidates(std::string& sql, SSQLParams& params, const std::vector<SString>& words, bool allWords);
    // The MATCH values of the same look-up field by field: cues for "CuesText" (with allWords, a cue name or
    // a description that may hold every word), others for the other tables. False under the same conditions.
    static bool MatchExpressions(const std::vector<SString>& words, bool allWords, std::string& cues,
                                 std::string& others);

private:
    const SSQLDatabase& m_Database;
};
